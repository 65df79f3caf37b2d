// Levels and tones in the rendered samples against the truth: the SNR as
// stated, the noise's sigma, the tone's frequency and amplitude.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tests/passgen/passgen_support.h"

namespace mrv::passgen {
namespace {

using test::ShortScene;

// Samples of the reference channel inside key-downs and well away from them.
struct Split {
  std::vector<std::int64_t> down, up;
};

Split SplitByKeying(const Recording& rec, std::int64_t margin) {
  Split split;
  std::vector<char> mark(static_cast<std::size_t>(rec.samples), 0);  // 1 near a key-down, 2 inside one
  for (const TruthElement& e : rec.elements) {
    for (std::int64_t n = std::max<std::int64_t>(0, e.begin - margin); n < std::min(rec.samples, e.end + margin); ++n) {
      const bool inside = n >= e.begin + margin && n < e.end - margin;
      mark[static_cast<std::size_t>(n)] = std::max<char>(mark[static_cast<std::size_t>(n)], inside ? 2 : 1);
    }
  }
  for (std::int64_t n = 0; n < rec.samples; ++n) {
    if (mark[static_cast<std::size_t>(n)] == 2) split.down.push_back(n);
    if (mark[static_cast<std::size_t>(n)] == 0) split.up.push_back(n);
  }
  return split;
}

// The truth's amplitude at sample n: the nearest 10 ms record.
double TruthAmplitude(const Recording& rec, std::int64_t n) {
  const auto it = std::lower_bound(rec.tones.begin(), rec.tones.end(), n,
                                   [](const TruthTone& tone, std::int64_t sample) { return tone.sample < sample; });
  if (it == rec.tones.end()) return rec.tones.back().amplitude;
  if (it == rec.tones.begin()) return it->amplitude;
  return (n - (it - 1)->sample < it->sample - n) ? (it - 1)->amplitude : it->amplitude;
}

struct SnrCase {
  int rate;
  double snrDb;
};

class PassgenSnr : public testing::TestWithParam<SnrCase> {};

void PrintTo(const SnrCase& c, std::ostream* os) { *os << c.rate << " Hz, " << c.snrDb << " dB"; }

// The tone's power A^2/2 over the noise power in 3 kHz, sigma^2 * 3000 / (rate / 2),
// measured on the samples: noise between key-downs, tone inside them.
TEST_P(PassgenSnr, TheSamplesHoldTheStatedSnr) {
  Scene scene = ShortScene("plain", 3, GetParam().snrDb, 2);
  scene.rate = GetParam().rate;
  const Recording rec = Render(scene);
  const Split split = SplitByKeying(rec, static_cast<std::int64_t>(0.01 * rec.rate));
  ASSERT_GT(split.up.size(), 10000u);
  ASSERT_GT(split.down.size(), 10000u);

  double noise = 0;
  for (const std::int64_t n : split.up) noise += std::pow(rec.reference[static_cast<std::size_t>(n)], 2);
  noise /= static_cast<double>(split.up.size());
  EXPECT_NEAR(std::sqrt(noise), rec.noiseSigma, 0.02 * rec.noiseSigma);

  double total = 0, tone = 0;
  for (const std::int64_t n : split.down) {
    total += std::pow(rec.reference[static_cast<std::size_t>(n)], 2);
    tone += std::pow(TruthAmplitude(rec, n), 2) / 2;
  }
  total /= static_cast<double>(split.down.size());
  tone /= static_cast<double>(split.down.size());
  const double measuredTone = total - noise;
  EXPECT_NEAR(10 * std::log10(measuredTone / tone), 0, 0.5);

  // The stated SNR, from the truth's unfaded amplitude and sigma.
  const double noiseIn3k = rec.noiseSigma * rec.noiseSigma * 3000 / (rec.rate / 2.0);
  EXPECT_NEAR(10 * std::log10(rec.beaconAmplitude * rec.beaconAmplitude / 2 / noiseIn3k), GetParam().snrDb, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rates, PassgenSnr,
                         testing::Values(SnrCase{8000, 10}, SnrCase{48000, 0}, SnrCase{22050, -5}, SnrCase{11025, 20}));

// The tone the truth states, in the written file's Hz: with the sample clock
// off, the same tone lands at another frequency of the file.
double PeakHz(const std::vector<float>& x, std::int64_t begin, std::int64_t end, double rate, double around) {
  double bestHz = around, best = -1;
  for (double hz = around - 40; hz <= around + 40; hz += 0.25) {
    std::complex<double> sum = 0;
    const std::complex<double> step = std::polar(1.0, -6.283185307179586 * hz / rate);
    std::complex<double> w = 1;
    for (std::int64_t n = begin; n < end; ++n, w *= step) sum += static_cast<double>(x[static_cast<std::size_t>(n)]) * w;
    if (std::abs(sum) > best) {
      best = std::abs(sum);
      bestHz = hz;
    }
  }
  return bestHz;
}

TEST(PassgenTone, TheTruthsToneIsTheFilesTone) {
  struct Case {
    const char* family;
    std::uint64_t seed;
    double clockOffset;
  };
  for (const Case& c : {Case{"plain", 5, 0.0}, Case{"storage", 6, 0.005}, Case{"storage", 7, -0.005}, Case{"doppler", 8, 0.0}}) {
    SCOPED_TRACE(c.family);
    Scene scene = ShortScene(c.family, c.seed, 30, 1);
    scene.clockOffset = c.clockOffset;
    scene.rate = 8000;
    scene.cutFraction.reset();
    const Recording rec = Render(scene);
    // Every sixth key-down of the frame, measured alone.
    int checked = 0;
    for (std::size_t i = 0; i < rec.elements.size(); i += 6) {
      const TruthElement& e = rec.elements[i];
      const std::int64_t middle = (e.begin + e.end) / 2;
      const auto tone = std::min_element(rec.tones.begin(), rec.tones.end(), [&](const TruthTone& a, const TruthTone& b) {
        return std::abs(a.sample - middle) < std::abs(b.sample - middle);
      });
      if (e.end - e.begin < rec.rate / 40) continue;
      EXPECT_NEAR(PeakHz(rec.reference, e.begin + 20, e.end - 20, rec.rate, tone->hz), tone->hz,
                  std::max(2.0, 0.2 * rec.rate / static_cast<double>(e.end - e.begin)));
      ++checked;
    }
    EXPECT_GT(checked, 5);
  }
}

// The tone stays in the receiver's band and the truth covers the beacon's
// whole span every 10 ms.
TEST(PassgenTone, ToneRecordsCoverThePassInsideTheBand) {
  for (const char* family : {"plain", "retune", "doppler", "fast", "mixed"}) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(family) + " " + std::to_string(seed));
      Scene scene = ShortScene(family, seed, 0, 3);
      scene.rate = 8000;
      scene.container = Container::kWav16;
      const Recording rec = Render(scene);
      ASSERT_FALSE(rec.tones.empty());
      for (std::size_t i = 0; i < rec.tones.size(); ++i) {
        EXPECT_GE(rec.tones[i].hz, 200);
        EXPECT_LE(rec.tones[i].hz, 3000);
        if (i > 0 && rec.tones[i].sample - rec.tones[i - 1].sample < rec.rate) {
          EXPECT_NEAR(static_cast<double>(rec.tones[i].sample - rec.tones[i - 1].sample), rec.rate / 100.0, 1.0);
        }
      }
      EXPECT_LE(rec.tones.front().sample - rec.frames.front().lineBegin, rec.rate / 100);
      EXPECT_GE(rec.tones.back().sample, rec.elements.back().end - rec.rate / 100 - 1);
    }
  }
}

}  // namespace
}  // namespace mrv::passgen
