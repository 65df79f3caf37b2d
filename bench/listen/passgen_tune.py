#!/usr/bin/env python3
"""The listening on passgen's recordings, per family and SNR: frames sent and
found, wrong and confidently wrong groups (a wrong hexadecimal value without
"?"), paired as bench/listen/tune_front pairs them.

  passgen_tune.py BUILD SNR FIRST_SEED COUNT [FAMILY ...]

BUILD holds cli/moruvex2-cli; PASSGEN (environment) names the generator,
BUILD/audio/passgen/passgen by default.

Tuning seeds only (1000-1999); the held-out seeds are for reports alone.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

GROUPS = 23
FAMILIES = ["plain", "paused", "carrier", "othermorse", "retune", "doppler", "hum", "humclip", "agc", "keying",
            "lead", "dropout", "twopass", "fast", "channels", "storage", "mixed", "none-noise", "none-carrier",
            "none-hum", "none-morse"]


def sent_frames(truth):
    lines = []
    with open(truth) as f:
        for line in f:
            if line.startswith("frame\t"):
                lines.append(line.rstrip("\n").split("\t")[-1].split()[2:])
    return lines


def heard_frames(text):
    frames = []
    for line in text.splitlines():
        tokens = line.split()
        if len(tokens) >= 2 and tokens[0] == "HI" and tokens[1] == "HI":
            frames.append(tokens[2:])
    return frames


def score(sent, got):
    n, m = len(sent), len(got)

    def pair(i, j):
        wrong = confident = 0
        for g in range(GROUPS):
            have = g < len(got[j])
            if have and got[j][g] == sent[i][g]:
                continue
            wrong += 1
            if have and "?" not in got[j][g]:
                confident += 1
        return wrong, confident

    inf = float("inf")
    cost = [[inf] * (m + 1) for _ in range(n + 1)]
    how = [[0] * (m + 1) for _ in range(n + 1)]
    cost[0][0] = 0
    for i in range(n + 1):
        for j in range(m + 1):
            if i == 0 and j == 0:
                continue
            if i > 0 and cost[i - 1][j] + GROUPS < cost[i][j]:
                cost[i][j], how[i][j] = cost[i - 1][j] + GROUPS, 1
            if j > 0 and cost[i][j - 1] + GROUPS < cost[i][j]:
                cost[i][j], how[i][j] = cost[i][j - 1] + GROUPS, 2
            if i > 0 and j > 0:
                w, _ = pair(i - 1, j - 1)
                if cost[i - 1][j - 1] + w < cost[i][j]:
                    cost[i][j], how[i][j] = cost[i - 1][j - 1] + w, 3
    confident = 0
    i, j = n, m
    while i > 0 or j > 0:
        if how[i][j] == 3:
            confident += pair(i - 1, j - 1)[1]
            i, j = i - 1, j - 1
        elif how[i][j] == 1:
            i -= 1
        else:
            confident += GROUPS  # a frame never sent: all of it invented
            j -= 1
    return cost[n][m], confident


def one(build, family, snr, seed, scratch):
    rec = os.path.join(scratch, f"{family}-{seed}.rec")
    truth = os.path.join(scratch, f"{family}-{seed}.tsv")
    passgen = os.environ.get("PASSGEN", os.path.join(build, "audio/passgen/passgen"))
    subprocess.run([passgen, "--family", family, "--snr", str(snr), "--seed",
                    str(seed), "--frames", "3", "-o", rec, "--truth", truth], check=True, capture_output=True)
    out = subprocess.run([os.path.join(build, "cli/moruvex2-cli"), "listen", rec], capture_output=True, text=True)
    sent = sent_frames(truth)
    got = heard_frames(out.stdout)
    wrong, confident = score(sent, got)
    os.remove(rec)
    os.remove(truth)
    return len(sent), len(got), wrong, confident


def main():
    build, snr, first, count = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    families = sys.argv[5:] or FAMILIES
    print("family\tsnr\trecordings\tsent\tfound\tgroups\twrong\tconfident")
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor(4) as pool:
        for family in families:
            runs = list(pool.map(lambda s: one(build, family, snr, s, scratch), range(first, first + count)))
            sent = sum(r[0] for r in runs)
            print(f"{family}\t{snr:g}\t{count}\t{sent}\t{sum(r[1] for r in runs)}\t{sent * GROUPS}\t"
                  f"{sum(r[2] for r in runs)}\t{sum(r[3] for r in runs)}", flush=True)


if __name__ == "__main__":
    main()
