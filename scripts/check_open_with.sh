#!/usr/bin/env bash
# Opens a telemetry file the way a file manager does, with moruvex2 as the
# default program for text/plain: `xdg-mime default moruvex2.desktop
# text/plain`, then `gio open FILE` and `xdg-open FILE`, each on a virtual X
# display with a D-Bus session. Each must start moruvex2 with the file's
# results window above the main window; a screenshot of each is written.
#
#   scripts/check_open_with.sh PACKAGE.deb SHOTS-FOLDER
#   scripts/check_open_with.sh --installed SHOTS-FOLDER
#
# With a .deb the package is unpacked into a folder of its own and found there
# as an installed package would be (PATH, XDG_DATA_DIRS, the desktop
# database), without changing the machine. With --installed the package
# installed on this machine is used. Either way the user's settings are those
# of a fresh user (a HOME of its own). Needs xvfb-run, xdotool, ImageMagick,
# dbus-run-session, gio and xdg-utils. Exits non-zero when a way fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source=${1:?the .deb, or --installed}
shots=$(mkdir -p "${2:?the folder for the screenshots}" && cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$source" = --installed ]; then
  prefix=/usr
else
  dpkg-deb --extract "$source" "$work/root"
  prefix=$work/root/usr
  # What dpkg's trigger does for an installed desktop entry.
  update-desktop-database "$prefix/share/applications"
fi
mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"
cp "$root/samples/sample1.txt" "$work/home/pass two frames.txt"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime XDG_DATA_DIRS=$prefix/share:/usr/share PATH=$prefix/bin:$PATH
unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP DESKTOP_SESSION

xdg-mime default moruvex2.desktop text/plain
default=$(xdg-mime query default text/plain)
echo "default for text/plain: $default"
[ "$default" = moruvex2.desktop ] || { echo "FAIL: xdg-mime did not take moruvex2.desktop"; exit 1; }

xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
  set -u
  file=$1; shots=$2
  results_caption="moruvex2 ＣＷテレメトリ解析"
  failures=0
  for way in "gio open" "xdg-open"; do
    $way "$file" &
    window=""
    for _ in $(seq 150); do
      window=$(xdotool search --onlyvisible --name "^$results_caption\$" 2>/dev/null | head -n 1)
      [ -n "$window" ] && break
      sleep 0.1
    done
    # The program that shows the window (Qt names it in _NET_WM_PID), started
    # by this way of opening.
    pid=""
    [ -n "$window" ] && pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
    if [ -z "$window" ] || [ -z "$pid" ]; then
      echo "FAIL: $way: no results window"; failures=$((failures + 1))
    else
      sleep 0.5
      shot="$shots/open-with-${way// /-}.png"
      import -window root "$shot"
      echo "ok: $way \"$file\": moruvex2 (pid $pid, $(tr "\0" " " </proc/$pid/cmdline)) shows the results window; $shot"
    fi
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    wait
  done
  exit $((failures > 0))
' open-with "$work/home/pass two frames.txt" "$shots"
