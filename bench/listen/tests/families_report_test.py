#!/usr/bin/env python3
"""The verdicts of the families report against the targets, on a few points made up for it."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import families_report  # noqa: E402


def point(sent=8, found=8, wrong=0, confident=0, false=0):
    return dict(recordings=1, sent=sent, sent_complete=sent, heard=found + false, found=found, false=false,
                groups=23 * sent, hidden=0, wrong=wrong, confident=confident, undecided=0, seconds=1.0,
                audio_seconds=300.0)


class ReportTest(unittest.TestCase):
    def render(self, points, meta=""):
        with tempfile.TemporaryDirectory() as d:
            counts, meta_path = os.path.join(d, "c.tsv"), os.path.join(d, "m")
            families_report.write_counts(counts, points)
            with open(meta_path, "w") as f:
                f.write(meta)
            out = os.path.join(d, "o.md")
            families_report.report(counts, meta_path, out, os.path.join(d, "p.dat"))
            with open(out) as f:
                return f.read()

    def line(self, text, start):
        return next(l for l in text.splitlines() if l.startswith(start))

    def test_each_target_is_judged_on_the_held_out_set(self):
        points = {
            ("heldout", "plain", -6, "moruvex2"): point(),
            ("heldout", "plain", -10, "moruvex2"): point(wrong=4),     # 2.2 %: over 1 %
            ("tuning", "plain", -10, "moruvex2"): point(),             # the tuning set does not count
            ("heldout", "keying", -6, "moruvex2"): point(found=7, wrong=23),
            ("heldout", "hum", -6, "moruvex2"): point(wrong=1, confident=1),  # 0.54 %
            ("heldout", "none-morse", 0, "moruvex2"): point(sent=0, found=0, false=1, wrong=23, confident=23),
        }
        text = self.render(points)
        self.assertIn("met", self.line(text, "| plain: no wrong group at -6 dB"))
        self.assertIn("**missed**", self.line(text, "| plain: wrong groups ≤ 1.00 % at -10 dB"))
        impaired = self.line(text, "| each impairment at -6 dB")
        self.assertIn("keying", impaired)
        self.assertNotIn("hum", impaired)
        self.assertIn("**missed**", impaired)
        confident = self.line(text, "| confidently wrong groups")
        self.assertIn("hum -6 dB", confident)
        self.assertNotIn("plain", confident)
        self.assertIn("none-morse +0 dB: 1", self.line(text, "| no false frames"))

    def test_the_ideal_margin_is_one_db(self):
        # The ideal decoder makes 1 % at -8 dB and 4 % at -10: 2 % a dB lower than -8.
        points = {
            ("heldout", "plain", -8, "ideal"): point(wrong=2),
            ("heldout", "plain", -10, "ideal"): point(wrong=7),
            ("heldout", "plain", -8, "moruvex2"): point(wrong=3),   # 1.6 %: within
        }
        self.assertIn("everywhere", self.line(self.render(points), "| plain: within 1 dB"))
        points[("heldout", "plain", -8, "moruvex2")] = point(wrong=5)  # 2.7 %: behind
        self.assertIn("**missed**", self.line(self.render(points), "| plain: within 1 dB"))

    def test_speed_and_memory(self):
        meta = ("hour_beacon\t3.2 30000 0 80\nhour_noise\t4.0 30000 1 0\nlong_silence\t120.3 190000 124 0\n"
                "long_noise\t40.0 50000 1 0\nlong_timeout\t120\n")
        text = self.render({}, meta)
        self.assertIn("met", self.line(text, "| an hour of 48 kHz, frames back to back"))
        self.assertIn("**missed**", self.line(text, "| an hour of 48 kHz, noise"))
        self.assertIn("stopped after 120 s", self.line(text, "| 12 hours of silence"))
        self.assertIn("**missed**", self.line(text, "| 12 hours of silence"))
        self.assertIn("met", self.line(text, "| 12 hours of noise"))


if __name__ == "__main__":
    unittest.main()
