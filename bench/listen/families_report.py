#!/usr/bin/env python3
"""The figures of bench/listen/families.sh.

usage: families_report.py merge COUNTS.tsv SET ROWS.tsv
           adds the rows of one run (one a recording and decoder, as
           bench_families prints them) to COUNTS.tsv, summed a point; points
           of the same set, family, SNR and decoder are replaced, the others kept
       families_report.py report COUNTS.tsv META OUT.md PLOT.dat [BASELINE.tsv]
           the Markdown tables with the targets, and the data of the plot;
           with BASELINE.tsv (counts of an earlier decoder) its held-out wrong
           groups stand beside today's
"""
import math
import os
import sys
from collections import OrderedDict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report import percent  # noqa: E402  (the same rounding as the speed tables)

ROW_FIELDS = ["family", "snr", "seed", "decoder", "sent", "sent_complete", "heard", "found", "false", "groups",
              "hidden", "wrong", "confident", "undecided", "seconds", "audio_seconds"]
COUNT_FIELDS = ROW_FIELDS[4:]
KEY_FIELDS = ["set", "family", "snr", "decoder"]
HEADER = KEY_FIELDS + ["recordings"] + COUNT_FIELDS
SETS = ["tuning", "heldout"]
SET_TITLES = {"tuning": "tuning (seeds 1000-)", "heldout": "held-out (seeds 9000-)"}

# The targets, all on the held-out set.
PLAIN_WRONG_AT_MOST = {0: 0.0, -6: 0.0, -10: 0.01, -12: 0.03}
IDEAL_MARGIN_DB = 1
IDEAL_MARGIN_SNRS = range(-14, -5, 2)
IMPAIRED_SNR = -6
IMPAIRED_WRONG_AT_MOST = 0.01
CONFIDENT_AT_MOST = 0.001
HOUR_SPEED_AT_LEAST = 1000  # times real time
LONG_MEMORY_KIB_AT_MOST = 64 * 1024


def number(text):
    value = float(text)
    return int(value) if value.is_integer() else value


def read_counts(path):
    points = OrderedDict()
    if not os.path.exists(path):
        return points
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "set":
                continue
            row = dict(zip(HEADER, fields))
            key = (row["set"], row["family"], int(float(row["snr"])), row["decoder"])
            points[key] = {k: number(row[k]) for k in ["recordings"] + COUNT_FIELDS}
    return points


def write_counts(path, points):
    with open(path, "w") as f:
        f.write("# written by bench/listen/families.sh: counts summed over the recordings of a point\n")
        f.write("\t".join(HEADER) + "\n")
        for (set_name, family, snr, decoder), p in sorted(points.items(), key=sort_key):
            values = [set_name, family, str(snr), decoder, str(p["recordings"])]
            values += [f"{p[k]:.3f}" if isinstance(p[k], float) else str(p[k]) for k in COUNT_FIELDS]
            f.write("\t".join(values) + "\n")


def sort_key(item):
    (set_name, family, snr, decoder), _ = item
    return (SETS.index(set_name) if set_name in SETS else 9, family, -snr, decoder)


