#!/usr/bin/env bash
# The tuning loop over every case and SNR (bench_listen tune): one TSV row a
# point. Tuning seeds only (1000-1999); the held-out seeds are never run here.
#
# Environment: BENCH (bench_listen, default build/bench/listen/bench_listen),
# FILES (recordings a point, default 6), SEED (first seed, default 1000),
# JOBS (points side by side, default 4), CASES, SNRS, TMP (scratch directory).
# Arguments NAME=VALUE set the listening's settings for the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH=${BENCH:-build/bench/listen/bench_listen}
FILES=${FILES:-6}
SEED=${SEED:-1000}
JOBS=${JOBS:-4}
CASES=${CASES:-plain b2b lead keying ratio jitter weight creep}
SNRS=${SNRS:-0 -6 -10 -12}
TMP=${TMP:-/tmp/mrv-tune}
if [ "$SEED" -lt 1000 ] || [ $((SEED + FILES - 1)) -gt 1999 ]; then
  echo "tune.sh: tuning seeds are 1000-1999" >&2
  exit 2
fi
mkdir -p "$TMP"
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
point() { "$BENCH" tune "$1" "$2" "$3" "$SEED" "$TMP" "${@:4}" >>"$rows"; }
for c in $CASES; do
  for s in $SNRS; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
    point "$c" "$s" "$FILES" "$@" &
  done
done
point noise -10 3 "$@" &
wait
printf 'case\tsnr\tsent\tfound\tfalse\tgroups\twrong\tsure_wrong\tundecided\tseconds\ttimes_real_time\n'
sort -k1,1 -k2,2nr "$rows"
