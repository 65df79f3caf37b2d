#!/usr/bin/env bash
# The listening's speed and memory on one core, repeatable by hand (not part
# of ./check): an hour of 48 kHz with frames back to back and an hour of
# noise (× real time, peak RSS), and with LONG=1 twelve hours each of silence,
# noise and beacon (peak RSS). The beacon is a tuning-set recording (plain,
# 0 dB, 40 frames back to back) repeated to the length wanted. With OTHER=1,
# also three hours of a tuning-set recording with another Morse signal beside
# the beacon (othermorse, 0 dB, 40 frames), repeated: the further tracks'
# spans come and go all through it, each listened to on its own (peak RSS).
#
# Environment:
#   BUILD  build directory holding passgen, moruvex2-cli and bench_families
#          (default build-rel, a Release build with -DMRV_BENCH=ON)
#   CORE   the core to run on (default 2)
#   SEED   the tuning seed of the beacon (default 1000; 1000-1999 only)
#   LONG   1: the twelve-hour runs too (each writes 4 GB to TMP while it runs)
#   OTHER  1: the three hours with another Morse signal too (1 GB in TMP)
#   TMP    scratch directory (default /tmp/mrv-bench-speed)
#   PERF   1: a perf profile of the hour back to back into TMP/perf.data
#   CLI    the moruvex2-cli to measure (default the one in BUILD), so that two
#          builds can be compared on the same recordings
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build-rel}
CORE=${CORE:-2}
SEED=${SEED:-1000}
LONG=${LONG:-0}
PERF=${PERF:-0}
OTHER=${OTHER:-0}
TMP=${TMP:-/tmp/mrv-bench-speed}
if ! [[ $SEED =~ ^1[0-9]{3}$ ]]; then
  echo "speed.sh: SEED must be a tuning seed, 1000-1999" >&2
  exit 2
fi
PASSGEN=$BUILD/audio/passgen/passgen
CLI=${CLI:-$(find "$BUILD" -name moruvex2-cli -type f -perm -u+x | head -1)}
BENCH=$BUILD/bench/listen/bench_families
for p in "$PASSGEN" "$CLI" "$BENCH"; do
  [ -x "$p" ] || { echo "speed.sh: $p not built (cmake -DCMAKE_BUILD_TYPE=Release -DMRV_BENCH=ON)" >&2; exit 2; }
done
mkdir -p "$TMP"

# Seconds, peak RSS in MiB and frames written of one listening run on one core;
# the processor time beside it, which other work on the same core hardly moves.
measure() {
  local wav=$1 seconds=$2 log=$TMP/time.log
  (ulimit -v $((8 * 1024 * 1024)); taskset -c "$CORE" /usr/bin/time -v "$CLI" listen "$wav" >"$TMP/listen.out" 2>"$log") || true
  awk -v audio="$seconds" -v frames="$(grep -c '^HI HI' "$TMP/listen.out" || true)" '
    /Elapsed \(wall clock\)/ { n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i] }
    /Maximum resident set size/ { rss = $NF / 1024 }
    /User time \(seconds\)/ { user = $NF }
    /System time \(seconds\)/ { sys = $NF }
    END { printf "%.2f s, %.0fx real time, peak RSS %.1f MiB, %d frames (user+system %.2f s, %.0fx: less moved by a shared machine)\n",
                 s, audio / s, rss, frames, user + sys, audio / (user + sys) }' "$log"
}

"$PASSGEN" --family plain --snr 0 --seed "$SEED" --frames 40 -o "$TMP/source" --truth "$TMP/source.tsv" >/dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in beacon noise; do
  "$BENCH" long "$kind" 3600 "$TMP/hour.wav" "$TMP/source"
  cat "$TMP/hour.wav" >/dev/null  # from the page cache, as a second run would read it
  echo "hour of $kind: $(measure "$TMP/hour.wav" 3600)"
  if [ "$PERF" = 1 ] && [ "$kind" = beacon ]; then
    taskset -c "$CORE" perf record -g -o "$TMP/perf.data" "$CLI" listen "$TMP/hour.wav" >/dev/null 2>&1
    echo "profile: perf report -i $TMP/perf.data"
  fi
  rm -f "$TMP/hour.wav"
done
if [ "$LONG" = 1 ]; then
  for kind in silence noise beacon; do
    "$BENCH" long "$kind" 43200 "$TMP/long.wav" "$TMP/source"
    echo "12 hours of $kind: $(measure "$TMP/long.wav" 43200)"
    rm -f "$TMP/long.wav"
  done
fi
if [ "$OTHER" = 1 ]; then
  "$PASSGEN" --family othermorse --snr 0 --seed "$SEED" --frames 40 -o "$TMP/other" --truth "$TMP/other.tsv" >/dev/null
  "$BENCH" long beacon 10800 "$TMP/long.wav" "$TMP/other"
  echo "3 hours with another Morse signal: $(measure "$TMP/long.wav" 10800)"
  rm -f "$TMP/long.wav"
fi
