#!/usr/bin/env bash
# Takes the README's screenshots: starts the real moruvex2 on a virtual X
# display, walks it with the keyboard and the mouse (xdotool) through every
# window, from the main window and its help windows through the file chooser,
# the progress indicator and the results window to the bar graph and line
# graph windows, and writes one PNG a step into docs/screenshots/. A second
# run opens files with mistakes in them: the marks of the raw-data box, the
# line graph of values of both signs, the indicator of a one-line file and the
# main window after decoding. A third opens a recording: the indicator while
# it is listened to, with its "中止", the results window with what was heard,
# and Qt's own texts in Japanese (the raw-data box's menu, a question's
# buttons).
#
#   scripts/screenshots.sh [PATH/TO/moruvex2]      (default build/app/moruvex2)
#
# The progress indicator is on the screen for a few milliseconds only; when
# gdb is installed the program runs under it, stopped for a moment half-way
# through the decode run so that the indicator can be photographed. Without
# gdb that one picture is left as it was.
# Needs xvfb-run, xdotool and ImageMagick's import and convert.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/docs/screenshots

if [ -z "${MRV_SHOTS_DISPLAY:-}" ]; then
  program=$(realpath "${1:-build/app/moruvex2}")
  [ -x "$program" ] || { echo "screenshots.sh: $program is not a program" >&2; exit 2; }
  for tool in xvfb-run xdotool import convert; do
    command -v $tool >/dev/null || { echo "screenshots.sh: $tool is missing" >&2; exit 2; }
  done
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env MRV_SHOTS_DISPLAY=1 "$0" "$program"
fi
program=$1
unset QT_QPA_PLATFORM

# The telemetry folder the user works in: the two samples and a pass of 20
# frames made from the second sample's first line, its analog channels
# swinging gently, so that the graphs have something to show.
# The folder's name shows in the pictures, so it is a short one of its own.
work=$(mktemp -d /tmp/moruvex2-shots.XXXXXX)
folder=${MRV_SHOTS_FOLDER:-/tmp/fo29}
if [ -e "$folder" ]; then
  rm -rf "$work"
  echo "screenshots.sh: $folder is in the way (set MRV_SHOTS_FOLDER to another new folder)" >&2
  exit 2
fi
mkdir -p "$folder" "$out"
cp samples/sample0.txt samples/sample1.txt "$folder/"
python3 - "$folder/pass20.txt" <<'EOF'
import math, sys
base = [int(x, 16) for x in
        "AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F".split()]
lines = []
for frame in range(20):
    values = list(base)
    for i in range(10, 23):  # the analog channels
        swing = 6 + (i * 3) % 7
        values[i] = max(0, min(255, base[i] + round(swing * math.sin(2 * math.pi * frame / 20 + i * 0.7))))
    lines.append("HI HI " + " ".join("%02X" % v for v in values))
with open(sys.argv[1], "w", newline="") as f:
    f.write("\r\n".join(lines) + "\r\n")
EOF

pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work" "$folder"
}
trap cleanup EXIT

fail() {
  echo "screenshots.sh: $*" >&2
  xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
    echo "  window $w: $(xdotool getwindowname "$w")" >&2
  done
  import -window root "${TMPDIR:-/tmp}/moruvex2-screenshots-failed.png" || true
  exit 1
}

