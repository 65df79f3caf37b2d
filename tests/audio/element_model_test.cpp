// The keyer's timing measured from the lengths of its key-down and key-up
// runs, alone: runs as a keyer with a given dah and weighting makes them,
// with the faults of a run read from noise (a dah broken in two, a run of
// noise between elements), in the proportions a weak recording has.
#include "audio/element_model.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/morse.h"

namespace mrv::audio {
namespace {

struct Runs {
  std::vector<double> downs, ups;
};

// The runs of `characters` random hexadecimal characters in groups of two;
// `level` lengthens every key-down run and shortens every key-up one (where
// the level between them was put); `broken`: share of dahs read as two runs.
Runs Keyed(double dahDits, double weightDits, double jitter, double level, double broken, int characters, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1), coin(0, 1);
  std::uniform_int_distribution<int> pick(0, 15);
  Runs r;
  for (int c = 0; c < characters; ++c) {
    const std::string_view code = kHexMorse[static_cast<std::size_t>(pick(rng))].code;
    for (std::size_t e = 0; e < code.size(); ++e) {
      const double down = (code[e] == '-' ? dahDits : 1.0) * (1 + jitter * u(rng)) + weightDits + level;
      if (code[e] == '-' && coin(rng) < broken) {
        r.downs.push_back(down * 0.4);
        r.ups.push_back(0.2);
        r.downs.push_back(down * 0.6 - 0.2);
      } else {
        r.downs.push_back(down);
      }
      const double gap = e + 1 < code.size() ? 1.0 : (c % 2 == 0 ? 3.0 : 7.0);
      r.ups.push_back(gap * (1 + jitter * u(rng)) - weightDits - level);
    }
  }
  return r;
}

struct TimingCase {
  const char* name;
  double dahDits, weightDits, jitter, level, broken;
};

class Timing : public testing::TestWithParam<TimingCase> {};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

TEST_P(Timing, IsTheKeyersOwn) {
  const TimingCase& c = GetParam();
  const Runs r = Keyed(c.dahDits, c.weightDits, c.jitter, c.level, c.broken, 92, 3);
  const KeyerTiming t = EstimateKeyerTiming(r.downs, r.ups);
  EXPECT_NEAR(t.dahDits, c.dahDits, 0.05);
  // Where the level between key-down and key-up lies is weighting to the
  // runs: the estimate is the weighting the level sees.
  EXPECT_NEAR(t.weightDits, c.weightDits + c.level, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Keyers, Timing,
    testing::Values(TimingCase{"ToTheBook", 3, 0, 0, 0, 0}, TimingCase{"ShortDah", 2.6, 0, 0, 0, 0},
                    TimingCase{"LongDah", 3.4, 0, 0, 0, 0}, TimingCase{"HeavyWeighting", 3, 0.15, 0, 0, 0},
                    TimingCase{"LightWeighting", 3, -0.15, 0, 0, 0},
                    // The extremes together: the shortest dah with key-down shortened.
                    TimingCase{"ShortDahLightWeighting", 2.6, -0.15, 0.05, 0, 0},
                    TimingCase{"LongDahHeavyWeighting", 3.4, 0.15, 0.05, 0, 0},
                    // The level a tenth of a dit high: the dah still measured right.
                    TimingCase{"LevelHigh", 3.2, 0.05, 0.05, -0.1, 0},
                    // One dah in ten broken by noise.
                    TimingCase{"BrokenDahs", 2.8, 0, 0.05, 0, 0.1}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

// A few runs (a frame cut short, noise) say nothing: the book's timing.
TEST(Timing, FromTooFewRunsIsTheBooks) {
  const Runs r = Keyed(2.6, 0.15, 0, 0, 0, 3, 4);
  const KeyerTiming t = EstimateKeyerTiming(r.downs, r.ups);
  EXPECT_EQ(t.dahDits, 3);
  EXPECT_EQ(t.weightDits, 0);
}

}  // namespace
}  // namespace mrv::audio

// A dah whose start or end falls in a dropout (digital silence, not heard):
// what was heard of it still counts, a third as it would with all heard.
// Were the dah to say nothing there while a dit in its heard tail says
// key-down, the decision would read the tail as dits and the group at the
// dropout's edge wrongly, and surely.
namespace mrv::audio {
namespace {

struct EdgeCase {
  const char* name;
  double unheardFrom, unheardTo;  // samples; the dah is key-down over [1000, 1300)
  double share;                   // of the dah's evidence with all heard
};

class DropoutEdge : public ::testing::TestWithParam<EdgeCase> {};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// The dit's and the dah's log-likelihood ratios on a grid of 4 units a
// 100-sample dit, the samples in [from, to) not heard.
void Llrs(double from, double to, std::vector<double>& dit, std::vector<double>& dah) {
  constexpr double kDit = 100, kAmplitude = 0.3;  // noise 1 a sample: a dit slot's key-down energy 9 noises
  const auto keyDown = [](double t) { return t >= 1000 && t < 1300; };
  const BasebandView view{[&](double a, double b) {
                            double s = 0;
                            for (double t = std::ceil(a); t < b; t += 1) s += keyDown(t) ? kAmplitude : 0;
                            return std::complex<float>(static_cast<float>(s), 0);
                          },
                          [&](double a, double b) { return b <= from || a >= to; }};
  const std::vector<double> rho(40, kDit * kAmplitude * kAmplitude);
  ElementGrid grid;
  grid.dit = kDit;
  grid.units = 4;
  grid.count = 40 * 4;
  ElementLlrs(view, {&rho, nullptr, 1.0}, grid, KeyerTiming{}, false, dit, dah);
}

TEST_P(DropoutEdge, HeardPartOfADahCounts) {
  const EdgeCase& c = GetParam();
  std::vector<double> dit, dah, allDit, allDah;
  Llrs(0, 0, allDit, allDah);
  Llrs(c.unheardFrom, c.unheardTo, dit, dah);
  const std::size_t dahAt = 40;  // unit of sample 1000
  ASSERT_GT(allDah[dahAt], 0);
  EXPECT_NEAR(dah[dahAt], c.share * allDah[dahAt], 0.01 * allDah[dahAt]);  // the fade mixture bends it a little
}

INSTANTIATE_TEST_SUITE_P(
    ElementModel, DropoutEdge,
    ::testing::Values(EdgeCase{"first third unheard", 900, 1100, 2.0 / 3}, EdgeCase{"last third unheard", 1200, 1400, 2.0 / 3},
                      EdgeCase{"middle unheard", 1150, 1160, 2.0 / 3}, EdgeCase{"all unheard", 900, 1400, 0}),
    [](const ::testing::TestParamInfo<EdgeCase>& i) {
      std::string s = i.param.name;
      for (char& ch : s) ch = ch == ' ' ? '_' : ch;
      return s;
    });

// A dit across the dropout's edge: its heard half says key-down.
TEST(DropoutEdge, HeardHalfOfADitCounts) {
  std::vector<double> dit, dah;
  Llrs(900, 1100, dit, dah);
  EXPECT_GT(dit[42], 0);  // [1050, 1150): its first half unheard
  EXPECT_NEAR(dit[38], 0, 1e-9);  // [950, 1050): wholly unheard, it says nothing
}

}  // namespace
}  // namespace mrv::audio

// The timing by the likelihood of a decided frame: keyed with a dah that is
// not three dits and weighting, read back from the key-down units a decision
// on another dah gives (the book's, or the runs' a fifth of a dit off): each
// character's elements that dah apart, its start early or late by as much as
// makes them fit best on average; and on a grid whose dit is not the
// keyer's.
namespace mrv::audio {
namespace {

struct Keying {
  std::vector<std::complex<double>> cumulative;  // of the baseband, one sample more
  std::vector<char> decided;                     // key-down units on a grid of 4 a dit from sample 0
};

// 46 random hexadecimal characters in groups of two, `dit` samples a dit,
// amplitude 1, complex white noise of `sigma` a part; decided with dahs of
// `decidedDah` on a grid of `gridDit`.
Keying KeyedFrame(double dit, double dahDits, double weightDits, double sigma, double decidedDah, double gridDit, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> pick(0, 15);
  std::normal_distribution<double> noise(0, sigma);
  struct Span {
    double begin, end;
  };
  std::vector<Span> keyed;
  Keying k;
  const auto mark = [&](double from, double dits) {
    const std::size_t a = static_cast<std::size_t>(std::lround(from / gridDit * 4));
    const std::size_t b = a + static_cast<std::size_t>(std::lround(dits * 4));
    if (k.decided.size() < b) k.decided.resize(b, 0);
    std::fill(k.decided.begin() + static_cast<std::ptrdiff_t>(a), k.decided.begin() + static_cast<std::ptrdiff_t>(b), 1);
  };
  double t = 2 * dit;
  for (int c = 0; c < 46; ++c) {
    const std::string_view code = kHexMorse[static_cast<std::size_t>(pick(rng))].code;
    double span = 0;
    for (char e : code) span += (e == '-' ? dahDits : 1.0) + 1;
    double decidedSpan = 0;
    for (char e : code) decidedSpan += (e == '-' ? decidedDah : 1.0) + 1;
    // The decided elements laid over the keyer's with their centres together.
    double decided = t + (span * dit - decidedSpan * gridDit) / 2;
    for (char e : code) {
      const double dits = e == '-' ? dahDits : 1.0;
      keyed.push_back({t, t + (dits + weightDits) * dit});
      mark(decided, e == '-' ? decidedDah : 1.0);
      t += (dits + 1) * dit;
      decided += ((e == '-' ? decidedDah : 1.0) + 1) * gridDit;
    }
    t += (c % 2 == 0 ? 2 : 6) * dit;
  }
  const std::size_t samples = static_cast<std::size_t>(t + 2 * dit);
  k.decided.resize(static_cast<std::size_t>(static_cast<double>(samples) * 4 / gridDit) + 1, 0);
  k.cumulative.assign(samples + 1, 0);
  std::size_t next = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const double at = static_cast<double>(i) + 0.5;
    while (next < keyed.size() && keyed[next].end <= at) ++next;
    const double on = next < keyed.size() && keyed[next].begin <= at ? 1.0 : 0.0;
    k.cumulative[i + 1] = k.cumulative[i] + std::complex<double>(on + noise(rng), noise(rng));
  }
  return k;
}

struct LikelihoodCase {
  const char* name;
  double dahDits, weightDits, sigma;
  double decidedDah = 3;
  double ditScale = 1;  // the keyer's dit over the grid's
};

class LikeliestTimingOf : public testing::TestWithParam<LikelihoodCase> {};

void PrintTo(const LikelihoodCase& c, std::ostream* os) { *os << c.name; }

TEST_P(LikeliestTimingOf, AFrameDecidedOnTheBooksDahIsTheKeyersOwn) {
  const LikelihoodCase& c = GetParam();
  constexpr double kDit = 30;  // the grid's
  const Keying k = KeyedFrame(kDit * c.ditScale, c.dahDits, c.weightDits, c.sigma, c.decidedDah, kDit, 7);
  const auto at = [&](double x) {
    const double clamped = std::clamp(x, 0.0, static_cast<double>(k.cumulative.size() - 1));
    const std::size_t i = std::min(k.cumulative.size() - 2, static_cast<std::size_t>(clamped));
    return k.cumulative[i] + (k.cumulative[i + 1] - k.cumulative[i]) * (clamped - static_cast<double>(i));
  };
  const double last = static_cast<double>(k.cumulative.size() - 1);
  const BasebandView view{[&](double a, double b) { return std::complex<float>(at(b) - at(a)); },
                          [&](double a, double b) { return a >= 0 && b <= last; }};
  const double noise = 2 * c.sigma * c.sigma;
  const std::vector<double> rho(k.decided.size() / 4 + 1, kDit * c.ditScale / noise);
  ElementGrid grid;
  grid.dit = kDit;
  grid.units = 4;
  grid.count = static_cast<int>(k.decided.size());
  const KeyerTiming t = LikeliestTiming(view, {&rho, nullptr, noise}, grid, KeyerTiming{}, k.decided);
  EXPECT_NEAR(t.dahDits, c.dahDits, 0.03);
  EXPECT_NEAR(t.weightDits, c.weightDits, 0.05);
  EXPECT_NEAR(t.ditScale, c.ditScale, 0.003);
}

INSTANTIATE_TEST_SUITE_P(
    ElementModel, LikeliestTimingOf,
    testing::Values(LikelihoodCase{"ShortDah", 2.8, 0, 0.3}, LikelihoodCase{"LongDah", 3.2, 0, 0.3},
                    LikelihoodCase{"ShortestDah", 2.6, 0, 0.3, 2.8}, LikelihoodCase{"LongestDahWeighted", 3.4, 0.15, 0.3, 3.2},
                    LikelihoodCase{"ShortDahLight", 2.7, -0.15, 0.3, 2.9}, LikelihoodCase{"ShortDahInNoise", 2.8, 0, 1.5},
                    // The grid fitted to the frame with a dah too long: its dit short.
                    LikelihoodCase{"GridDitShort", 2.8, 0, 0.3, 3, 1.02},
                    LikelihoodCase{"GridDitLong", 3.3, 0.1, 0.3, 3, 0.98}),
    [](const testing::TestParamInfo<LikelihoodCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mrv::audio
