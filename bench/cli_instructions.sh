#!/usr/bin/env bash
# The instructions moruvex2-cli runs, whole process from the dynamic loader's
# first one to exit, under valgrind's callgrind: a figure that the machine's
# load does not move. `report` and `--version` against `cat` of the same
# 50-frame file, and the libraries each maps (LD_DEBUG=files).
#
#   bench/cli_instructions.sh PATH/TO/moruvex2-cli
#
# Prints one Markdown table row a command.
set -euo pipefail
cli=$(realpath "$1")
command -v valgrind >/dev/null || { echo "valgrind is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$(dirname "$0")/fifty_frames.sh" > "$work/frames50.txt"

# instructions COMMAND...: the instructions callgrind counts for COMMAND.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}
# libraries COMMAND...: how many shared objects the loader maps for COMMAND.
libraries() {
  env LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'file=.*\[0\];  \(needed\|dynamically\)' || true
}

floor=$(instructions cat "$work/frames50.txt")
echo "| command | instructions | against cat | shared objects mapped |"
echo "|---|---|---|---|"
printf '| cat FILE | %d | 1 | %d |\n' "$floor" "$(libraries cat "$work/frames50.txt")"
for args in "report $work/frames50.txt" "report --sjis $work/frames50.txt" "csv $work/frames50.txt" "--version"; do
  # shellcheck disable=SC2086
  count=$(instructions "$cli" $args)
  # shellcheck disable=SC2086
  printf '| moruvex2-cli %s | %d | %.1f | %d |\n' "${args//$work\/frames50.txt/FILE}" "$count" \
    "$(awk -v a="$count" -v b="$floor" 'BEGIN { print a / b }')" "$(libraries "$cli" $args)"
done