# visible: the ids of the visible windows (menus have no name), one a line.
visible() { xdotool search --onlyvisible --name '' 2>/dev/null | sort || true; }
# await REGEX: waits for a visible window whose name matches and prints its id.
await() {
  local w
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  fail "no window named '$1' appeared"
}
# await_new BEFORE: waits for a visible window that is not in the list BEFORE.
await_new() {
  local w
  for _ in $(seq 100); do
    w=$(comm -13 <(echo "$1") <(visible) | tail -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  fail "no new window appeared"
}
# await_gone ID: waits until the window is no longer visible.
await_gone() {
  for _ in $(seq 100); do
    visible | grep -qx "$1" || return 0
    sleep 0.1
  done
  fail "window $1 ($(xdotool getwindowname "$1")) did not close"
}
# await_end: waits until the main window has gone and the program has ended.
await_end() {
  for _ in $(seq 100); do
    visible | grep -qx "$main" || break
    sleep 0.1
  done
  visible | grep -qx "$main" && fail "the program did not end"
  wait "$pid" || true
  pid=
}
# keys ID KEY...: gives the window the focus and presses the keys.
keys() {
  local w=$1
  shift
  xdotool windowfocus --sync "$w"
  xdotool key --delay 80 "$@"
  sleep 0.3
}
# press KEY...: presses the keys in the window that has the focus (an open menu).
press() {
  xdotool key --delay 80 "$@"
  sleep 0.3
}
# click ID X Y: clicks at X, Y inside the window.
click() {
  xdotool mousemove --sync --window "$1" "$2" "$3" click 1
  sleep 0.3
}
# box ID...: the smallest rectangle holding the windows, as WxH+X+Y.
box() {
  local w x y width height x0=99999 y0=99999 x1=0 y1=0
  for w in "$@"; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    x=$X y=$Y width=$WIDTH height=$HEIGHT
    ((x < x0)) && x0=$x
    ((y < y0)) && y0=$y
    ((x + width > x1)) && x1=$((x + width))
    ((y + height > y1)) && y1=$((y + height))
  done
  echo "$((x1 - x0))x$((y1 - y0))+$x0+$y0"
}
# shot NAME ID...: the screen within the windows' rectangle, as NAME.png.
shot() {
  local name=$1
  shift
  sleep 0.4
  import -window root -crop "$(box "$@")" +repage -strip -define png:exclude-chunks=date,time \
    "$out/$name.png"
  echo "  $name.png"
}

# The indicator's moment: gdb stops the program when the decode run reports
# frame 11 of 20, after the indicator has shown frame 10, and photographs the
# screen; the picture is cut to the main window and the indicator afterwards.
indicator_full=$work/indicator-full.png
cat >"$work/indicator.sh" <<EOF
#!/usr/bin/env bash
import -window root "$indicator_full"
for w in \$(xdotool search --onlyvisible --name '^Indicator\$'); do
  xdotool getwindowgeometry --shell "\$w" >"$work/indicator-geometry"
done
EOF
chmod +x "$work/indicator.sh"

echo "== starting $program in $folder"
cd "$folder"
if command -v gdb >/dev/null && [ "$(uname -m)" = x86_64 ]; then
  cat >"$work/indicator.gdb" <<EOF
set pagination off
set confirm off
set breakpoint pending on
handle SIGPIPE nostop noprint
break 'non-virtual thunk to mrv::MrvIndi::ShowProgress(int, int)' if \$rsi == 11
commands
  silent
  shell $work/indicator.sh
  continue
end
run
EOF
  gdb -q -batch -x "$work/indicator.gdb" "$program" >"$work/program.log" 2>&1 &
else
  "$program" >"$work/program.log" 2>&1 &
fi
pid=$!
cd "$root"

main=$(await 'FO-29')
echo "== main window $main"
shot 01-main "$main"

# Help: the button pops up the Help menu at the pointer.
before=$(visible)
click "$main" 121 196
menu=$(await_new "$before")
shot 02-main-help-menu "$main" "$menu"
press Escape
await_gone "$menu"

# help_window NAME KEY...: chooses the Help menu's entry that KEY... reaches,
# photographs the window it opens as NAME.png and closes it with "ＯＫ" (Enter).
help_window() {
  local name=$1 before menu window
  shift
  before=$(visible)
  click "$main" 121 196
  menu=$(await_new "$before")
  press "$@" Return
  await_gone "$menu"
  window=$(await_new "$before")
  shot "$name" "$window"
  keys "$window" Return
  await_gone "$window"
}
help_window 03-help Down
help_window 04-information Down Down
help_window 05-version Up

# The file chooser: a click on the 20-frame file puts its name into the name box.
click "$main" 121 84
chooser=$(await 'データ加工ファイルの選択')
click "$chooser" 240 35
shot 06-chooser-open "$chooser"

# "ＯＫ" (Enter): the decode run with its indicator, then the results window.
keys "$chooser" Return
results=$(await 'ＣＷテレメトリ解析$')
if [ -f "$indicator_full" ] && [ -f "$work/indicator-geometry" ]; then
  eval "$(sed 's/^/I_/' "$work/indicator-geometry")"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  x0=$((X < I_X ? X : I_X)) y0=$((Y < I_Y ? Y : I_Y))
  x1=$((X + WIDTH > I_X + I_WIDTH ? X + WIDTH : I_X + I_WIDTH))
  y1=$((Y + HEIGHT > I_Y + I_HEIGHT ? Y + HEIGHT : I_Y + I_HEIGHT))
  convert "$indicator_full" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -strip \
    -define png:exclude-chunks=date,time \
    "$out/07-indicator.png"
  echo "  07-indicator.png"
else
  echo "  (the indicator was not caught: 07-indicator.png is left as it was)"
fi
shot 08-results "$results"

# "保存": the chooser in mode SAVE, a name typed, and the report written.
click "$results" 600 267
saver=$(await '解析ファイルに名前を付けて保存')
click "$saver" 348 324
press r e p o r t period t x t
shot 09-chooser-save-report "$saver"
keys "$saver" Return
await_gone "$saver"
[ -s "$folder/report.txt" ] || fail "the report was not saved"

# "グラフ": the bar graph window, all items (Alt+A), then one item from the
# "項目別" popup menu, which asks about the line graph.
click "$results" 600 362
bars=$(await '棒グラフ表示')
keys "$bars" alt+a
shot 10-bargraph-all "$bars"
before=$(visible)
click "$bars" 596 214
menu=$(await_new "$before")
press Down Right
shot 11-bargraph-item-menu "$bars" $(comm -13 <(echo "$before") <(visible))
press Return
await_gone "$menu"
question=$(await_new "$before")
shot 12-bargraph-question "$bars" "$question"
keys "$question" Return

# The line graph window, then another item from its menu (Alt+L).
lines=$(await '折れ線グラフ表示')
shot 13-linegraph "$lines"
before=$(visible)
keys "$lines" alt+l
press Up Up Up Right
shot 14-linegraph-menu "$lines" $(comm -13 <(echo "$before") <(visible))
press Down Return
shot 15-linegraph-temperature "$lines"

# "保存(&S)": the notice, then the chooser in mode ORES; the picture is written.
before=$(visible)
keys "$lines" alt+s
notice=$(await_new "$before")
shot 16-linegraph-save-notice "$lines" "$notice"
keys "$notice" Return
picker=$(await 'moruVex2 グラフに名前を付けて保存')
click "$picker" 348 324
press t e m p e r a t u r e period b m p
shot 17-chooser-save-picture "$picker"
keys "$picker" Return
await_gone "$picker"
[ -s "$folder/temperature.bmp" ] || fail "the picture was not saved"
identify "$folder/temperature.bmp" | sed 's/^/  saved: /'

# Back (Alt+C), back (Esc) and "終了" in the results window.
keys "$lines" alt+c
await_gone "$lines"
keys "$bars" Escape
await_gone "$bars"
click "$results" 600 459
await_end

# A typed file with the mistakes the raw-data box marks: groups not heard
# ("?"), a letter G and a letter O for a zero in lower case, a line of junk, an empty line and lines after
# it. And eight frames whose structure temperature 1 goes below zero and back.
sample=$(head -n 1 "$root/samples/sample0.txt" | tr -d '\r')
printf '%s\r\n' "HI HI AE C7 88 55 00 15 28 A1 09 01 6F ?? 72 61 96 93 B0 8? 95 8D 91 96 8F" \
  "hi hi a6 g7 81 77 o0 9c fd cd 0c 42 79 5d 7b 47 91 8e 9c 69 c5 c3 c4 c4 bf" \
  "wxyz" "" "$sample" "$sample" >"$folder/marks.txt"
for byte in C5 CB D1 D3 D5 D4 D0 CC; do
  printf '%s%s%s\r\n' "${sample:0:60}" "$byte" "${sample:62}"
done >"$folder/both-signs.txt"

# run_caught NAME FILE BREAKPOINT [SED-OPTION...]: starts the program on FILE
# in the telemetry folder (pid), under gdb when it is there, with the
# indicator's break of the first run replaced by BREAKPOINT (and the further
# edits of its gdb script), photographing the screen as indicator-NAME-full.png.
run_caught() {
  local name=$1 file=$2 breakpoint=$3
  shift 3
  indicator_full=$work/indicator-$name-full.png
  rm -f "$work/indicator-geometry"
  cd "$folder"
  if command -v gdb >/dev/null && [ "$(uname -m)" = x86_64 ]; then
    sed "s|indicator-full.png|indicator-$name-full.png|" "$work/indicator.sh" >"$work/indicator-$name.sh"
    chmod +x "$work/indicator-$name.sh"
    sed -e "s|^break .*|break $breakpoint|" -e "s|^run\$|run $file|" "$@" \
      -e "s|$work/indicator.sh|$work/indicator-$name.sh|" "$work/indicator.gdb" >"$work/indicator-$name.gdb"
    gdb -q -batch -x "$work/indicator-$name.gdb" "$program" >"$work/program-$name.log" 2>&1 &
  else
    "$program" "$file" >"$work/program-$name.log" 2>&1 &
  fi
  pid=$!
  cd "$root"
}
# crop_indicator NAME: the indicator alone out of the photographed screen, as NAME.png.
crop_indicator() {
  if [ -f "$indicator_full" ] && [ -f "$work/indicator-geometry" ]; then
    eval "$(sed 's/^/I_/' "$work/indicator-geometry")"
    convert "$indicator_full" -crop "${I_WIDTH}x${I_HEIGHT}+$I_X+$I_Y" +repage -strip \
      -define png:exclude-chunks=date,time "$out/$1.png"
    echo "  $1.png"
  else
    echo "  (the indicator was not caught: $1.png is left as it was)"
  fi
}

# The second run, under gdb when it is there: the screen is photographed when
# a decode run closes its indicator, that is right after the indicator has
# shown its last (for a one-line file its only) percentage.
run_caught one marks.txt "'non-virtual thunk to mrv::MrvIndi::CloseProgress()'"
main=$(await 'FO-29')
results=$(await 'ＣＷテレメトリ解析$')
echo "== second run: marks.txt"
# The pointer rests on the first line after the empty one: its tooltip says
# why it is grey.
before=$(visible)
xdotool mousemove --sync --window "$results" 40 158
tip=$(await_new "$before")
shot 18-results-marks "$results" "$tip"

# "戻る", the two-signed file typed into the name box, and its line graph of
# structure temperature 1 ("項目別", 温度, 構体温度１).
keys "$results" Escape
chooser=$(await 'データ加工ファイルの選択')
click "$chooser" 348 324
press b o t h minus s i g n s period t x t Return
results=$(await 'ＣＷテレメトリ解析$')
click "$results" 600 362
bars=$(await '棒グラフ表示')
before=$(visible)
click "$bars" 596 214
menu=$(await_new "$before")
press Down Down Down Down Right Down Return
await_gone "$menu"
question=$(await_new "$before")
keys "$question" Return
lines=$(await '折れ線グラフ表示')
shot 19-linegraph-both-signs "$lines"
keys "$lines" alt+c
await_gone "$lines"
keys "$bars" Escape
await_gone "$bars"

# "戻る", the one-line sample, and back to the main window.
keys "$results" Escape
chooser=$(await 'データ加工ファイルの選択')
click "$chooser" 348 324
press s a m p l e 0 period t x t Return
results=$(await 'ＣＷテレメトリ解析$')
crop_indicator 20-indicator-one-line
keys "$results" Escape
chooser=$(await 'データ加工ファイルの選択')
keys "$chooser" Escape
await_gone "$chooser"
# After three decode runs the product entry of the menu bar is still grey.
shot 21-main-after-decoding "$main"
click "$main" 121 84
chooser=$(await 'データ加工ファイルの選択')
click "$chooser" 448 251
await_end

# A recording of 20 frames of the beacon, keyed at 20 WPM on an 800 Hz tone
# with a little noise, made here so that no recording ships with the script.
python3 - "$folder/pass.wav" <<'EOF'
import math, random, struct, sys, wave
morse = {"A": ".-", "B": "-...", "C": "-.-.", "D": "-..", "E": ".", "F": "..-.", "H": "....", "I": "..",
         "0": "-----", "1": ".----", "2": "..---", "3": "...--", "4": "....-", "5": ".....",
         "6": "-....", "7": "--...", "8": "---..", "9": "----."}
rate, dit, tone = 8000, 1.2 / 20, 800.0
noise = random.Random(29)
out = bytearray()
def key(on, units):
    for _ in range(int(units * dit * rate)):
        t = len(out) / 2 / rate
        s = (0.5 * math.sin(2 * math.pi * tone * t) if on else 0.0) + noise.gauss(0, 0.05)
        out.extend(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))))
