#!/usr/bin/env bash
# The listening benchmark over the families of recordings that the independent
# generator (audio/passgen) renders, run by hand (not part of ./check):
#   accuracy  per family and SNR, moruvex2-cli listen (told nothing),
#             multimon-ng's MORSE_CW decoder and, where the truth file tells
#             enough, the ideal decoder, each scored against the truth file
#   speed     one core listening to an hour of 48 kHz with frames back to back
#             and to an hour of noise; peak memory for 12 hours of silence,
#             noise and beacon
# Writes docs/listening-families.tsv (counts a point), docs/listening-families.md
# (tables, targets, speed) and docs/listening-families.png (plot).
#
# Two fixed sets of seeds; recording n of a point has seed FIRST + n:
#   tuning    seeds 1000-1999: measure and choose changes on these
#   heldout   seeds 9000-9999: only run to report, never to choose a change
# TUNING_FIRST moves the tuning set's first seed within 1000-1999 (e.g. 1500:
# a stretch of tuning seeds kept for checking a change broadly, whose single
# recordings nobody looks into while changing the decoder).
#
# Environment:
#   SET       tuning, heldout or both (default both)
#   N         recordings a point (default 5, at most 1000)
#   FAMILIES  families to run (default: every family passgen lists)
#   SNRS      SNRs in dB for every family but none-* (default: +10 to -16 in
#             2 dB steps for plain, 0 and -6 for the others; none-* once at 0)
#   JOBS      recordings at once (default 4)
#   PARTS     any of "accuracy speed" (default both)
#   CORE      the core of the speed runs (default 2)
#   LONG_TIMEOUT  seconds a 12-hour run may take before it is stopped (default 120)
#   BUILD     build directory (default build-bench); PASSGEN, CLI, BENCH name
#             programs already built and skip the build
#   OUT       where the figures go (default docs/)
#   TMP       scratch directory (default /tmp/mrv-bench-families); a 12-hour
#             recording is 4 GB there while it is measured
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-build-bench}
SET=${SET:-both}
N=${N:-5}
JOBS=${JOBS:-4}
PARTS=${PARTS:-accuracy speed}
CORE=${CORE:-2}
LONG_TIMEOUT=${LONG_TIMEOUT:-120}
TMP=${TMP:-/tmp/mrv-bench-families}
OUT=${OUT:-$ROOT/docs}
TUNING_FIRST_SEED=${TUNING_FIRST:-1000}
HELDOUT_FIRST_SEED=9000
SEEDS_A_SET=1000
# The ideal decoder is told each frame's data span as a grid of dits from
# the truth file, and the level before the receiver: families keyed to the
# book whose level the receiver does not change (in stereo it hears the
# channel the truth file describes).
IDEAL_FAMILIES=" plain paused lead doppler retune fast twopass dropout hum carrier othermorse channels "

case $SET in
  tuning) SETS=tuning ;;
  heldout) SETS=heldout ;;
  both) SETS="tuning heldout" ;;
  *) echo "families.sh: SET must be tuning, heldout or both" >&2; exit 2 ;;
esac
if ! [[ $TUNING_FIRST_SEED =~ ^[0-9]+$ ]] || [ "$TUNING_FIRST_SEED" -lt 1000 ] || [ "$TUNING_FIRST_SEED" -gt 1999 ]; then
  echo "families.sh: TUNING_FIRST must be 1000 to 1999" >&2; exit 2
fi
if ! [[ $N =~ ^[0-9]+$ ]] || [ "$N" -lt 1 ] || [ "$N" -gt "$SEEDS_A_SET" ]; then
  echo "families.sh: N must be 1 to $SEEDS_A_SET" >&2; exit 2
fi
for tool in multimon-ng gnuplot python3 taskset timeout /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "families.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

if [ -z "${BENCH:-}" ] || [ -z "${PASSGEN:-}" ] || [ -z "${CLI:-}" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMRV_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target bench_families passgen moruvex2-cli -j "$JOBS" >/dev/null
  BENCH=${BENCH:-$ROOT/$BUILD/bench/listen/bench_families}
  PASSGEN=${PASSGEN:-$ROOT/$BUILD/audio/passgen/passgen}
  CLI=${CLI:-$ROOT/$BUILD/cli/moruvex2-cli}
fi
export BENCH PASSGEN CLI TMP
mkdir -p "$TMP" "$OUT"
trap 'rm -rf "$TMP"' EXIT

FAMILIES=${FAMILIES:-$("$PASSGEN" --families | cut -f1)}
snrs_of() {
  case $1 in
    none-*) echo 0 ;;
    *) if [ -n "${SNRS:-}" ]; then echo "$SNRS"
       elif [ "$1" = plain ]; then echo 10 8 6 4 2 0 -2 -4 -6 -8 -10 -12 -14 -16
       else echo 0 -6; fi ;;
  esac
}

