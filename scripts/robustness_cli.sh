#!/usr/bin/env bash
# Feeds moruvex2-cli the bad inputs and the failing saves of docs/robustness.md
# and prints what happened as Markdown tables: exit status, bytes on standard
# output, the first line on standard error, wall time and peak memory.
#
#   scripts/robustness_cli.sh [PATH/TO/moruvex2-cli]     (default build/cli/moruvex2-cli)
#
# Everything is made in a temporary folder and removed at the end. Run as
# root it also checks the unreadable file, the read-only folder and /dev/full
# as the user nobody (root reads and writes through any permission), and a
# really full file system on a 256 kB tmpfs; without root those rows say so.
# Needs about 2 GB of free space in $TMPDIR for the two 1 GB files.
set -uo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/cli/moruvex2-cli}")
[ -x "$cli" ] || { echo "robustness_cli.sh: $cli is not a program" >&2; exit 2; }
samples=$PWD/samples

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  mountpoint -q "$work/smallfs" 2>/dev/null && umount "$work/smallfs"
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

root=no
[ "$(id -u)" -eq 0 ] && root=yes
# as_nobody COMMAND...: runs COMMAND as the user nobody when we are root.
as_nobody() {
  if [ $root = yes ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

line0=$(tr -d '\r\n' <"$samples/sample0.txt")

# --- the inputs
head -c 65536 "$cli" >binary.bin
truncate -s 1G sparse1g.bin
{ printf '%s\r\n' "$line0"; } >head_sparse1g.bin
truncate -s 1G head_sparse1g.bin
python3 - "$line0" <<'EOF'
import sys
line = sys.argv[1].encode() + b"\r\n"
count = (1 << 30) // len(line)
with open("text1g.txt", "wb") as out:
    block = line * 100000
    for _ in range(count // 100000):
        out.write(block)
    out.write(line * (count % 100000))
EOF
{ printf '%s' "$line0"; head -c 10485760 /dev/zero | tr '\0' A; printf '\r\n'; } >line10mb.txt
{ printf '%s\r\n' "$line0"; head -c 10485760 /dev/zero | tr '\0' A; printf '\r\n'; } >line10mb_second.txt
head -c 10485760 /dev/zero | tr '\0' A >line10mb_nohead.txt
printf '%s\r\n' "${line0:0:20}"$'\x01'"${line0:21}" | tr '\001' '\000' >nul_inside.txt
head -c 64 /dev/zero >nul_only.txt
{ printf '\xef\xbb\xbf'; cat "$samples/sample1.txt"; } >bom_utf8.txt
{ printf '\xff\xfe'; iconv -f ASCII -t UTF-16LE "$samples/sample1.txt"; } >bom_utf16le.txt
{ printf '\xfe\xff'; iconv -f ASCII -t UTF-16BE "$samples/sample1.txt"; } >bom_utf16be.txt
iconv -f ASCII -t UTF-16LE "$samples/sample1.txt" >utf16le_nobom.txt
tr -d '\r' <"$samples/sample1.txt" >lf.txt
tr -d '\n' <"$samples/sample1.txt" >cr.txt
cp "$samples/sample1.txt" unreadable.txt
chmod 000 unreadable.txt
mkdir folder.txt
: >empty.txt
"$cli" report "$samples/sample1.txt" >reference1.txt
"$cli" report "$samples/sample0.txt" >reference0.txt

# run LABEL COMMAND...: one table row; the output is kept in out.txt.
run() {
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o time.txt "$@" >out.txt 2>err.txt
  local status=$?
  local seconds kb
  read -r seconds kb < <(tail -n 1 time.txt)
  local message
  message=$(grep -v '^Command exited' err.txt | head -n 1 | sed "s|$work/||g")
  printf '| %s | %d | %d | %s | %s | %.1f |\n' "$label" "$status" "$(wc -c <out.txt)" \
    "${message:-}" "$seconds" "$(echo "$kb / 1024" | bc -l)"
}
# same REFERENCE: says whether out.txt equals a reference report.
same() { cmp -s out.txt "$1" && echo "(same report as the sample)" || echo "(differs from the sample)"; }

echo "## moruvex2-cli report on bad input"
echo
echo "| input | exit | stdout bytes | stderr | seconds | peak MB |"
echo "|---|---|---|---|---|---|"
run "binary file (64 kB of an ELF program)" "$cli" report binary.bin
run "1 GB sparse file of NUL bytes" "$cli" report sparse1g.bin
run "1 GB sparse file: a proper line, then NUL bytes" "$cli" report head_sparse1g.bin
run "1 GB text file: 14 128 181 proper lines" "$cli" report text1g.txt
run "10 MB line: a proper line going on for 10 MB" "$cli" report line10mb.txt
echo "|   | $(same reference0.txt) | | | | |"
run "10 MB line as the second line" "$cli" report line10mb_second.txt
run "10 MB line without a head" "$cli" report line10mb_nohead.txt
run "NUL byte in place of a blank" "$cli" report nul_inside.txt
echo "|   | $(same reference0.txt) | | | | |"
run "64 NUL bytes" "$cli" report nul_only.txt
for bom in bom_utf8 bom_utf16le bom_utf16be; do
  run "sample1 as ${bom#bom_} with a byte-order mark" "$cli" report $bom.txt
  echo "|   | $(same reference1.txt) | | | | |"
done
run "sample1 as UTF-16LE without a byte-order mark" "$cli" report utf16le_nobom.txt
run "sample1 with LF line ends" "$cli" report lf.txt
echo "|   | $(same reference1.txt) | | | | |"
run "sample1 with CR line ends" "$cli" report cr.txt
echo "|   | $(same reference1.txt) | | | | |"
run "empty file" "$cli" report empty.txt
if [ $root = yes ]; then
  run "unreadable file (mode 000, as nobody)" runuser -u nobody -- "$cli" report unreadable.txt
else
  run "unreadable file (mode 000)" "$cli" report unreadable.txt
fi
run "folder given as the file" "$cli" report folder.txt
run "file that does not exist" "$cli" report missing.txt
run "csv of the 1 GB text file" "$cli" csv text1g.txt

echo
echo "## Failing saves: moruvex2-cli plot -o"
echo
echo "Each row writes the line graph of sample1, item 0, under the name given;"
echo "before and after say what stood under that name."
echo
echo "| where | exit | stderr | before | after |"
echo "|---|---|---|---|---|"
printf 'old picture\n' >old.bmp
# save LABEL TARGET [as_nobody]: one row. The last column says what TARGET was
# before and is after: a regular file's content is compared byte for byte.
kind() {
  if [ -f "$1" ]; then file -b "$1" | cut -d, -f1
  elif [ -e "$1" ]; then stat -c %F "$1"
  else echo nothing; fi
}
save() {
  local label=$1 target=$2 runner=${3:-}
  local before after sum=
  before=$(kind "$target")
  [ -f "$target" ] && sum=$(sha256sum <"$target")
  $runner "$cli" plot "$samples/sample1.txt" 0 -o "$target" >out.txt 2>err.txt
  local status=$?
  after=$(kind "$target")
  if [ -n "$sum" ]; then
    if [ -f "$target" ] && [ "$(sha256sum <"$target")" = "$sum" ]; then after="$after, unchanged"
    else after="$after, CHANGED"; fi
  fi
  printf '| %s | %d | %s | %s | %s |\n' "$label" "$status" \
    "$(head -n 1 err.txt | sed -e "s|$work/||g" -e 's/nnnnn*/n…n/')" "$before" "$after"
}
mkdir readonly
cp old.bmp readonly/old.bmp
chmod 555 readonly
if [ $root = yes ]; then
  save "read-only folder, over an old file (as nobody)" readonly/old.bmp as_nobody
  save "read-only folder, new file (as nobody)" readonly/new.bmp as_nobody
  save "/dev/full (as nobody)" /dev/full as_nobody
else
  save "read-only folder, over an old file" readonly/old.bmp
  save "read-only folder, new file" readonly/new.bmp
  save "/dev/full" /dev/full
fi
save "missing folder" missing/graph.bmp
save "name of 300 characters" "$(printf 'n%.0s' $(seq 300)).bmp"
save "name of an existing folder" folder.txt
if [ $root = yes ]; then
  # A copy of /dev/full: the same device, in our own folder, so that nothing
  # outside it can be harmed.
  mknod devfull c 1 7
  save "a device node like /dev/full (as root, our own node)" devfull
  mkfifo fifo.bmp
  save "a FIFO (as root)" fifo.bmp "timeout 10"
  mkdir smallfs
  if mount -t tmpfs -o size=256k tmpfs smallfs 2>/dev/null; then
    cp old.bmp smallfs/old.bmp
    dd if=/dev/zero of=smallfs/filler bs=4k 2>/dev/null
    save "full file system (256 kB tmpfs), over an old file" smallfs/old.bmp
    save "full file system, new file" smallfs/new.bmp
    echo "|   | | left behind in the full folder: $(cd smallfs && ls | tr '\n' ' ') | | |"
  else
    echo "| full file system | | (tmpfs could not be mounted) | | |"
  fi
fi
echo
echo "## Writing to a full standard output (> /dev/full)"
echo
echo "| command | exit | stderr |"
echo "|---|---|---|"
for command in "report" "report --sjis" "csv" "bars"; do
  extra=()
  [ "$command" = bars ] && extra=(all)
  # shellcheck disable=SC2086
  "$cli" $command "$samples/sample1.txt" "${extra[@]}" >/dev/full 2>err.txt
  printf '| %s | %d | %s |\n' "$command" $? "$(head -n 1 err.txt)"
done
