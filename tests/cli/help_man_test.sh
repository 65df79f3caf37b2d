#!/usr/bin/env bash
# `moruvex2-cli --help` and the man page moruvex2-cli(1) name the same
# commands, the same options and the same items.
#
#   help_man_test.sh MORUVEX2-CLI MAN-PAGE     (the man page plain or gzip'd)
#
# Commands are the words after "moruvex2-cli" in the usage lines and in the
# man page's SYNOPSIS; options are every --long and -x word in the text; items
# are the lines "N  name" of the help and the rows of the man page's ITEMS
# table. Prints each difference and exits 1 when there is one.
set -euo pipefail
cli=$1 page=$2
command -v man >/dev/null || { echo "man is missing: skipped"; exit 77; }

help=$("$cli" --help)
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -bx)
[ -n "$manual" ] || { echo "the man page $page renders empty"; exit 1; }

section() { # the lines of the man page's section $1, up to the next heading
  awk -v name="$1" '/^[A-Z]/ {inside = ($0 == name); next} inside' <<<"$manual"
}
commands() { grep -oE 'moruvex2-cli +[a-z-]+' | awk '{print $2}' | sort -u; }
options() { grep -oE '(^|[][ (|,])--?[a-z][a-z-]*' | sed 's/^[][ (|,]//' | sort -u; }
items() { grep -oE '^ *[0-9]{1,2} +[a-z][a-z /-]*[a-z0-9]' | sed -E 's/^ *//; s/ +/ /' | sort -n; }
help_items() { # the two columns of the help's item list, one item a line
  awk '/^ITEM is/ {inside = 1; next} inside && /^$/ {exit} inside' <<<"$help" |
    sed -E 's/^(.{40})(.+)$/\1\n\2/' | items
}

failures=0
compare() { # compare WHAT HELP-LIST MAN-LIST
  if [ "$2" != "$3" ]; then
    echo "the $1 differ (< --help, > man page):"
    diff <(echo "$2") <(echo "$3") | grep '^[<>]' || true
    failures=$((failures + 1))
  elif [ -z "$2" ]; then
    echo "no $1 found in either text"
    failures=$((failures + 1))
  fi
}
compare commands "$(grep -E '^ +moruvex2-cli ' <<<"$help" | commands)" \
  "$(section SYNOPSIS | commands)"
compare options "$(options <<<"$help")" "$(options <<<"$manual")"
compare items "$(help_items)" "$(section ITEMS | items)"

[ "$failures" -eq 0 ] || exit 1
echo "--help and $page agree: $(grep -cE '^ +moruvex2-cli ' <<<"$help") usage lines," \
  "$(options <<<"$help" | wc -l) options, $(help_items | wc -l) items"
