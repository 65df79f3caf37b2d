#!/usr/bin/env bash
# `moruvex2 FILE` on a virtual X display, as a file manager starts it: for
# every case of the table the main window appears, then the results window
# (a telemetry file) or a refusal: "データが正しくありません。" for a file that
# is not telemetry, the file's name and the reason for one that cannot be
# opened (also named on standard error). Closing
# the results window, or confirming the refusal, leads back to the main
# window; closing that ends the program with status 0. Skipped (77) where
# xvfb-run is missing.
#
#   open_file_xvfb.sh PATH/TO/moruvex2 SAMPLES-FOLDER VERSION
set -euo pipefail
program=$(realpath "$1")
samples=$(realpath "$2")
version=$3  # as project() states it
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
# The captions and messages are matched in C.UTF-8 whatever the caller's
# locale is (the locales the program itself may start in: smoke_xvfb.sh).
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$samples/sample1.txt" "$work/-frames.txt"
cp "$samples/sample1.txt" "$work/two frames.txt"
printf 'not telemetry\r\n' > "$work/notes.dat"

exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  program=$1; here=$2; work=$3; version=$4
  probe="python3 $here/../../bench/startup/probe.py"
  unset QT_QPA_PLATFORM
  main_caption="衛星FO-29 ＣＷテレメトリ解析 Ver$version"
  results_caption="moruvex2 ＣＷテレメトリ解析"
  failures=0
  fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

  # The visible window whose caption is exactly $1, waited for up to 10 s.
  find_window() {
    local pattern found
    pattern="^$(sed "s/[.[\\*^$()+?{|]/\\\\&/g" <<<"$1")\$"
    for _ in $(seq "${2:-100}"); do
      found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
      [ -n "$found" ] && { echo "$found"; return 0; }
      kill -0 "$pid" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  # Waits up to 5 s for the window $1 to go away, doing $2... again every
  # half second (the first try may come before the window has the focus).
  gone() {
    local window=$1
    shift
    for _ in $(seq 10); do
      "$@" >/dev/null 2>&1
      for _ in $(seq 5); do
        xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$window" || return 0
        sleep 0.1
      done
    done
    return 1
  }
  ended() {
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.1
    done
    return 1
  }

  # check LABEL EXPECTED ERROR-TEXT ARGUMENTS...: EXPECTED is "results" or
  # "refusal"; ERROR-TEXT must appear on standard error ("" for none).
  check() {
    local label=$1 expected=$2 error=$3
    shift 3
    local before=$failures window main
    (cd "$work" && exec "$program" "$@") 2>"$work/stderr" & pid=$!
    if ! main=$(find_window "$main_caption"); then fail "$label: no main window"; kill "$pid"; return; fi
    if [ "$expected" = results ]; then
      if window=$(find_window "$results_caption"); then
        # its close box: back at the main window
        gone "$window" $probe close "$window" || fail "$label: the results window stayed"
      else
        fail "$label: no results window"
      fi
    else
      if window=$(find_window "moruvex2"); then
        gone "$window" xdotool mousemove --window "$window" 20 20 key Return || fail "$label: the refusal stayed"
      else
        fail "$label: no refusal"
      fi
      find_window "$results_caption" 10 >/dev/null && fail "$label: a results window after the refusal"
    fi
    sleep 0.3
    kill -0 "$pid" 2>/dev/null || fail "$label: moruvex2 ended before its main window was closed"
    $probe close "$main"
    if ended; then
      wait "$pid"; local status=$?
      [ "$status" -eq 0 ] || fail "$label: status $status"
    else
      fail "$label: still running after its main window was closed"; kill "$pid"
    fi
    if [ -n "$error" ]; then
      grep -Fq -- "$error" "$work/stderr" || fail "$label: no \"$error\" on standard error: $(cat "$work/stderr")"
    fi
    [ "$failures" -eq "$before" ] && echo "ok: $label"
  }

  check "a telemetry file"                   results ""                 "two frames.txt"
  check "an absolute path, after -platform"  results ""                 -platform xcb "$work/two frames.txt"
  check "a name that begins with -, after --" results ""                -- -frames.txt
  check "a file that is not telemetry"       refusal ""                 notes.dat
  check "a file that does not exist"         refusal "missing.txt"      missing.txt
  exit $((failures > 0))
' open-file "$program" "$here" "$work" "$version"
