#!/usr/bin/env bash
# Whole-process benchmarks of moruvex2 under Xvfb, against the floor of an
# empty Qt Widgets program showing one window:
#   - start-up time: process start to the main window being viewable;
#   - peak memory (VmHWM) once the window has settled;
#   - time from the chooser's "ＯＫ" on a 50-frame file to the results window.
# Usage: MRV_VERSION=V run.sh MORUVEX2 EMPTY_WINDOW [REPORT.md]   (ROUNDS=N for more runs)
# (the bench_startup target passes the version of project()).
set -euo pipefail
program=$(realpath "$1")
floor=$(realpath "$2")
report=${3:-}
rounds=${ROUNDS:-15}
caption="衛星FO-29 ＣＷテレメトリ解析 Ver${MRV_VERSION:?MRV_VERSION must name the version of moruvex2}"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 50 frames: the help window's three sample lines, over and over.
lines=("HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF"
       "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F"
       "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F")
for i in $(seq 0 49); do printf '%s\r\n' "${lines[$((i % 3))]}"; done > "$work/frames50.txt"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  probe=$1; program=$2; floor=$3; work=$4; rounds=$5; caption=$6
  unset QT_QPA_PLATFORM
  # One run of each first, so that both start from warm file caches.
  "$probe" startup "empty window" "$floor" >/dev/null
  "$probe" startup "$caption" "$program" >/dev/null
  for _ in $(seq "$rounds"); do
    echo "floor $("$probe" startup "empty window" "$floor")"
    echo "label $("$probe" startup "empty window" "$floor" --label)"
    echo "moruvex2 $("$probe" startup "$caption" "$program")"
  done
  echo "results $("$probe" results "$program" "$work/frames50.txt" "$rounds")"
' bench "$here/probe.py" "$program" "$floor" "$work" "$rounds" "$caption" > "$work/raw.txt"

python3 - "$work/raw.txt" "$report" <<'PY'
import statistics
import sys

raw, report = sys.argv[1], sys.argv[2]
runs = {"floor": [], "label": [], "moruvex2": []}
results = []
for line in open(raw):
    who, rest = line.split(" ", 1)
    values = dict(pair.split("=") for pair in rest.split())
    if who == "results":
        results = [float(t) for t in values["results_ms"].split(",")]
    else:
        runs[who].append((float(values["startup_ms"]), int(values["peak_kib"]), float(values["mapped_ms"])))

def median(values):
    return statistics.median(values)

def figure(who, index):
    return median([run[index] for run in runs[who]])

floor_ms, prog_ms, label_ms = figure("floor", 0), figure("moruvex2", 0), figure("label", 0)
floor_kib, prog_kib, label_kib = figure("floor", 1), figure("moruvex2", 1), figure("label", 1)
floor_map, prog_map, label_map = figure("floor", 2), figure("moruvex2", 2), figure("label", 2)
lines = [
    "# Desktop program: start-up, memory, results window",
    "",
    f"Measured by `bench/startup/run.sh` under Xvfb (1280 × 1024 × 24), {len(runs['floor'])} runs each, medians.",
    "The floor is an empty Qt Widgets program showing one window (`bench/startup/empty_window.cpp`).",
    "Start-up: process start to the main window's first paint on the display (its first pixel no longer the",
    "bare screen's black); \"mapped\" is the moment the window became viewable, before any paint.",
    "Peak memory: VmHWM 0.5 s after the first paint.",
    "Results: the chooser's \"ＯＫ\" on a 50-frame file (the moment Enter is sent to the X server)",
    "to the results window's first paint; the first round is the first decode of the process.",
    "The label column is the floor program showing one line of Japanese text in IPAGothic (`--label`):",
    "the cost of a Japanese face alone, which the empty floor never pays.",
    "",
    "| figure | moruvex2 | floor | ratio | target | floor with a Japanese label | ratio |",
    "|---|---|---|---|---|---|---|",
    f"| start-up (first paint) | {prog_ms:.1f} ms | {floor_ms:.1f} ms | {prog_ms / floor_ms:.2f} | ≤ 1.3 "
    f"| {label_ms:.1f} ms | {prog_ms / label_ms:.2f} |",
    f"| start-up (mapped) | {prog_map:.1f} ms | {floor_map:.1f} ms | {prog_map / floor_map:.2f} | "
    f"| {label_map:.1f} ms | {prog_map / label_map:.2f} |",
    f"| peak memory | {prog_kib / 1024:.1f} MiB | {floor_kib / 1024:.1f} MiB | {prog_kib / floor_kib:.2f} | ≤ 1.5 "
    f"| {label_kib / 1024:.1f} MiB | {prog_kib / label_kib:.2f} |",
    f"| \"ＯＫ\" to results window, first round | {results[0]:.1f} ms | | | ≤ 100 ms |",
    f"| \"ＯＫ\" to results window, median of {len(results)} rounds | {median(results):.1f} ms | | | ≤ 100 ms |",
    f"| \"ＯＫ\" to results window, slowest round | {max(results):.1f} ms | | | ≤ 100 ms |",
    "",
]
text = "\n".join(lines)
print(text)
if report:
    with open(report, "w") as out:
        out.write(text)
PY
