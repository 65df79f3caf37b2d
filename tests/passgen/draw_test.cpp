// What the families draw: over many seeds each parameter stays inside its
// range and reaches across most of it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "audio/passgen/families.h"

namespace mrv::passgen {
namespace {

// The values of a parameter in one drawn scene (none when it has not this one).
using Getter = std::function<std::vector<double>(const Scene&)>;

// Draws many scenes of a family and measures one parameter at a time. A Getter turns a scene into
// a list of values, and OfPass builds one from a function of a single pass, giving a value for
// each pass. A RangeCase joins a family, a getter and its bounds, and one test body runs for each
// row of kRanges. The storage tests at the end check drawn choices that are no ranges, and that
// equal arguments give equal scenes.
Getter OfPass(std::function<double(const PassScene&)> get) {
  return [get](const Scene& s) {
    std::vector<double> v;
    for (const PassScene& pass : s.passes) v.push_back(get(pass));
    return v;
  };
}

// The size without its direction, from the first pass; the family used must have one.
std::vector<double> JumpSizes(const Scene& s) {
  std::vector<double> v;
  for (const ToneJump& jump : s.passes[0].tone.jumps) v.push_back(std::abs(jump.hz));
  return v;
}

// n jumps give n - 1 intervals, and fewer than two give none. The time before the first jump is
// not counted.
std::vector<double> JumpIntervals(const Scene& s) {
  std::vector<double> v;
  const auto& jumps = s.passes[0].tone.jumps;
  for (std::size_t i = 1; i < jumps.size(); ++i) v.push_back(jumps[i].time - jumps[i - 1].time);
  return v;
}

// Works out |span| / (2 tau): a span of 40 with a tau of 2 gives 10, the lower bound of its row.
std::vector<double> ResidualSlopes(const Scene& s) {
  std::vector<double> v;
  for (const SCurve& r : s.passes[0].tone.residuals) v.push_back(std::abs(r.span) / (2 * r.tau));
  return v;
}

// One row of kRanges. Both bounds are inclusive, and family and what together name the test, so no
// two rows may share them.
struct RangeCase {
  const char* family;
  const char* what;
  Getter get;
  double low, high;  // every value inside
  double reach;      // the values found span at least this share of the range
};

class PassgenDraw : public testing::TestWithParam<RangeCase> {};

// googletest finds this by the argument's namespace and prints the family and parameter in place
// of the raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.family << " " << c.what; }

TEST_P(PassgenDraw, ParametersStayInsideAndSpanTheirRange) {
  const RangeCase& c = GetParam();
  // Starts with the extremes the wrong way round, so the first value found replaces both.
  double seen[2] = {1e300, -1e300};
  int count = 0;
  for (std::uint64_t seed = 0; seed < 60; ++seed) {
    for (const double v : c.get(Draw(c.family, seed, 0, 8))) {
      EXPECT_GE(v, c.low) << c.what << " seed " << seed;
      EXPECT_LE(v, c.high) << c.what << " seed " << seed;
      seen[0] = std::min(seen[0], v);
      seen[1] = std::max(seen[1], v);
      ++count;
    }
  }
  // Stops a getter that found nothing before the starting extremes are taken for a result.
  ASSERT_GT(count, 0) << c.what;
  // For the plain family's wpm, 10 to 36 with a reach of 0.8, the smallest and largest value found
  // must lie at least 20.8 apart.
  EXPECT_GE(seen[1] - seen[0], c.reach * (c.high - c.low)) << c.what << ": " << seen[0] << " to " << seen[1];
}

// A getter can read a part that its family draws, such as the carrier, the other Morse, the second
// pass or the cut, so it has to stay with that family.
const RangeCase kRanges[] = {
    {"plain", "wpm", OfPass([](const PassScene& p) { return p.keyer.wpm; }), 10, 36, 0.8},
    {"plain", "tone", OfPass([](const PassScene& p) { return p.tone.baseHz; }), 400, 2500, 0.8},
    {"mixed", "tone", OfPass([](const PassScene& p) { return p.tone.baseHz; }), 200, 3000, 0.8},
    {"plain", "drift span", OfPass([](const PassScene& p) { return p.tone.doppler.span; }), -500, 500, 0.8},
    {"plain", "drift slope", OfPass([](const PassScene& p) { return std::abs(p.tone.doppler.span) / (2 * p.tone.doppler.tau); }), 0, 5, 0.6},
    {"plain", "fade depth", OfPass([](const PassScene& p) { return p.fading.depthDb; }), 3, 10, 0.8},
    {"plain", "fade period", OfPass([](const PassScene& p) { return p.fading.period1; }), 5, 30, 0.8},
    {"keying", "dah ratio", OfPass([](const PassScene& p) { return p.keyer.dahRatio; }), 2.6, 3.4, 0.8},
    {"keying", "jitter", OfPass([](const PassScene& p) { return p.keyer.jitter; }), 0, 0.05, 0.8},
    {"keying", "weighting", OfPass([](const PassScene& p) { return p.keyer.weighting; }), -0.15, 0.15, 0.8},
    {"keying", "creep", OfPass([](const PassScene& p) { return p.keyer.creep; }), -0.03, 0.03, 0.8},
    {"keying", "edge", OfPass([](const PassScene& p) { return p.keyer.rampSeconds; }), 0, 0.008, 0.8},
    {"fast", "wpm", OfPass([](const PassScene& p) { return p.keyer.wpm; }), 30, 36, 0.8},
    {"retune", "jump", JumpSizes, 100, 400, 0.9},
    {"retune", "interval", JumpIntervals, 20, 60, 0.9},
    {"doppler", "residual slope", ResidualSlopes, 10, 30, 0.9},
    {"carrier", "offset", [](const Scene& s) { return std::vector{std::abs(s.carrier->hz - s.passes[0].tone.baseHz)}; }, 100, 300, 0.8},
    {"carrier", "level", [](const Scene& s) { return std::vector{s.carrier->levelDb}; }, -12, 6, 0.8},
    {"othermorse", "offset", [](const Scene& s) { return std::vector{std::abs(s.otherMorse->hz - s.passes[0].tone.baseHz)}; }, 100, 400, 0.8},
    {"othermorse", "level", [](const Scene& s) { return std::vector{s.otherMorse->levelDb}; }, -6, 6, 0.8},
    {"lead", "lead", OfPass([](const PassScene& p) { return p.startSeconds; }), 60, 300, 0.8},
    {"twopass", "gap", [](const Scene& s) { return std::vector{s.passes.at(1).startSeconds}; }, 60, 150, 0.8},
    {"storage", "clock offset", [](const Scene& s) { return std::vector{s.clockOffset}; }, -0.005, 0.005, 0.8},
    {"storage", "cut", [](const Scene& s) { return std::vector{*s.cutFraction}; }, 0.1, 0.9, 0.8},
    {"dropout", "length", [](const Scene& s) {
       std::vector<double> v;
       for (const Dropout& d : s.dropouts) v.push_back(d.seconds);
       return v;
     }, 0.3, 3, 0.8},
    {"humclip", "clip level", [](const Scene& s) { return std::vector{s.clipLevel}; }, 0.15, 0.6, 0.8},
};

INSTANTIATE_TEST_SUITE_P(Families, PassgenDraw, testing::ValuesIn(kRanges), [](const auto& info) {
  std::string name = std::string(info.param.family) + "_" + info.param.what;
  // googletest takes only letters, digits and underscores in these names: "plain" and "drift span"
  // become plain_drift_span.
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// The storage family reaches every container and rate; mu-law only at 8 kHz.
TEST(PassgenDrawStorage, ReachesEveryContainerAndRate) {
  std::set<std::string> containers;
  std::set<int> rates;
  for (std::uint64_t seed = 0; seed < 80; ++seed) {
    const Scene scene = Draw("storage", seed, 0);
    containers.insert(ContainerName(scene.container));
    rates.insert(scene.rate);
    if (scene.container == Container::kUlaw) {
      EXPECT_EQ(scene.rate, 8000);
    }
  }
  EXPECT_EQ(containers.size(), 4u);
  // Equality works both ways: every one of these rates is reached, and no other is drawn.
  EXPECT_EQ(rates, (std::set<int>{8000, 11025, 16000, 22050, 44100, 48000}));
}

TEST(PassgenDrawStorage, SameArgumentsSameSceneOtherwiseAnother) {
  // Scenes are compared through their description, so a difference counts when Describe shows it.
  const auto describe = [](const Scene& s) { return Describe(s); };
  EXPECT_EQ(describe(Draw("mixed", 5, -3)), describe(Draw("mixed", 5, -3)));
  EXPECT_NE(describe(Draw("mixed", 5, -3)), describe(Draw("mixed", 6, -3)));
  EXPECT_NE(describe(Draw("plain", 5, -3)), describe(Draw("keying", 5, -3)));
  // The lines to be sent are compared on their own, with eight frames asked for.
  EXPECT_EQ(Draw("plain", 5, -3, 8).passes[0].lines, Draw("plain", 5, -3, 8).passes[0].lines);
  EXPECT_THROW(Draw("no-such-family", 1, 0), std::invalid_argument);
}

}  // namespace
}  // namespace mrv::passgen
