#!/usr/bin/env python3
"""The tone tracks of the listening set against the truth of a recording of
the independent generator: per track, the stretches inside frames that lie
more than 20 and 40 Hz off the beacon's tone, and per frame the groups heard
beside the groups sent ("." for a right one) with the track's worst error
and the tone's fastest motion inside the frame. For finding where a family
fails: the track, the choice between tracks, or what comes after them.

  track_truth.py PASSGEN CLI FAMILY SNR SEED [DIR]

DIR (default a temporary folder) keeps the recording and its truth file.
Use tuning seeds only (1000-1999).
"""
import bisect
import os
import re
import subprocess
import sys
import tempfile


def read_truth(path):
    rate, tone, frames, elements = None, [], [], []
    for line in open(path):
        p = line.rstrip('\n').split('\t')
        if p[0] == 'rate':
            rate = float(p[1])
        elif p[0] == 'tone':
            tone.append((int(p[1]), float(p[2])))
        elif p[0] == 'frame':
            frames.append((int(p[2]), p[7]))
        elif p[0] == 'element':
            elements.append(int(p[3]))
    # A frame runs from its line's start to its last element before the next frame.
    starts = [f[0] for f in frames] + [1 << 62]
    spans = []
    for i, (begin, text) in enumerate(frames):
        ends = [e for e in elements if begin < e < starts[i + 1]]
        spans.append((begin / rate, (max(ends) if ends else begin) / rate, text))
    return rate, tone, spans


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    passgen, cli, family, snr, seed = sys.argv[1:6]
    folder = sys.argv[6] if len(sys.argv) > 6 else tempfile.mkdtemp(prefix='track-truth-')
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, f'{family}_{snr}_{seed}')
    if not os.path.exists(base + '.tsv'):
        subprocess.run([passgen, '--family', family, '--snr', snr, '--seed', seed, '-o', base + '.rec',
                        '--truth', base + '.tsv'], check=True, stdout=subprocess.DEVNULL)
    rate, tone, frames = read_truth(base + '.tsv')
    times = [t[0] / rate for t in tone]

    def truth_hz(t):
        i = bisect.bisect_left(times, t)
        return tone[i][1] if 0 < i < len(tone) else None

    env = dict(os.environ, MRV_LISTEN_DEBUG='1', MRV_LISTEN_TRACK='1')
    run = subprocess.run([cli, 'listen', base + '.rec'], env=env, capture_output=True, text=True)
    tracks = {}
    for line in run.stderr.splitlines():
        m = re.match(r'plan (\d+) ([\d.]+) ([\d.]+)$', line)
        if m:
            tracks.setdefault(int(m.group(1)), []).append((float(m.group(2)), float(m.group(3))))
    heard = [line.split()[2:] for line in run.stdout.splitlines() if line.startswith('HI HI')]
    print(f'{family} {snr} dB seed {seed}: {len(frames)} frames sent, {len(heard)} heard, {len(tracks)} tracks')
    for k, track in sorted(tracks.items()):
        errors = [abs(hz - truth_hz(t)) for t, hz in track
                  if truth_hz(t) is not None and any(a <= t <= b for a, b, _ in frames)]
        print(f'  track {k}: {len(errors)} stretches in frames, {sum(e > 20 for e in errors)} more than 20 Hz off, '
              f'{sum(e > 40 for e in errors)} more than 40 Hz')
    first = tracks.get(0, [])
    for i, (a, b, text) in enumerate(frames):
        sent = text.split()[2:]
        best = max(heard, key=lambda h: sum(x == y for x, y in zip(sent, h)), default=None)
        errors = [abs(hz - truth_hz(t)) for t, hz in first if a <= t <= b and truth_hz(t) is not None]
        inside = [k for k in range(len(tone) - 10) if a * rate <= tone[k][0] <= b * rate][::10]
        motion = [abs(tone[k + 10][1] - tone[k][1]) / ((tone[k + 10][0] - tone[k][0]) / rate) for k in inside]
        groups = ' '.join('.' if x == y else y for x, y in zip(sent, best)) if best else 'not heard'
        print(f'  frame {i} {a:6.1f}-{b:6.1f} s: track 0 off by {max(errors or [0]):5.1f} Hz at most, '
              f'tone moving {max(motion or [0]):6.1f} Hz/s at most | {groups}')


if __name__ == '__main__':
    main()