base = "AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F".split()
key(False, 20)
for frame in range(20):
    groups = list(base)
    groups[10] = "%02X" % (0x60 + frame)
    for word in ("HI HI " + " ".join(groups)).split():
        for i, c in enumerate(word):
            for j, e in enumerate(morse[c]):
                key(True, 1 if e == "." else 3)
                if j < len(morse[c]) - 1: key(False, 1)
            if i < len(word) - 1: key(False, 3)
        key(False, 7)
    key(False, 14)
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(bytes(out))
EOF

# The third run, started with the recording: under gdb the screen is
# photographed once the indicator shows 40 % or more of the listening.
run_caught listening pass.wav "'mrv::MrvIndi::ShowListening(int)' if \$esi >= 40" -e "s|^  continue\$|  disable 1\n  continue|"
main=$(await 'FO-29')
results=$(await 'ＣＷテレメトリ解析$')
echo "== third run: pass.wav"
crop_indicator 22-indicator-listening
# What was heard, beside "元データ：".
shot 23-results-recording "$results"

# The raw-data box's menu: Qt's entries in Japanese, then the program's own.
before=$(visible)
xdotool mousemove --sync --window "$results" 200 120 click 3
sleep 0.3
menu=$(await_new "$before")
shot 24-raw-data-menu "$results" "$menu"
# "受信した行を保存…": the chooser lists the telemetry files; the first one
# chosen, "ＯＫ" asks whether to replace it, with Qt's buttons in Japanese.
press Up Return
await_gone "$menu"
saver=$(await '受信した行に名前を付けて保存')
click "$saver" 240 35
before=$(visible)
keys "$saver" Return
question=$(await_new "$before")
shot 25-overwrite-question "$saver" "$question"
keys "$question" Escape
await_gone "$question"
keys "$saver" Escape
await_gone "$saver"
click "$results" 600 459
await_end
echo "== done: $(ls "$out" | wc -l) pictures in docs/screenshots"
