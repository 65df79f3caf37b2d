#!/usr/bin/env bash
# Starts moruvex2 on a virtual X display, waits for its main window, checks
# its caption, closes it as a window manager would (the X helper of the
# start-up benchmark sends WM_DELETE_WINDOW), and expects the program to end
# with status 0. Skipped (77) where xvfb-run is missing.
set -euo pipefail
program=$1
version=$2  # as project() states it
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  program=$1; here=$2
  caption="衛星FO-29 ＣＷテレメトリ解析 Ver$3"
  unset QT_QPA_PLATFORM
  "$program" & pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "FO-29" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "moruvex2 ended before showing its window"; exit 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no main window appeared"; kill "$pid"; exit 1; }
  name=$(xdotool getwindowname "$window")
  if [ "$name" != "$caption" ]; then
    echo "caption is \"$name\", expected \"$caption\""; kill "$pid"; exit 1
  fi
  echo "main window $window: $name"
  python3 "$here/../../bench/startup/probe.py" close "$window"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then echo "moruvex2 still runs after its window was closed"; kill "$pid"; exit 1; fi
  wait "$pid"; status=$?
  echo "moruvex2 ended with status $status"
  exit $status
' smoke "$program" "$here" "$version"
