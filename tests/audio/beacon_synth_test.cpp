// The beacon synthesiser that the listening tests and benchmarks stand on:
// its SNR, its timing and its truth must be what they claim.
#include "audio/synth/beacon_synth.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using mrv::synth::BeaconParams;
using mrv::synth::KeyDown;
using mrv::synth::RenderBeacon;
using mrv::synth::Truth;

// Mean power of the samples in [from, to).
double Power(const std::vector<float>& x, int64_t from, int64_t to) {
  // Summed in double, as the squares of many float samples would lose the small ones. The range
  // must not be empty, or the mean is 0/0.
  double sum = 0;
  for (int64_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return sum / static_cast<double>(to - from);
}

TEST(BeaconSynth, NoisePowerIn3kHzGivesTheAskedSnr) {
  for (double snr : {10.0, 0.0, -6.0}) {  // lower, the tone drowns in the estimate's own scatter
    BeaconParams p;
    p.snrDb = snr;
    p.sampleRate = 12000;
    Truth t;
    const std::vector<float> x = RenderBeacon(mrv::synth::RandomFrames(1, 3), p, &t);
    const double noise = Power(x, 0, t.frames[0].lineBegin);  // the lead: noise alone
    EXPECT_NEAR(noise, t.noiseSigma * t.noiseSigma, 0.03 * noise);
    double keyed = 0;
    int64_t count = 0;
    for (const KeyDown& k : t.keyDowns) {  // inside the edges: tone and noise
      // Power returns a mean, so it is weighted by its own sample count to let dahs count for more
      // than dits. The 100 samples cut at each end mean a key-down must last over 200.
      keyed += Power(x, k.begin + 100, k.end - 100) * static_cast<double>(k.end - k.begin - 200);
      count += k.end - k.begin - 200;
    }
    // Noise spreads evenly up to half the sample rate, 6000 Hz here, so 3 kHz holds half of it. At
    // 0 dB the tone has 0.5 of the noise power: key-down measures 1.5 noises, and (1.5 - 1) / 0.5
    // gives 0 dB.
    const double measured = 10 * std::log10((keyed / count - noise) / (noise * 3000 / (p.sampleRate / 2.0)));
    EXPECT_NEAR(measured, snr, 0.3) << snr;
  }
}

TEST(BeaconSynth, KeysParisTimingOnTheSlotGridOfTheTruth) {
  BeaconParams p;
  p.wpm = 25;
  p.sampleRate = 8000;
  Truth t;
  RenderBeacon({"hi hi 5e"}, p, &t);
  ASSERT_EQ(t.frames.size(), 1u);
  const mrv::synth::FrameTruth& f = t.frames[0];
  EXPECT_EQ(f.text, "HI HI 5E");
  // 384 samples, a whole number at this rate and speed.
  EXPECT_DOUBLE_EQ(t.ditSamples, 1.2 * 8000 / 25);
  // Every element a dit: elements 1 slot apart, characters 3, words 7.
  const int64_t starts[] = {0, 2, 4, 6, 10, 12, 20, 22, 24, 26, 30, 32, 40, 42, 44, 46, 48, 52};
  ASSERT_EQ(t.keyDowns.size(), std::size(starts));
  // The line need not start at slot 0, so the starts above count from the slot its first key-down
  // falls in.
  const int64_t first = std::llround(f.lineBegin / t.ditSamples);
  for (size_t i = 0; i < std::size(starts); ++i) {
    EXPECT_EQ(t.keyDowns[i].begin, t.SlotSample(first + starts[i])) << i;
    EXPECT_EQ(t.keyDowns[i].end, t.SlotSample(first + starts[i] + 1)) << i;
  }
  EXPECT_EQ(f.dataBeginSlot, first + 40);
  EXPECT_EQ(f.dataBegin, t.SlotSample(first + 40));
  // The "5" takes slots 40 to 48, the character gap 3 more and the "E" slot 52: 13 slots, with no
  // gap after the last element.
  EXPECT_EQ(f.dataSlots, 13);
  EXPECT_EQ(f.dataEnd, t.SlotSample(first + 53));
}

TEST(BeaconSynth, TruthDescribesTheRenderedToneAndFading) {
  BeaconParams p;
  p.wpm = 12;
  p.toneHz = 600;
  p.driftHzTotal = 500;
  p.driftHzPerSecMax = 5;
  p.fadeDb = 10;
  p.fadePeriodSec = 8;
  p.sampleRate = 24000;
  Truth t;
  const std::vector<float> x = RenderBeacon(mrv::synth::RandomFrames(2, 5), p, &t);
  int checked = 0;
  for (const KeyDown& k : t.keyDowns) {
    // A dit is 2400 samples here and a dah 7200, so the limit of 4800 parts them.
    if (k.end - k.begin < 2 * t.ditSamples) continue;  // dahs: long enough to count cycles
    const int64_t from = k.begin + 200, to = k.end - 200;
    int crossings = 0;
    double peak = 0, amplitude = 0;
    for (int64_t i = from; i < to; ++i) {
      // A sign change between neighbours is one crossing, two to a cycle. Starting 200 samples
      // inside the key-down keeps i - 1 within it.
      crossings += (x[i - 1] < 0) != (x[i] < 0);
      peak = std::max<double>(peak, std::abs(x[i]));
      // Fading moves the amplitude during a dah, so the largest true value is compared with the
      // largest sample over the same range.
      amplitude = std::max(amplitude, t.Amplitude(i));
    }
    const double hz = crossings / 2.0 * t.sampleRate / static_cast<double>(to - from);
    EXPECT_NEAR(hz, t.ToneHz((from + to) / 2), 4);
    EXPECT_NEAR(peak, amplitude, 0.01 * peak);
    ++checked;
  }
  // Without this the test would pass if the loop had skipped every key-down.
  EXPECT_GT(checked, 50);
  // The wander is not back at its starting value at the last sample, so its change from first to
  // last is added to the 500 Hz drift.
  EXPECT_NEAR(t.ToneHz(t.samples - 1) - t.ToneHz(0),
              500 + t.wanderHz * (std::sin(2 * M_PI * (t.samples - 1) / t.sampleRate / t.wanderPeriodSec +
                                           t.wanderPhase) - std::sin(t.wanderPhase)), 1e-6);
}

TEST(BeaconSynth, SameSeedSameAudioOtherSeedOtherNoise) {
  BeaconParams p;
  p.snrDb = -3;
  p.sampleRate = 8000;
  const std::vector<std::string> lines = mrv::synth::RandomFrames(1, 9);
  EXPECT_EQ(lines, mrv::synth::RandomFrames(1, 9));
  EXPECT_NE(lines, mrv::synth::RandomFrames(1, 10));
  const std::vector<float> a = RenderBeacon(lines, p), b = RenderBeacon(lines, p);
  EXPECT_EQ(a, b);
  // The lines stay the same, so only the seed can make the audio differ.
  p.seed = 2;
  EXPECT_NE(a, RenderBeacon(lines, p));
}

TEST(BeaconSynth, WritesEveryChannelThroughLibsndfile) {
  BeaconParams p;
  p.sampleRate = 8000;
  const std::vector<float> x = RenderBeacon({"HI HI 00"}, p);
  const std::string path = (std::filesystem::temp_directory_path() / "mrv_synth_test.flac").string();
  ASSERT_TRUE(mrv::synth::WriteAudioFile(path, x, 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2));
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, static_cast<sf_count_t>(x.size()));
  // Two channels interleaved: frame i lies at 2i and 2i + 1.
  std::vector<float> back(x.size() * 2);
  EXPECT_EQ(sf_readf_float(f, back.data(), info.frames), info.frames);
  sf_close(f);
  std::filesystem::remove(path);
  for (size_t i = 0; i < x.size(); i += 97) {
    // One 16-bit step, plus a little for float rounding.
    EXPECT_NEAR(back[2 * i], x[i], 1.0 / 32768 + 1e-6) << i;
    EXPECT_EQ(back[2 * i], back[2 * i + 1]) << i;
  }
  EXPECT_FALSE(mrv::synth::WriteAudioFile("/nonexistent-dir/x.wav", x, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  // The path is writable, so only the format can make this fail.
  EXPECT_FALSE(mrv::synth::WriteAudioFile(path, x, 8000, SF_FORMAT_FLAC | SF_FORMAT_FLOAT));  // no such FLAC
}

}  // namespace
