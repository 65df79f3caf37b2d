// The interference and the receiver as the scene draws them, measured in
// the rendered samples.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "tests/passgen/passgen_support.h"

namespace mrv::passgen {
namespace {

using test::ShortScene;

// Amplitude of the sinusoid at `hz` in samples [begin, end).
double AmplitudeAt(const std::vector<float>& x, std::int64_t begin, std::int64_t end, double hz, double rate) {
  std::complex<double> sum = 0, w = 1;
  const std::complex<double> step = std::polar(1.0, -6.283185307179586 * hz / rate);
  for (std::int64_t n = begin; n < end; ++n, w *= step) sum += static_cast<double>(x[static_cast<std::size_t>(n)]) * w;
  return 2 * std::abs(sum) / static_cast<double>(end - begin);
}

double Db(double ratio) { return 20 * std::log10(ratio); }

// Before the beacon begins, the carrier stands alone in the noise at its
// frequency and level against the beacon's amplitude.
TEST(PassgenInterference, TheCarrierSitsAtItsFrequencyAndLevel) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    Scene scene = ShortScene("carrier", seed, 10);
    scene.rate = 8000;
    scene.passes[0].startSeconds = 3;
    const Recording rec = Render(scene);
    const double carrierHz = scene.carrier->hz / (1 + scene.clockOffset);
    const std::int64_t end = rec.frames[0].lineBegin - rec.rate / 10;
    const double measured = AmplitudeAt(rec.reference, 0, end, carrierHz, rec.rate);
    EXPECT_NEAR(Db(measured / rec.beaconAmplitude), scene.carrier->levelDb, 0.5);
    EXPECT_LT(AmplitudeAt(rec.reference, 0, end, carrierHz + 7, rec.rate), 0.2 * measured);
  }
}

// The other station keys: its tone comes and goes, at its level when there.
TEST(PassgenInterference, TheOtherStationKeysAtItsLevel) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Scene scene = ShortScene("none-morse", seed, 10);
    scene.rate = 8000;
    const Recording rec = Render(scene);
    const double hz = scene.otherMorse->hz;
    const std::int64_t block = rec.rate / 50;  // 20 ms, shorter than its dits
    double low = 1e9, high = 0;
    for (std::int64_t b = 0; b + block <= rec.samples; b += block) {
      const double a = AmplitudeAt(rec.reference, b, b + block, hz, rec.rate);
      low = std::min(low, a);
      high = std::max(high, a);
    }
    EXPECT_NEAR(Db(high / rec.beaconAmplitude), scene.otherMorse->levelDb, 2.0);
    EXPECT_LT(low, 0.3 * high);
  }
}

// Mains hum: the fundamental and its harmonics, nothing between them.
TEST(PassgenInterference, HumLiesOnTheMainsHarmonics) {
  for (const std::uint64_t seed : {1u, 2u}) {
    Scene scene = ShortScene("none-hum", seed, 10);
    scene.clipping = Clipping::kNone;
    scene.rate = 8000;
    const Recording rec = Render(scene);
    const double mains = scene.hum->mainsHz;
    const std::int64_t n = 2 * rec.rate;
    for (int k = 1; k <= 3; ++k) {
      const double expected = scene.hum->harmonics[static_cast<std::size_t>(k - 1)] / scene.hum->harmonics[0];
      const double ratio = AmplitudeAt(rec.reference, 0, n, k * mains, rec.rate) / AmplitudeAt(rec.reference, 0, n, mains, rec.rate);
      EXPECT_NEAR(ratio, expected, 0.05) << "harmonic " << k;
    }
    EXPECT_LT(AmplitudeAt(rec.reference, 0, n, 1.5 * mains, rec.rate), 0.05 * AmplitudeAt(rec.reference, 0, n, mains, rec.rate));
  }
}

// Hard clipping flattens the peaks: many samples sit at the same largest value.
TEST(PassgenInterference, ClippingFlattensThePeaks) {
  for (const Clipping clipping : {Clipping::kHard, Clipping::kSoft}) {
    Scene scene = ShortScene("humclip", 4, 10);
    scene.clipping = clipping;
    scene.clipLevel = 0.3;
    scene.rate = 8000;
    const Recording rec = Render(scene);
    float peak = 0;
    for (const float v : rec.reference) peak = std::max(peak, std::abs(v));
    std::int64_t nearPeak = 0;
    for (const float v : rec.reference) nearPeak += std::abs(v) >= 0.98f * peak;
    const double share = static_cast<double>(nearPeak) / static_cast<double>(rec.samples);
    if (clipping == Clipping::kHard) {
      EXPECT_GT(share, 0.01);
    } else {
      EXPECT_GT(share, 0.0001);
    }
  }
}

// The AGC swells the noise in the gaps after key-downs, and holds the
// key-down level near what it was before.
TEST(PassgenInterference, TheAgcPumpsOnTheKeying) {
  Scene scene = ShortScene("agc", 5, 20);
  scene.rate = 8000;
  scene.receiver.releaseSeconds = 0.1;
  scene.receiver.attackSeconds = 0.002;
  scene.receiver.maxGainDb = 20;
  scene.receiver.bursts.clear();
  const Recording rec = Render(scene);
  const std::int64_t ms = rec.rate / 1000;
  double early = 0, late = 0;
  int gaps = 0;
  for (std::size_t i = 0; i + 1 < rec.elements.size(); ++i) {
    const TruthElement& a = rec.elements[i];
    const TruthElement& b = rec.elements[i + 1];
    if (a.frame != b.frame || b.begin - a.end < 250 * ms) continue;  // the word spaces
    for (std::int64_t n = a.end + 10 * ms; n < a.end + 40 * ms; ++n) early += std::pow(rec.reference[static_cast<std::size_t>(n)], 2);
    for (std::int64_t n = b.begin - 40 * ms; n < b.begin - 10 * ms; ++n) late += std::pow(rec.reference[static_cast<std::size_t>(n)], 2);
    ++gaps;
  }
  ASSERT_GT(gaps, 5);
  EXPECT_GT(std::sqrt(late / early), 2.0);
}

}  // namespace
}  // namespace mrv::passgen