def merge(counts_path, set_name, rows_path):
    points = read_counts(counts_path)
    fresh = OrderedDict()
    with open(rows_path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != len(ROW_FIELDS):
                continue
            row = dict(zip(ROW_FIELDS, fields))
            key = (set_name, row["family"], int(float(row["snr"])), row["decoder"])
            p = fresh.setdefault(key, dict({k: 0 for k in COUNT_FIELDS}, recordings=0))
            p["recordings"] += 1
            for k in COUNT_FIELDS:
                p[k] += number(row[k])
    points.update(fresh)
    write_counts(counts_path, points)


def read_meta(path):
    meta = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("\t")
                meta[key] = value
    return meta


def rate(p, field="wrong"):
    return p[field] / p["groups"] if p and p["groups"] else float("nan")


def limit_text(limit):
    return f"wrong groups ≤ {percent(limit)} %" if limit else "no wrong group"


def verdict(ok):
    return "met" if ok else "**missed**"


def ideal_one_db_lower(points, snr):
    """The ideal decoder's held-out wrong-group rate 1 dB below snr, from the
    measured points 2 dB apart (log-linear between them)."""
    at = points.get(("heldout", "plain", snr, "ideal"))
    below = points.get(("heldout", "plain", snr - 2, "ideal"))
    if not at or not below:
        return float("nan")
    hi, lo = rate(at), rate(below)
    if hi > 0 and lo > 0:
        return math.sqrt(hi * lo)
    return (hi + lo) / 2


def row_targets(points, family, snr):
    """The targets that apply to a held-out point, each with its verdict."""
    p = points.get(("heldout", family, snr, "moruvex2"))
    if not p:
        return []
    out = []
    if family.startswith("none-"):
        out.append(f"no false frame: {verdict(p['false'] == 0)}")
        return out
    if family == "plain" and snr in PLAIN_WRONG_AT_MOST:
        limit = PLAIN_WRONG_AT_MOST[snr]
        out.append(f"{limit_text(limit)}: {verdict(rate(p) <= limit)}")
    if family == "plain" and snr in IDEAL_MARGIN_SNRS:
        ideal = ideal_one_db_lower(points, snr)
        if not math.isnan(ideal):
            out.append(f"≤ ideal at {snr - IDEAL_MARGIN_DB} dB ({percent(ideal)} %): {verdict(rate(p) <= ideal)}")
    if family != "plain" and snr == IMPAIRED_SNR:
        ok = rate(p) <= IMPAIRED_WRONG_AT_MOST and p["found"] >= p["sent"]
        out.append(f"wrong ≤ 1 %, every frame: {verdict(ok)}")
    out.append(f"confident ≤ 0.1 %: {verdict(rate(p, 'confident') <= CONFIDENT_AT_MOST)}")
    if p["false"]:
        out.append(f"no false frame: {verdict(False)}")
    return out


def families_in(points):
    seen = OrderedDict()
    for (_, family, _, _) in points:
        seen[family] = True
    names = list(seen)
    order = ["plain"] + sorted(n for n in names if n != "plain" and not n.startswith("none-")) + \
        sorted(n for n in names if n.startswith("none-"))
    return [n for n in order if n in seen]


def cell(points, set_name, family, snr, decoder, what):
    p = points.get((set_name, family, snr, decoder))
    if not p:
        return "–"
    if what == "found":
        whole = f" ({p['sent_complete']} whole)" if p["sent_complete"] != p["sent"] else ""
        return f"{p['found']}/{p['sent']}{whole}"
    if what == "false":
        return str(p["false"])
    if what == "speed":
        return f"{p['audio_seconds'] / p['seconds']:.0f}" if p["seconds"] > 0 else "–"
    return percent(rate(p, what))


def family_tables(points, baseline):
    rows = []
    with_baseline = bool(baseline)
    for family in families_in(points):
        snrs = sorted({snr for (_, f, snr, _) in points if f == family}, reverse=True)
        rows += [f"### {family}", ""]
        head = ["SNR"]
        for what in ("frames found", "wrong %", "confidently wrong %", "undecided %", "false frames", "× real time"):
            head += [f"{what} T", f"{what} H"]
        if with_baseline:
            head += ["wrong % H before"]
        head += ["ideal wrong % H", "multimon-ng wrong % H", "targets (H)"]
        rows.append("| " + " | ".join(head) + " |")
        rows.append("|" + "---:|" * (len(head) - 1) + "---|")
        for snr in snrs:
            cells = [f"{snr:+d}"]
            for what in ("found", "wrong", "confident", "undecided", "false", "speed"):
                cells += [cell(points, s, family, snr, "moruvex2", what) for s in SETS]
            if with_baseline:
                cells.append(cell(baseline, "heldout", family, snr, "moruvex2", "wrong"))
            cells.append(cell(points, "heldout", family, snr, "ideal", "wrong"))
            cells.append(cell(points, "heldout", family, snr, "multimon-ng", "wrong"))
            cells.append("; ".join(row_targets(points, family, snr)))
            rows.append("| " + " | ".join(cells) + " |")
        rows.append("")
    return rows


def summary_targets(points, meta):
    rows = ["| target (held-out) | measured | |", "|---|---|---|"]
    held = {k: p for k, p in points.items() if k[0] == "heldout" and k[3] == "moruvex2"}
    if held:
        for snr, limit in PLAIN_WRONG_AT_MOST.items():
            p = held.get(("heldout", "plain", snr, "moruvex2"))
            if p:
                rows.append(f"| plain: {limit_text(limit)} at {snr} dB | "
                            f"{percent(rate(p))} % ({p['wrong']}/{p['groups']}) | {verdict(rate(p) <= limit)} |")
        behind = []
        measured = False
        for snr in IDEAL_MARGIN_SNRS:
            p = held.get(("heldout", "plain", snr, "moruvex2"))
            ideal = ideal_one_db_lower(points, snr)
            if p and not math.isnan(ideal):
                measured = True
                if rate(p) > ideal:
                    behind.append(f"{snr} dB: {percent(rate(p))} % against {percent(ideal)} %")
        if measured:
            rows.append(f"| plain: within 1 dB of the ideal decoder from -14 to -6 dB | "
                        f"{'; '.join(behind) if behind else 'everywhere'} | {verdict(not behind)} |")
        missed = []
        impaired = 0
        for (_, family, snr, _), p in held.items():
            if family == "plain" or family.startswith("none-") or snr != IMPAIRED_SNR:
                continue
            impaired += 1
            if rate(p) > IMPAIRED_WRONG_AT_MOST or p["found"] < p["sent"]:
                missed.append(f"{family} {percent(rate(p))} %, {p['found']}/{p['sent']} frames")
        if impaired:
            rows.append(f"| each impairment at -6 dB: wrong groups ≤ 1 %, every frame found | "
                        f"{'; '.join(missed) + ' missed' if missed else f'all {impaired} families'} "
                        f"| {verdict(not missed)} |")
        worst = max(((rate(p, "confident"), k) for k, p in held.items() if p["groups"]), default=None)
        over = [f"{k[1]} {k[2]:+d} dB {percent(r)} %" for k, p in held.items() if p["groups"]
                for r in [rate(p, "confident")] if r > CONFIDENT_AT_MOST]
        if worst:
            rows.append(f"| confidently wrong groups ≤ 0.1 % of all groups, every case and SNR | "
                        f"{len(over)} of {sum(1 for p in held.values() if p['groups'])} points over"
                        f"{': ' + '; '.join(over) if over else ''} | {verdict(not over)} |")
        false_frames = [(k, p["false"]) for k, p in held.items() if p["false"]]
        none_points = [k for k in held if k[1].startswith("none-")]
        rows.append(f"| no false frames: noise, carriers, hum, other Morse text (and anywhere else) | "
                    f"{sum(f for _, f in false_frames)} false frames"
                    f"{' (' + '; '.join(f'{k[1]} {k[2]:+d} dB: {f}' for k, f in false_frames) + ')' if false_frames else ''}"
                    f", {len(none_points)} points without a beacon | {verdict(not false_frames)} |")
    rows += speed_targets(meta)
    return rows


def speed_targets(meta):
    rows = []
    for kind, what in (("beacon", "frames back to back"), ("noise", "noise")):
        value = meta.get(f"hour_{kind}")
        if not value:
            continue
        elapsed, rss, status, frames = value.split()
        elapsed = float(elapsed)
        speed = 3600 / elapsed if elapsed > 0 else float("inf")
        rows.append(f"| an hour of 48 kHz, {what}: ≥ 1000 × real time on one core | {elapsed:.2f} s, "
                    f"{speed:.0f} × real time, {int(rss) / 1024:.1f} MiB, {frames} frames, exit {status} "
                    f"| {verdict(speed >= HOUR_SPEED_AT_LEAST and status in ('0', '1'))} |")
    limit = meta.get("long_timeout", "?")
    for kind in ("silence", "noise", "beacon"):
        value = meta.get(f"long_{kind}")
        if not value:
            continue
        elapsed, rss, status, frames = value.split()
        stopped = status == "124"
        how = f"stopped after {limit} s" if stopped else f"{float(elapsed):.1f} s, exit {status}"
        ok = not stopped and status in ("0", "1") and int(rss) <= LONG_MEMORY_KIB_AT_MOST
        rows.append(f"| 12 hours of {kind} at 48 kHz: ≤ 64 MiB | {int(rss) / 1024:.1f} MiB peak, {how}, "
                    f"{frames} frames | {verdict(ok)} |")
    return rows


ZERO_MARKS = [4e-5, 2.8e-5, 2e-5, 1.4e-5]
PLOT_SERIES = [("tuning", "moruvex2"), ("heldout", "moruvex2"), ("heldout", "ideal"), ("heldout", "multimon-ng")]


def plot_data(points, path):
    snrs = sorted({snr for (_, f, snr, _) in points if f == "plain"}, reverse=True)
    with open(path, "w") as f:
        f.write("# plain: snr, wrong-group rate of moruvex2 tuning, moruvex2 held-out, ideal held-out, "
                "multimon-ng held-out (NaN when zero or not run), then their zero marks\n")
        for snr in snrs:
            rates = [rate(points.get((s, "plain", snr, d))) for s, d in PLOT_SERIES]
            values = ["NaN" if math.isnan(r) or r == 0 else f"{r:.6g}" for r in rates]
            zeros = [f"{m:g}" if r == 0 else "NaN" for m, r in zip(ZERO_MARKS, rates)]
            f.write(f"{snr} " + " ".join(values + zeros) + "\n")


def left_out(count):
    return "" if count in ("", "0") else f"; **{count} recordings left out** (they could not be rendered or scored)"


def report(counts_path, meta_path, out_path, plot_path, baseline_path=None):
    points = read_counts(counts_path)
    baseline = read_counts(baseline_path) if baseline_path else {}
    meta = read_meta(meta_path)
    lines = ["<!-- written by bench/listen/families.sh; docs/listening.md tells what it measures -->", "",
             "# Listening on the independent generator's families", "",
             "Recordings rendered by `audio/passgen` (8 frames each, frames back to back unless the family "
             "pauses them), heard by `moruvex2-cli listen` told nothing. Tuning set: seeds 1000-1999; held-out "
             "set: seeds 9000-9999, only run to report. Rates are of the groups sent (23 a frame); a frame "
             "written where none was sent counts 23 wrong and 23 confidently wrong groups.", ""]
    for s in SETS:
        if f"{s}_run" in meta:
            lines.append(f"- {SET_TITLES[s]}: decoder at {meta.get(s + '_commit', '?')}, generator at "
                         f"{meta.get(s + '_generator', '?')}, {meta[s + '_run']}"
                         f"{left_out(meta.get(s + '_left_out', '0'))}.")
    if "speed_commit" in meta:
        lines.append(f"- speed: decoder at {meta['speed_commit']}, generator at {meta.get('speed_generator', '?')}, "
                     f"load before {meta.get('speed_load_before', '?')}; the beacon is held-out seed 9000 of plain "
                     f"at 0 dB (40 frames) repeated.")
    if baseline:
        lines.append("- \"wrong % H before\": the held-out figures of the decoder before the rework "
                     "(docs/listening-families-baseline.tsv).")
    lines += ["", "## Targets", ""] + summary_targets(points, meta)
    lines += ["", "## Per family and SNR", "",
              "T: tuning set, H: held-out set. Frames found: heard frames matched by content to a sent one, "
              "of the frames sent (whole or in part; how many of them whole in the recording when not all). "
              "× real time: the recordings' length over the time "
              "`moruvex2-cli listen` took on them, each on one of JOBS cores of a shared machine.", ""]
    lines += family_tables(points, baseline)
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    plot_data(points, plot_path)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "merge":
        merge(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) in (6, 7) and sys.argv[1] == "report":
        baseline = sys.argv[6] if len(sys.argv) == 7 and os.path.exists(sys.argv[6]) else None
        report(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], baseline)
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
