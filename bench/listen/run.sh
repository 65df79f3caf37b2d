#!/usr/bin/env bash
# Benchmark of reading the beacon from a recording, run by hand (not part of ./check):
#   accuracy  token error rate against SNR at 12, 20 and 30 WPM for moruvex2,
#             multimon-ng's MORSE_CW decoder and the ideal decoder, on the same files
#   noise     frames found in 10 minutes of pure noise
#   speed     one core listening to an hour of 48 kHz mono audio, beside multimon-ng,
#             and the peak memory for a two-hour file
# Writes docs/listening-ter.tsv, docs/listening-ter.md (table, targets, speed) and
# docs/listening-ter.png (plot), and puts the table and targets into the
# "Figures" section of docs/listening.md between its marker lines.
#
# Environment: BUILD (build directory, default build-bench), JOBS (parallel
# points, default 6), FRAMES (frames a point, default 40), FRAMES_LOW (frames a
# point from -4 to -10 dB, where the targets lie, default 160), TMP (scratch
# directory for the recordings, default /tmp/mrv-bench-listen), PARTS (any of
# "accuracy noise speed", default all), CORE (the core of the speed run, default 2),
# BENCH (a bench_listen already built; skips the build).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-build-bench}
JOBS=${JOBS:-6}
FRAMES=${FRAMES:-40}
FRAMES_LOW=${FRAMES_LOW:-160}
TMP=${TMP:-/tmp/mrv-bench-listen}
PARTS=${PARTS:-accuracy noise speed}
CORE=${CORE:-2}
OUT=$ROOT/docs
SEED=10

for tool in multimon-ng gnuplot python3 taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

if [ -z "${BENCH:-}" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMRV_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target bench_listen -j "$JOBS" >/dev/null
  BENCH=$ROOT/$BUILD/bench/listen/bench_listen
fi
export BENCH TMP SEED
mkdir -p "$TMP"
trap 'rm -rf "$TMP"' EXIT

has_part() { [[ " $PARTS " == *" $1 "* ]]; }
# Notes of the run, one "key<TAB>value" a line; a later line of a key wins, so
# that a run of some parts keeps the figures of the others (a full run starts afresh).
meta=$OUT/listening-ter.meta
if [ "$PARTS" = "accuracy noise speed" ]; then : >"$meta"; else touch "$meta"; fi
note() { printf '%s\t%s\n' "$1" "$2" >>"$meta"; }
note commit "$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- audio || echo '+changes')"
note machine "$(nproc) cores, load before the run $(cut -d' ' -f1-3 /proc/loadavg)"

if has_part accuracy; then
  start=$(date +%s)
  for wpm in 12 20 30; do
    for snr in 10 8 6 4 2 0 -2 -4 -6 -8 -10 -12 -14 -16 -18; do
      frames=$FRAMES
      [ "$snr" -le -4 ] && [ "$snr" -ge -10 ] && frames=$FRAMES_LOW
      echo "$wpm $snr $frames"
    done
  done | xargs -P "$JOBS" -L 1 sh -c 'd="$TMP/$1_$2"; mkdir -p "$d" && exec "$BENCH" accuracy "$1" "$2" "$3" "$SEED" "$d"' sh \
    2>"$TMP/accuracy.log" | sort -t$'\t' -k1,1n -k2,2nr -k3,3 >"$OUT/listening-ter.tsv" ||
    { cat "$TMP/accuracy.log" >&2; exit 1; }
  note accuracy_seconds "$(( $(date +%s) - start ))"
  note load_after_accuracy "$(cut -d' ' -f1-3 /proc/loadavg)"
fi

if has_part noise; then
  while IFS=$'\t' read -r decoder frames; do note "noise_$decoder" "$frames"; done < <("$BENCH" noise 10 77 "$TMP")
fi

# Elapsed seconds and peak RSS in KiB of a command under /usr/bin/time -v.
measure() {
  local log=$TMP/time.log
  taskset -c "$CORE" /usr/bin/time -v "$@" >"$TMP/measure.out" 2>"$log"
  local elapsed rss
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" |
            awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  echo "$elapsed $rss"
}

if has_part speed; then
  "$BENCH" make 1 "$TMP/hour.wav" "$TMP/hour.raw" >"$TMP/make.out"
  note speed_audio_seconds "$(cut -f2 "$TMP/make.out" | cut -d' ' -f1)"
  cat "$TMP/hour.wav" "$TMP/hour.raw" >/dev/null  # both from the page cache, as a second run would read them
  note load_before_speed "$(cut -d' ' -f1-3 /proc/loadavg)"
  read -r t rss < <(measure "$BENCH" listen "$TMP/hour.wav")
  note speed_moruvex2 "$t $rss"
  note speed_moruvex2_summary "$(cat "$TMP/measure.out")"
  read -r t rss < <(measure multimon-ng -q -n -t raw -a MORSE_CW "$TMP/hour.raw")
  note speed_multimon "$t $rss"
  rm -f "$TMP/hour.wav" "$TMP/hour.raw"
  "$BENCH" make 2 "$TMP/two.wav" >/dev/null
  read -r t rss < <(measure "$BENCH" listen "$TMP/two.wav")
  note memory_two_hours "$t $rss"
  rm -f "$TMP/two.wav"
fi

python3 "$ROOT/bench/listen/report.py" "$OUT/listening-ter.tsv" "$meta" "$OUT/listening-ter.md" "$TMP/plot.dat" \
  "$OUT/listening.md"
gnuplot -e "datafile='$TMP/plot.dat'; outfile='$OUT/listening-ter.png'" "$ROOT/bench/listen/plot.gp"
echo "wrote $OUT/listening-ter.md, $OUT/listening-ter.png, $OUT/listening-ter.tsv"
