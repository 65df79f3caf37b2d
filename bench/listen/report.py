#!/usr/bin/env python3
"""Turns the figures of bench/listen/run.sh into the Markdown table of token
error rates, the targets with whether each is met, and the data of the plot.

usage: report.py TER.tsv META OUT.md PLOT.dat [DOC.md]

With DOC.md the text between its two marker lines is replaced by OUT.md's.
"""
import math
import os
import sys
from collections import defaultdict

DECODERS = ["moruvex2", "ideal", "ideal-per-slot", "multimon-ng"]
TITLES = {"moruvex2": "moruvex2", "ideal": "ideal (per element)", "ideal-per-slot": "ideal (per slot)",
          "multimon-ng": "multimon-ng"}
SPEEDS = [12, 20, 30]
TARGET_AT = {-6: 0.001, -10: 0.01}   # token error rate at most this at that SNR
IDEAL_MARGIN_DB = 2                   # never further behind the ideal decoder
MARGIN_RANGE = range(-16, -5, 2)      # SNRs where the margin counts
HOUR_SECONDS_MAX = 3.6                # one hour of 48 kHz audio
MEMORY_KIB_MAX = 64 * 1024


def read_points(path):
    points = {}
    if not os.path.exists(path):
        return points
    with open(path) as f:
        for line in f:
            wpm, snr, decoder, sent, reported, groups, errors, shifted = line.rstrip("\n").split("\t")
            points[(int(float(wpm)), int(float(snr)), decoder)] = dict(
                sent=int(sent), reported=int(reported), groups=int(groups), errors=int(errors),
                shifted=int(shifted))
    return points


def read_meta(path):
    meta = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("\t")
            meta[key] = value
    return meta


def upper95(errors, groups):
    """Upper end of the 95 % Wilson interval of an error rate."""
    if groups == 0:
        return 1.0
    z = 1.96
    p = errors / groups
    centre = p + z * z / (2 * groups)
    spread = z * math.sqrt(p * (1 - p) / groups + z * z / (4 * groups * groups))
    return min(1.0, (centre + spread) / (1 + z * z / groups))


def ter(point):
    return point["errors"] / point["groups"] if point and point["groups"] else float("nan")


def percent(value):
    if math.isnan(value):
        return "–"
    if value == 0:
        return "0"
    if value < 0.001:
        return f"{100 * value:.3f}"
    if value < 0.1:
        return f"{100 * value:.2f}"
    return f"{100 * value:.1f}"


def table(points, snrs):
    rows = ["### Token error rate", ""]
    for w in SPEEDS:
        rows += [f"**{w} WPM**", "", "| SNR (dB) |" + "".join(f" {TITLES[d]} |" for d in DECODERS),
                 "|---:|" + "---:|" * len(DECODERS)]
        for snr in snrs:
            cells = [percent(ter(points.get((w, snr, d)))) for d in DECODERS]
            rows.append(f"| {snr:+d} | " + " | ".join(cells) + " |")
        rows.append("")
    counts = sorted({p["groups"] for p in points.values()})
    rows.append("Token error rate in %; " + " or ".join(str(g) for g in counts) +
                " groups a point (the larger number from -4 to -10 dB).")
    return rows


def verdict(ok):
    return "met" if ok else "**missed**"


def accuracy_targets(points):
    rows = []
    for snr, limit in TARGET_AT.items():
        for w in SPEEDS:
            p = points.get((w, snr, "moruvex2"))
            if not p:
                continue
            rate = ter(p)
            rows.append(f"| TER ≤ {100 * limit:g} % at {snr} dB, {w} WPM | {percent(rate)} % "
                        f"({p['errors']}/{p['groups']}, 95 % ≤ {percent(upper95(p['errors'], p['groups']))} %) "
                        f"| {verdict(rate <= limit)} |")
    for ideal_name in ("ideal", "ideal-per-slot"):
        for w in SPEEDS:
            behind = []
            for snr in MARGIN_RANGE:
                mine = points.get((w, snr, "moruvex2"))
                ideal = points.get((w, snr - IDEAL_MARGIN_DB, ideal_name))
                if mine and ideal and ter(mine) > ter(ideal):
                    behind.append(f"{snr} dB: {percent(ter(mine))} % against {percent(ter(ideal))} %")
            rows.append(f"| within {IDEAL_MARGIN_DB} dB of the {TITLES[ideal_name]} decoder from -16 to -6 dB, "
                        f"{w} WPM | {'; '.join(behind) if behind else 'everywhere'} | {verdict(not behind)} |")
    return rows