meta=$OUT/listening-families.meta
touch "$meta"
note() { printf '%s\t%s\n' "$1" "$2" >>"$meta"; }
# The decoder's state: the last commit to audio/ outside the generator, and
# whether the work tree changes it.
generator="$(git log -1 --format=%h -- audio/passgen)$(git diff --quiet HEAD -- audio/passgen || echo '+changes')"
commit="$(git log -1 --format=%h -- audio ':!audio/passgen' ':!audio/CMakeLists.txt')$(git diff --quiet HEAD -- audio ':!audio/passgen' ':!audio/CMakeLists.txt' || echo '+changes')"

if [[ " $PARTS " == *" accuracy "* ]]; then
  for set in $SETS; do
    first=$TUNING_FIRST_SEED
    [ "$set" = heldout ] && first=$HELDOUT_FIRST_SEED
    start=$(date +%s)
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    for family in $FAMILIES; do
      ideal=
      [[ $IDEAL_FAMILIES == *" $family "* ]] && ideal=ideal
      for snr in $(snrs_of "$family"); do
        for ((n = 0; n < N; ++n)); do echo "$family $snr $((first + n))${ideal:+ $ideal}"; done
      done
    # A recording that cannot be rendered or scored is named and left out; the others go on.
    done | xargs -P "$JOBS" -L 1 sh -c '"$BENCH" point "$1" "$2" "$3" "$TMP/$1_$2_$3" $4 ||
      echo "families.sh: left out: $1 at $2 dB, seed $3" >&2' sh 2>"$TMP/accuracy.log" >"$TMP/rows-$set.tsv"
    failed=$(grep -c '^families.sh: left out' "$TMP/accuracy.log" || true)
    [ "$failed" -eq 0 ] || cat "$TMP/accuracy.log" >&2
    python3 "$ROOT/bench/listen/families_report.py" merge "$OUT/listening-families.tsv" "$set" "$TMP/rows-$set.tsv"
    note "${set}_left_out" "$failed"
    note "${set}_commit" "$commit"
    note "${set}_generator" "$generator"
    note "${set}_run" "N=$N, $(($(date +%s) - start)) s with JOBS=$JOBS, load before $load, after $(cut -d' ' -f1-3 /proc/loadavg)"
  done
fi

# Elapsed seconds, peak RSS in KiB and exit status of a command on one core,
# stopped after $2 seconds; its standard output goes to $1.
measure() {
  local out=$1 limit=$2 log=$TMP/time.log
  shift 2
  # An address-space cap keeps a listener that grows without bound from taking the machine.
  (ulimit -v $((8 * 1024 * 1024)); taskset -c "$CORE" /usr/bin/time -v timeout "$limit" "$@" >"$out" 2>"$log") || true
  local elapsed rss status
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" |
            awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  status=$(sed -n 's/.*Exit status: //p' "$log")
  echo "$elapsed $rss ${status:-?} $(grep -c '^HI HI' "$out" || true)"
}

if [[ " $PARTS " == *" speed "* ]]; then
  note speed_commit "$commit"
  note speed_generator "$generator"
  # The beacon: a held-out plain recording at 0 dB, repeated to the length wanted.
  "$PASSGEN" --family plain --snr 0 --seed "$HELDOUT_FIRST_SEED" --frames 40 -o "$TMP/source" \
    --truth "$TMP/source.tsv" >/dev/null
  note speed_load_before "$(cut -d' ' -f1-3 /proc/loadavg)"
  for kind in beacon noise; do
    "$BENCH" long "$kind" 3600 "$TMP/hour.wav" "$TMP/source"
    cat "$TMP/hour.wav" >/dev/null  # from the page cache, as a second run would read it
    note "hour_$kind" "$(measure "$TMP/listen.out" 600 "$CLI" listen "$TMP/hour.wav")"
    rm -f "$TMP/hour.wav"
  done
  for kind in silence noise beacon; do
    "$BENCH" long "$kind" 43200 "$TMP/long.wav" "$TMP/source"
    note "long_$kind" "$(measure "$TMP/listen.out" "$LONG_TIMEOUT" "$CLI" listen "$TMP/long.wav")"
    rm -f "$TMP/long.wav"
  done
  note long_timeout "$LONG_TIMEOUT"
fi

python3 "$ROOT/bench/listen/families_report.py" report "$OUT/listening-families.tsv" "$meta" \
  "$OUT/listening-families.md" "$TMP/plot.dat" "$OUT/listening-families-baseline.tsv"
# The plot is of the plain family: drawn when the figures hold it.
if grep -q '^-\?[0-9]' "$TMP/plot.dat"; then
  gnuplot -e "datafile='$TMP/plot.dat'; outfile='$OUT/listening-families.png'" "$ROOT/bench/listen/families_plot.gp"
fi
echo "wrote $OUT/listening-families.md, $OUT/listening-families.png, $OUT/listening-families.tsv"
