#!/usr/bin/env bash
# Feeds the desktop program the bad inputs and the failing saves of
# docs/robustness.md through its own windows, on a virtual X display, driven
# with xdotool as a user would: the name typed into the file chooser, "ＯＫ",
# and then whatever window comes. Prints Markdown tables: which window came,
# how long it took, the program's peak memory, and what an old file holds
# afterwards. Also goes round open → results → back 200 times and prints the
# memory of the process and how much of its stack is in use on the way.
# A program that passes 8 GB of memory is stopped (a guard for the machine).
#
#   scripts/robustness_gui.sh [PATH/TO/moruvex2] [PICTURES]
#
# PATH defaults to build/app/moruvex2; PICTURES, when given, is a folder that
# receives a picture of the window each step ended in. Must run as root: the
# unreadable file and the read-only folder are tried as the user nobody, and
# the full disk is a 256 kB tmpfs. Needs xvfb-run, xdotool, ImageMagick and
# about 1.2 GB of free space in /tmp for the big files.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -z "${MRV_ROBUST_DISPLAY:-}" ]; then
  program=$(realpath "${1:-build/app/moruvex2}")
  pictures=${2:-}
  [ -n "$pictures" ] && { mkdir -p "$pictures"; pictures=$(realpath "$pictures"); }
  [ -x "$program" ] || { echo "robustness_gui.sh: $program is not a program" >&2; exit 2; }
  [ "$(id -u)" -eq 0 ] || { echo "robustness_gui.sh: run me as root" >&2; exit 2; }
  # -ac: the user nobody may use the display too.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -ac" env MRV_ROBUST_DISPLAY=1 "$0" "$program" "$pictures"
fi
program=$1
pictures=$2
unset QT_QPA_PLATFORM
samples=$root/samples