def other_targets(meta):
    rows = []
    if "noise_moruvex2" in meta:
        rows.append(f"| no frame from 10 minutes of pure noise | moruvex2 {meta['noise_moruvex2']}, "
                    f"multimon-ng {meta.get('noise_multimon-ng', '–')} | {verdict(meta['noise_moruvex2'] == '0')} |")
    if "speed_moruvex2" in meta:
        audio = float(meta["speed_audio_seconds"])
        t, rss = (float(v) for v in meta["speed_moruvex2"].split())
        mt, _ = (float(v) for v in meta["speed_multimon"].split())
        scaled = t * 3600 / audio
        rows.append(f"| one hour of 48 kHz mono in ≤ {HOUR_SECONDS_MAX} s on one core | {t:.2f} s for "
                    f"{audio / 60:.1f} min ({audio / t:.0f} × real time, {scaled:.2f} s an hour); "
                    f"multimon-ng {mt:.2f} s on the same audio at 22050 Hz ({audio / mt:.0f} × real time), "
                    f"moruvex2 takes {t / mt:.2f} × its time | {verdict(scaled <= HOUR_SECONDS_MAX)} |")
    if "memory_two_hours" in meta:
        t, rss = (float(v) for v in meta["memory_two_hours"].split())
        rows.append(f"| peak memory ≤ 64 MiB for a two-hour file | {rss / 1024:.1f} MiB (in {t:.2f} s) "
                    f"| {verdict(rss <= MEMORY_KIB_MAX)} |")
    return rows


# Where the plot marks a point without an error, a row for each decoder.
ZERO_MARKS = {"moruvex2": 4e-5, "ideal": 2.8e-5, "ideal-per-slot": 2e-5, "multimon-ng": 1.4e-5}


def plot_data(points, snrs, path):
    """Per speed one block: snr, the rate of each decoder (NaN when zero or not
    measured), then for each decoder its ZERO_MARKS row where its point had no error."""
    with open(path, "w") as f:
        for w in SPEEDS:
            f.write(f"# {w} WPM: snr, " + " ".join(DECODERS) + ", then their zero marks\n")
            for snr in snrs:
                rates = [ter(points.get((w, snr, d))) for d in DECODERS]
                values = ["NaN" if math.isnan(r) or r == 0 else f"{r:.6g}" for r in rates]
                zeros = [f"{ZERO_MARKS[d]:g}" if r == 0 else "NaN" for d, r in zip(DECODERS, rates)]
                f.write(f"{snr} " + " ".join(values + zeros) + "\n")
            f.write("\n\n")


BEGIN_MARK = "<!-- figures of bench/listen/run.sh: begin -->"
END_MARK = "<!-- figures of bench/listen/run.sh: end -->"


def splice(doc_path, text):
    if not os.path.exists(doc_path):
        print(f"report.py: no {doc_path}, figures only in the files beside it", file=sys.stderr)
        return
    with open(doc_path) as f:
        doc = f.read()
    begin, end = doc.find(BEGIN_MARK), doc.find(END_MARK)
    if begin < 0 or end < begin:
        print(f"report.py: {doc_path} has no figure markers, left as it is", file=sys.stderr)
        return
    with open(doc_path, "w") as f:
        f.write(doc[:begin + len(BEGIN_MARK)] + "\n" + text + doc[end:])


def main():
    ter_path, meta_path, out_path, plot_path = sys.argv[1:5]
    points = read_points(ter_path)
    meta = read_meta(meta_path)
    snrs = sorted({snr for _, snr, _ in points}, reverse=True)
    lines = table(points, snrs)
    lines += ["", "### Targets", "", "| target | measured | |", "|---|---|---|"]
    lines += accuracy_targets(points) + other_targets(meta)
    lines += ["", f"Decoder at commit {meta.get('commit', '?')}; {meta.get('machine', '')}; "
                  f"load after the accuracy run {meta.get('load_after_accuracy', '?')}, "
                  f"before the speed run {meta.get('load_before_speed', '?')}; "
                  f"the accuracy run took {meta.get('accuracy_seconds', '?')} s."]
    if "speed_moruvex2_summary" in meta:
        lines.append(f"Summary of the hour: {meta['speed_moruvex2_summary']}.")
    text = "\n".join(lines) + "\n"
    with open(out_path, "w") as f:
        f.write("<!-- written by bench/listen/run.sh -->\n\n" + text)
    plot_data(points, snrs, plot_path)
    if len(sys.argv) > 5:
        splice(sys.argv[5], text)


if __name__ == "__main__":
    main()
