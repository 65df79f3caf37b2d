#!/usr/bin/env bash
# moruvex2 without a display it can reach: for every case of the table it ends
# with status 1, says why, never shows Qt's advice to reinstall, and names a
# moruvex2-cli that runs when typed as shown, from the folder it was started
# in. Installed beside a moruvex2-cli on PATH, the name is the bare one.
#
#   no_display_test.sh PATH/TO/moruvex2 PATH/TO/moruvex2-cli
set -uo pipefail
# The messages, the C library's reasons among them, are compared in C.UTF-8
# whatever the caller's locale is.
export LC_ALL=C.UTF-8
program=$(realpath "$1") cli=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A display number nothing listens on, locally or on TCP.
free_display() {
  local n
  for n in $(seq 90 199); do
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
    (exec 3<>"/dev/tcp/127.0.0.1/$((6000 + n))") 2>/dev/null && continue
    echo "$n"
    return
  done
}
n=$(free_display)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check LABEL FOLDER EXPECTED-REASON EXPECTED-CLI COMMAND...: runs the command
# in FOLDER; EXPECTED-CLI is the command to be named, or "" for any that runs.
# The example is run with EXAMPLE_PATH as PATH (default: the PATH of the test).
check() {
  local label=$1 folder=$2 reason=$3 named=$4
  shift 4
  local out status before=$failures
  out=$(cd "$folder" && "$@" 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "$label: status $status, expected 1: $out"
  grep -Fq -- "$reason" <<<"$out" || fail "$label: no '$reason' in: $out"
  grep -q 'Reinstalling' <<<"$out" && fail "$label: Qt's advice to reinstall: $out"
  local example
  example=$(sed -n 's/^  \(.*\) report FILE$/\1/p' <<<"$out")
  if [ -z "$example" ]; then
    fail "$label: no '  … report FILE' line in: $out"
  elif [ -n "$named" ] && [ "$example" != "$named" ]; then
    fail "$label: names '$example', expected '$named'"
  elif ! (cd "$folder" && PATH=${EXAMPLE_PATH:-$PATH} eval "$example --version" 2>/dev/null |
            grep -q '^moruvex2-cli '); then
    fail "$label: '$example' does not run from $folder"
  fi
  [ "$failures" -eq "$before" ] && echo "ok: $label: $(head -n 1 <<<"$out")"
  return 0
}

run=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp")
unset_reason='no display was found (DISPLAY and WAYLAND_DISPLAY are not set)'
while IFS='|' read -r label folder reason settings; do
  [ -n "$label" ] || continue
  # shellcheck disable=SC2086
  check "$label" "$folder" "$reason" "" "${run[@]}" $settings "$program"
done <<TABLE
nothing set|$tmp|$unset_reason|
both set but empty|$tmp|$unset_reason|DISPLAY= WAYLAND_DISPLAY=
an X display nobody serves|$tmp|the display ":$n" (DISPLAY) cannot be reached|DISPLAY=:$n
the same with its screen number|/|the display ":$n.0" (DISPLAY) cannot be reached|DISPLAY=:$n.0
an X display over TCP nobody serves|$tmp|the display "localhost:$n" (DISPLAY) cannot be reached|DISPLAY=localhost:$n
a display name that is no display|$tmp|the display "garbage" (DISPLAY) cannot be reached|DISPLAY=garbage
a Wayland display nobody serves|$tmp|the Wayland display "moruvex2-none" (WAYLAND_DISPLAY) cannot be reached|WAYLAND_DISPLAY=moruvex2-none
neither of the two|$tmp|neither the display ":$n" (DISPLAY) nor the Wayland display "moruvex2-none"|DISPLAY=:$n WAYLAND_DISPLAY=moruvex2-none
X11 asked for without DISPLAY|$tmp|no display was found (DISPLAY is not set)|QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=moruvex2-none
TABLE

# Installed: the two programs side by side in a folder on PATH.
mkdir -p "$tmp/bin"
cp "$program" "$tmp/bin/moruvex2" && cp "$cli" "$tmp/bin/moruvex2-cli"
EXAMPLE_PATH=$tmp/bin:$PATH check "installed, on PATH" "$tmp" "$unset_reason" moruvex2-cli \
  "${run[@]}" PATH="$tmp/bin:$PATH" "$tmp/bin/moruvex2"
check "installed, not on PATH" "$tmp" "$unset_reason" bin/moruvex2-cli \
  "${run[@]}" "$tmp/bin/moruvex2"

# A display that is there but refuses the connection: Qt's own start fails.
if command -v xvfb-run >/dev/null; then
  check "an X display that refuses the connection" "$tmp" "no window system could be started" "" \
    xvfb-run -a env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XAUTHORITY="$tmp/none" "$program"
else
  echo "xvfb-run is missing: the refused connection is not tried"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
