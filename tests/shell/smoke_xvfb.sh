#!/usr/bin/env bash
# Starts moruvex2 on a virtual X display in each locale of the table below,
# waits for its main window, checks its caption as other programs read it
# (_NET_WM_NAME, and WM_NAME, the one older window managers and tools show),
# closes it as a window manager would (the X helper of the start-up benchmark
# sends WM_DELETE_WINDOW), and expects the program to end with status 0.
# Skipped (77) where xvfb-run is missing.
#
# The checks themselves run in C.UTF-8 whatever the caller's locale is; only
# the program gets the locale of the case.
set -euo pipefail
program=$1
version=$2  # as project() states it
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
command -v xprop >/dev/null || { echo "xprop is missing"; exit 1; }
export LC_ALL=C.UTF-8

# -noreset: the server stays up between one program's end and the next
# start (by default it resets when its last client leaves, and a start in
# that moment finds no display).
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
  set -u
  program=$1; here=$2
  caption="衛星FO-29 ＣＷテレメトリ解析 Ver$3"
  unset QT_QPA_PLATFORM
  failures=0
  fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

  # run LABEL ENV-ARGUMENTS...: the program started under env ENV-ARGUMENTS.
  run() {
    local label=$1 window="" name wm_name status before=$failures
    shift
    env "$@" "$program" & pid=$!
    for _ in $(seq 100); do
      window=$(xdotool search --onlyvisible --name "FO-29" 2>/dev/null | head -n 1) || true
      [ -n "$window" ] && break
      kill -0 "$pid" 2>/dev/null || { fail "$label: moruvex2 ended before showing its window"; return; }
      sleep 0.1
    done
    [ -n "$window" ] || { fail "$label: no main window appeared"; kill "$pid"; return; }
    name=$(xprop -id "$window" -notype _NET_WM_NAME)
    wm_name=$(xprop -id "$window" -notype WM_NAME)
    [ "$name" = "_NET_WM_NAME = \"$caption\"" ] || fail "$label: caption $name, expected \"$caption\""
    [ "$wm_name" = "WM_NAME = \"$caption\"" ] || fail "$label: $wm_name, expected \"$caption\""
    python3 "$here/../../bench/startup/probe.py" close "$window"
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then fail "$label: moruvex2 still runs after its window was closed"; kill "$pid"; return; fi
    wait "$pid"; status=$?
    [ "$status" -eq 0 ] || fail "$label: moruvex2 ended with status $status"
    [ "$failures" -eq "$before" ] && echo "ok: $label: main window $window, ended with status 0"
  }

  # The locales a user may start it in: a UTF-8 one, none at all, C and
  # POSIX, and one that this machine may not have installed.
  run "C.UTF-8"                    LC_ALL=C.UTF-8
  run "no locale"                  -u LC_ALL -u LANG -u LC_CTYPE -u LC_MESSAGES
  run "LC_ALL=C"                   LC_ALL=C
  run "LANG=POSIX"                 -u LC_ALL -u LC_CTYPE LANG=POSIX
  run "LANG=en_US.UTF-8"           -u LC_ALL -u LC_CTYPE LANG=en_US.UTF-8
  run "LANG=ja_JP (no character set)" -u LC_ALL -u LC_CTYPE LANG=ja_JP
  exit $((failures > 0))
' smoke "$program" "$here" "$version"
