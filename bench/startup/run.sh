#!/usr/bin/env bash
# Whole-process benchmarks of moruvex2 under Xvfb, against two floors:
#   - the empty window (empty_window.cpp): a Qt Widgets program showing one
#     empty window;
#   - the fair floor (fair_floor.cpp): the same window showing one line of
#     Japanese text in moruvex2's face, what every Japanese Qt program pays.
# Figures:
#   - start-up time: process start to the main window's first paint;
#   - peak memory (VmHWM) once the window has settled;
#   - time from the chooser's "ＯＫ" on a 50-frame file to the results window.
# The three programs take turns, so that a change in the machine's load
# touches all three alike. The load average before and after goes into the
# report.
# Usage: MRV_VERSION=V run.sh MORUVEX2 EMPTY_WINDOW FAIR_FLOOR [REPORT.md]
#   ROUNDS=N runs of each (15); STARTUP_ONLY=1 leaves out the results window;
#   CALLGRIND=1 adds the instructions each program runs from its start to its
#   window closed after the first paint (valgrind's callgrind), a figure the
#   machine's load does not move
#   (the bench_startup target passes the version of project()).
set -euo pipefail
program=$(realpath "$1")
floor=$(realpath "$2")
fair=$(realpath "$3")
report=${4:-}
rounds=${ROUNDS:-15}
startup_only=${STARTUP_ONLY:-0}
callgrind=${CALLGRIND:-0}
caption="衛星FO-29 ＣＷテレメトリ解析 Ver${MRV_VERSION:?MRV_VERSION must name the version of moruvex2}"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 50 frames: the help window's three sample lines, over and over.
"$here/../fifty_frames.sh" > "$work/frames50.txt"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  probe=$1; program=$2; floor=$3; fair=$4; work=$5; rounds=$6; startup_only=$7; caption=$8; callgrind=$9
  unset QT_QPA_PLATFORM
  # One run of each first, so that all start from warm file caches.
  "$probe" startup "empty window" "$floor" >/dev/null
  "$probe" startup "fair floor" "$fair" >/dev/null
  "$probe" startup "$caption" "$program" >/dev/null
  for _ in $(seq "$rounds"); do
    echo "floor $("$probe" startup "empty window" "$floor")"
    echo "fair $("$probe" startup "fair floor" "$fair")"
    echo "moruvex2 $("$probe" startup "$caption" "$program")"
  done
  if [ "$callgrind" = 1 ]; then
    for who in floor:"empty window":"$floor" fair:"fair floor":"$fair" moruvex2:"$caption":"$program"; do
      IFS=: read -r name window binary <<<"$who"
      "$probe" startup "$window" valgrind --tool=callgrind --callgrind-out-file="$work/$name.cg" "$binary" >/dev/null
      echo "instructions $name $(awk "/^summary:/ {print \$2}" "$work/$name.cg")"
    done
  fi
  if [ "$startup_only" != 1 ]; then
    echo "results $("$probe" results "$program" "$work/frames50.txt" "$rounds")"
  fi
' bench "$here/probe.py" "$program" "$floor" "$fair" "$work" "$rounds" "$startup_only" "$caption" "$callgrind" \
  > "$work/raw.txt"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$work/raw.txt" "$report" "$load_before" "$load_after" "$(nproc)" <<'PY'
import statistics
import sys

raw, report, load_before, load_after, cores = sys.argv[1:6]
runs = {"floor": [], "fair": [], "moruvex2": []}
results = []
instructions = {}
for line in open(raw):
    who, rest = line.split(" ", 1)
    if who == "instructions":
        name, count = rest.split()
        instructions[name] = int(count)
        continue
    values = dict(pair.split("=") for pair in rest.split())
    if who == "results":
        results = [float(t) for t in values["results_ms"].split(",")]
    else:
        runs[who].append((float(values["startup_ms"]), int(values["peak_kib"]), float(values["mapped_ms"])))


def figure(who, index):
    return statistics.median(run[index] for run in runs[who])


def row(name, index, unit, scale, fair_target="", floor_target=""):
    prog, fair, floor = (figure(who, index) / scale for who in ("moruvex2", "fair", "floor"))
    return (f"| {name} | {prog:.1f} {unit} | {fair:.1f} {unit} | {prog / fair:.2f} | {fair_target} "
            f"| {floor:.1f} {unit} | {prog / floor:.2f} | {floor_target} |")


lines = [
    "# Desktop program: start-up, memory, results window",
    "",
    f"Measured by `bench/startup/run.sh` under Xvfb (1280 × 1024 × 24), {len(runs['floor'])} runs of each",
    f"program taking turns, medians. Load average (1, 5, 15 min) on {cores} cores: {load_before} before,",
    f"{load_after} after.",
    "The fair floor (`bench/startup/fair_floor.cpp`) is one window of the main window's size showing one line",
    "of Japanese text in moruvex2's face; the empty window (`bench/startup/empty_window.cpp`) shows nothing.",
    "Start-up: process start to the main window's first paint on the display (its first pixel no longer the",
    "bare screen's black); \"mapped\" is the moment the window became viewable, before any paint.",
    "Peak memory: VmHWM 0.5 s after the first paint.",
    "",
    "| figure | moruvex2 | fair floor | ratio | target | empty window | ratio | target |",
    "|---|---|---|---|---|---|---|---|",
    row("start-up (first paint)", 0, "ms", 1, "≤ 1.15", "≤ 1.3"),
    row("start-up (mapped)", 2, "ms", 1),
    row("peak memory", 1, "MiB", 1024, "≤ 1.25", "≤ 1.5"),
]
if len(instructions) == 3:
    prog, fair, floor = (instructions[who] / 1e6 for who in ("moruvex2", "fair", "floor"))
    lines.append(f"| instructions to the window closed after its first paint (callgrind) | {prog:.1f} M | {fair:.1f} M "
                 f"| {prog / fair:.2f} | | {floor:.1f} M | {prog / floor:.2f} | |")
if results:
    lines += [
        "",
        "Results: the chooser's \"ＯＫ\" on a 50-frame file (the moment Enter is sent to the X server)",
        "to the results window's first paint; the first round is the first decode of the process.",
        "",
        "| figure | moruvex2 | target |",
        "|---|---|---|",
        f"| \"ＯＫ\" to results window, first round | {results[0]:.1f} ms | ≤ 100 ms |",
        f"| \"ＯＫ\" to results window, median of {len(results)} rounds | {statistics.median(results):.1f} ms | ≤ 100 ms |",
        f"| \"ＯＫ\" to results window, slowest round | {max(results):.1f} ms | ≤ 100 ms |",
    ]
text = "\n".join(lines) + "\n"
print(text, end="")
if report:
    with open(report, "w") as out:
        out.write(text)
PY