work=$(mktemp -d /tmp/moruvex2-robust.XXXXXX)
chmod 755 "$work"
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  mountpoint -q "$work/smallfs" 2>/dev/null && umount "$work/smallfs"
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# --- the inputs, as for moruvex2-cli (scripts/robustness_cli.sh)
line0=$(tr -d '\r\n' <"$samples/sample0.txt")
head -c 65536 "$program" >binary.bin
truncate -s 1G sparse1g.bin
printf '%s\r\n' "$line0" >head_sparse1g.bin
truncate -s 1G head_sparse1g.bin
{ printf '%s' "$line0"; head -c 10485760 /dev/zero | tr '\0' A; printf '\r\n'; } >line10mb.txt
{ printf '%s\r\n' "$line0"; head -c 10485760 /dev/zero | tr '\0' A; printf '\r\n'; } >line10mb_second.txt
printf '%s\r\n' "${line0:0:20}"$'\x01'"${line0:21}" | tr '\001' '\000' >nul_inside.txt
head -c 64 /dev/zero >nul_only.txt
{ printf '\xef\xbb\xbf'; cat "$samples/sample1.txt"; } >bom_utf8.txt
{ printf '\xff\xfe'; iconv -f ASCII -t UTF-16LE "$samples/sample1.txt"; } >bom_utf16le.txt
{ printf '\xfe\xff'; iconv -f ASCII -t UTF-16BE "$samples/sample1.txt"; } >bom_utf16be.txt
tr -d '\r' <"$samples/sample1.txt" >lf.txt
tr -d '\n' <"$samples/sample1.txt" >cr.txt
cp "$samples/sample1.txt" unreadable.txt
chmod 000 unreadable.txt
mkdir folder.txt
cp "$samples/sample1.txt" vanishing.txt
python3 - "$line0" <<'EOF'
import sys
line = sys.argv[1].encode() + b"\r\n"
with open("text100mb.txt", "wb") as out:
    out.write(line * (100 * 1000 * 1000 // len(line)))
EOF
cp "$samples/sample1.txt" good.txt
chmod 644 ./*.txt ./*.bin 2>/dev/null
chmod 000 unreadable.txt

# --- driving the program
visible() { xdotool search --onlyvisible --name '' 2>/dev/null | sort || true; }
await() {
  local w
  for _ in $(seq 200); do
    # The newest such window: ids grow.
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | sort -n | tail -n 1) || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
await_gone() {
  for _ in $(seq 200); do
    visible | grep -qx "$1" || return 0
    sleep 0.05
  done
  return 1
}
keys() { xdotool windowfocus --sync "$1"; shift; xdotool key --delay 50 "$@"; sleep 0.2; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.2; }
picture() { [ -n "$pictures" ] && import -window root "$pictures/$1.png"; return 0; }
# settled: seconds until the program has used no processor time for 0.5 s.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null; }
settled() {
  local begin now last ticks
  begin=$(date +%s.%N)
  last=$(cpu_ticks)
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.5
    ticks=$(cpu_ticks)
    [ "$ticks" = "$last" ] && break
    last=$ticks
  done
  now=$(date +%s.%N)
  awk -v a="$begin" -v b="$now" 'BEGIN {printf "%.1f", b - a - 0.5}'
}
peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status" 2>/dev/null; }

# start [nobody]: starts the program in the work folder, waits for its main window.
start() {
  if [ "${1:-}" = nobody ]; then
    HOME=$work setpriv --reuid=nobody --regid=nogroup --clear-groups "$program" >>program.log 2>&1 &
  else
    "$program" >>program.log 2>&1 &
  fi
  pid=$!
  main=$(await 'FO-29') || { echo "the main window did not appear" >&2; exit 1; }
}
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}
# chooser_ok NAME: in the open chooser, types NAME into the name box and presses "ＯＫ".
chooser_ok() {
  click "$chooser" 348 324
  xdotool type --delay 20 "$1"
  xdotool key Return
}
# outcome LIMIT [GONE]: waits at most LIMIT seconds for the results window or a
# message box, or (with GONE) for a message box or the window GONE to close;
# sets came (what came), seconds (how long it took) and window.
outcome() {
  local limit=$1 gone=${2:-} begin now
  begin=$(date +%s.%N)
  came="nothing within ${limit} s" window=
  while :; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      came="the program ended (status $?)"
      pid=
      return
    fi
    # A guard for the machine: a program past 8 GB is stopped and the row says so.
    if [ "$(awk '/VmRSS/ {print int($2 / 1048576)}' "/proc/$pid/status" 2>/dev/null)" -ge 8 ] 2>/dev/null; then
      came="past 8 GB of memory: stopped"
      break
    fi
    if [ -n "$gone" ]; then
      visible | grep -qx "$gone" || { came="the chooser closed"; break; }
    else
      window=$(xdotool search --onlyvisible --name '^moruvex2 ＣＷテレメトリ解析$' 2>/dev/null | tail -n 1)
      [ -n "$window" ] && { came="results window"; break; }
    fi
    window=$(xdotool search --onlyvisible --name '^moruvex2$' 2>/dev/null | tail -n 1)
    [ -n "$window" ] && { came="message box"; break; }
    now=$(date +%s.%N)
    awk -v a="$begin" -v b="$now" -v l="$limit" 'BEGIN {exit !(b - a > l)}' && break
    sleep 0.02
  done
  now=$(date +%s.%N)
  seconds=$(awk -v a="$begin" -v b="$now" 'BEGIN {printf "%.2f", b - a}')
}

# MRV_ROBUST_PARTS chooses the parts: any of open, save, loop (default all).
parts=" ${MRV_ROBUST_PARTS:-open save loop} "
if [[ $parts == *" open "* ]]; then
echo "## Bad input through the desktop program"
echo
echo "Each row starts the program afresh, opens the file chooser, types the name"
echo "and presses \"ＯＫ\". Seconds: from \"ＯＫ\" to the window that came. Peak MB:"
echo "the program's VmHWM then."
echo
echo "| input | what came | seconds | busy for | peak MB |"
echo "|---|---|---|---|---|"
# open_case LABEL NAME [nobody] [LIMIT]
open_case() {
  local label=$1 name=$2 who=${3:-} limit=${4:-60}
  start "$who"
  click "$main" 121 84
  chooser=$(await 'データ加工ファイルの選択') || { echo "| $label | no chooser | | |"; stop; return; }
  chooser_ok "$name"
  outcome "$limit"
  local busy peak
  busy=$(settled)
  peak=$(peak_mb)
  picture "open-$name"
  printf '| %s | %s | %s | %s | %s |\n' "$label" "$came" "$seconds" "$busy" "${peak:-}"
  stop
}
open_case "sample1 (for comparison)" good.txt
open_case "binary file (64 kB of an ELF program)" binary.bin
open_case "1 GB sparse file of NUL bytes" sparse1g.bin
open_case "10 MB line: a proper line going on for 10 MB" line10mb.txt
open_case "10 MB line as the second line" line10mb_second.txt
open_case "NUL byte in place of a blank" nul_inside.txt
open_case "64 NUL bytes" nul_only.txt
open_case "sample1 as UTF-8 with a byte-order mark" bom_utf8.txt
open_case "sample1 as UTF-16LE with a byte-order mark" bom_utf16le.txt
open_case "sample1 as UTF-16BE with a byte-order mark" bom_utf16be.txt
open_case "sample1 with LF line ends" lf.txt
open_case "sample1 with CR line ends" cr.txt
open_case "unreadable file (mode 000, as nobody)" unreadable.txt nobody
open_case "folder typed as the file name" folder.txt
open_case "file that does not exist" missing.txt

# Deleted between listing and opening: the chooser lists it, then it goes.
start
click "$main" 121 84
chooser=$(await 'データ加工ファイルの選択')
rm -f vanishing.txt
chooser_ok vanishing.txt
outcome 60
busy=$(settled)
picture open-vanishing
printf '| %s | %s | %s | %s | %s |\n' "file deleted after the chooser listed it" "$came" "$seconds" "$busy" \
  "$(peak_mb)"
stop

open_case "100 MB text file: 1 315 789 proper lines" text100mb.txt "" 300
open_case "1 GB sparse file: a proper line, then NUL bytes" head_sparse1g.bin "" 300

fi

if [[ $parts == *" save "* ]]; then
echo
echo "## Failing saves of the report through the file chooser (mode SAVE)"
echo
echo "Each row decodes sample1, presses \"保存\" in the results window, types the"
echo "name and presses \"ＯＫ\"."
echo
echo "| where | what came | chooser afterwards | before | after |"
echo "|---|---|---|---|---|"
kind() {
  if [ -f "$1" ]; then echo "file of $(wc -c <"$1") bytes"
  elif [ -e "$1" ]; then stat -c %F "$1"
  else echo nothing; fi
}
# save_case LABEL NAME [nobody]
save_case() {
  local label=$1 name=$2 who=${3:-} target sum before after state
  case $name in /*) target=$name ;; *) target=$work/$name ;; esac
  before=$(kind "$target")
  sum=
  [ -f "$target" ] && sum=$(sha256sum <"$target")
  start "$who"
  click "$main" 121 84
  chooser=$(await 'データ加工ファイルの選択')
  chooser_ok good.txt
  outcome 30
  local results=$window
  click "$results" 600 267
  chooser=$(await '解析ファイルに名前を付けて保存')
  chooser_ok "$name"
  outcome 10 "$chooser"
  sleep 0.3
  picture "save-$(basename "$name" | cut -c1-40)"
  local box=$window
  [ "$came" = "message box" ] && keys "$box" Return
  if visible | grep -qx "$chooser"; then state="still open"; else state="closed"; fi
  after=$(kind "$target")
  if [ -f "$target" ] && [ -n "$sum" ]; then
    if [ "$(sha256sum <"$target")" = "$sum" ]; then after="$after, unchanged"; else after="$after, CHANGED"; fi
  fi
  printf '| %s | %s | %s | %s | %s |\n' "$label" "$came" "$state" "$before" "$after"
  stop
}
printf 'old report\r\n' >old.txt
mkdir readonly
cp old.txt readonly/old.txt
chmod 555 readonly
chmod 644 readonly/old.txt
save_case "a new file (for comparison)" new.txt
save_case "read-only folder, over an old file (as nobody)" readonly/old.txt nobody
save_case "read-only folder, new file (as nobody)" readonly/new.txt nobody
save_case "missing folder" missing/report.txt
save_case "/dev/full (as nobody)" /dev/full nobody
save_case "name of 300 characters" "$(printf 'n%.0s' $(seq 300)).txt"
# A copy of /dev/full in our own folder, and a FIFO: root may replace either.
mknod devfull c 1 7
save_case "a device node like /dev/full (as root, our own node)" devfull
mkfifo fifo.txt
save_case "a FIFO (as root)" fifo.txt
mkdir smallfs
if mount -t tmpfs -o size=256k tmpfs smallfs; then
  cp old.txt smallfs/old.txt
  dd if=/dev/zero of=smallfs/filler bs=4k 2>/dev/null
  save_case "full file system (256 kB tmpfs), over an old file" smallfs/old.txt
  echo "|   | | | | left in the full folder: $(cd smallfs && ls | tr '\n' ' ') |"
fi

fi

[[ $parts == *" loop "* ]] || exit 0
echo
echo "## Open → results → back, 200 rounds"
echo
# One round: the chooser is open; pick good.txt, OK, then "戻る" in the results
# window, which opens the chooser again.
start
depth() {
  # The bytes of the main thread's stack in use while the chooser waits for the
  # user: the top of the stack (from maps) less the stack pointer at the system
  # call it sleeps in (the second last field of /proc/PID/syscall).
  local top sp
  top=$(awk '/\[stack\]/ {split($1, a, "-"); print a[2]}' "/proc/$pid/maps")
  sp=$(awk '{print $(NF - 1)}' "/proc/$pid/syscall")
  case $sp in 0x*) echo $((16#$top - sp)) ;; *) echo "($sp)" ;; esac
}
click "$main" 121 84
chooser=$(await 'データ加工ファイルの選択')
echo "| round | RSS MB | peak MB | stack bytes in use |"
echo "|---|---|---|---|"
for round in $(seq 200); do
  chooser_ok good.txt
  results=$(await '^moruvex2 ＣＷテレメトリ解析$') || { echo "round $round: no results window"; break; }
  keys "$results" Escape
  await_gone "$results"
  chooser=$(await 'データ加工ファイルの選択') || { echo "round $round: no chooser"; break; }
  case $round in
    1 | 10 | 50 | 100 | 150 | 200)
      rss=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
      printf '| %d | %s | %s | %s |\n' "$round" "$rss" "$(peak_mb)" "$(depth)"
      ;;
  esac
done
picture loop-end
keys "$chooser" Escape
await_gone "$chooser"
if kill -0 "$pid" 2>/dev/null && visible | grep -qx "$main"; then
  echo
  echo "After the loop: back at the main window, the program alive."
fi
stop
