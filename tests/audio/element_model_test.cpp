// The keyer's timing measured from the lengths of its key-down and key-up
// runs, alone: runs as a keyer with a given dah and weighting makes them,
// with the faults of a run read from noise (a dah broken in two, a run of
// noise between elements), in the proportions a weak recording has.
#include "audio/element_model.h"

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
