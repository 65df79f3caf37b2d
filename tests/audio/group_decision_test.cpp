// The group decision on frames whose evidence is made here unit by unit: a
// clear frame is read whole and sure; a frame whose first groups lie in a
// deep fade still finds its later groups where they are (no start that a
// frame through the fade needs is dropped), and says it is unsure of the
// faded ones rather than writing them wrong with confidence.
#include <cstddef>
#include <random>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "audio/group_decision.h"
#include "audio/morse.h"

namespace mrv::audio {
namespace {

struct Evidence {
  std::vector<double> dit, dah;
  std::vector<int> starts;  // each group's first unit
};

// Key-down units of the 23 groups from unit 0, each unit's log-likelihood
// ratio +level (key-down) or -level (key-up) with unit Gaussian noise, and a
// dit's and a dah's ratio summed over their units. level[g] is group g's.
Evidence Render(const std::vector<int>& values, const std::vector<double>& level, const KeyingShape& k, unsigned seed) {
  std::vector<char> on;
  std::vector<double> unitLevel;
  Evidence e;
  const auto key = [&](int units, bool down, double a) {
    on.insert(on.end(), static_cast<std::size_t>(units), down ? 1 : 0);
    unitLevel.insert(unitLevel.end(), static_cast<std::size_t>(units), a);
  };
  for (std::size_t g = 0; g < values.size(); ++g) {
    e.starts.push_back(static_cast<int>(on.size()));
    for (int half = 0; half < 2; ++half) {
      const int c = half == 0 ? values[g] >> 4 : values[g] & 15;
      const std::string_view code = kHexMorse[static_cast<std::size_t>(c)].code;
      for (std::size_t i = 0; i < code.size(); ++i) {
        if (i > 0) key(kElementGap * k.units, false, level[g]);
        key(code[i] == '-' ? k.dah : kDitSlots * k.units, true, level[g]);
      }
      key((half == 0 ? kCharGap : kWordGap) * k.units, false, level[g]);
    }
  }
  key(40 * k.units, false, level.back());  // silence after the frame
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise;
  std::vector<double> u(on.size());
  for (std::size_t q = 0; q < on.size(); ++q) u[q] = (on[q] ? unitLevel[q] : -unitLevel[q]) + noise(rng);
  const auto sum = [&](std::size_t q, int length) {
    double s = 0;
    for (std::size_t i = q; i < std::min(u.size(), q + static_cast<std::size_t>(length)); ++i) s += u[i];
    return s;
  };
  for (std::size_t q = 0; q < u.size(); ++q) {
    e.dit.push_back(sum(q, kDitSlots * k.units));
    e.dah.push_back(sum(q, k.dah));
  }
  return e;
}

std::vector<int> Values(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> v(23);
  for (int& x : v) x = static_cast<int>(rng() % 256);
  return v;
}

constexpr KeyingShape kShape{.units = 4, .dah = 12, .charSlack = 1, .wordSlack = 2};
constexpr double kPrune = 2000;

TEST(GroupDecision, AClearFrameIsReadWholeAndSure) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::vector<int> values = Values(seed);
    const Evidence e = Render(values, std::vector<double>(23, 3.0), kShape, seed);
    const FrameDecision d = DecideGroups(e.dit, e.dah, kShape, kPrune);
    ASSERT_EQ(d.groups.size(), 23u);
    for (std::size_t g = 0; g < 23; ++g) {
      EXPECT_EQ(d.groups[g].value, values[g]) << "seed " << seed << " group " << g;
      EXPECT_GT(d.groups[g].posterior, 0.99) << "seed " << seed << " group " << g;
      EXPECT_NEAR(d.starts[g], e.starts[g], kShape.wordSlack * static_cast<int>(g + 1)) << "seed " << seed << " group " << g;
    }
  }
}

TEST(GroupDecision, AfterADeepFadeTheLaterGroupsAreFoundAndTheFadedOnesAreNotSure) {
  for (unsigned seed : {4u, 5u, 6u}) {
    const std::vector<int> values = Values(seed);
    std::vector<double> level(23, 2.0);
    for (std::size_t g = 0; g < 6; ++g) level[g] = 0.05;
    const Evidence e = Render(values, level, kShape, seed);
    const FrameDecision d = DecideGroups(e.dit, e.dah, kShape, kPrune);
    int right = 0;
    for (std::size_t g = 6; g < 23; ++g) right += d.groups[g].value == values[g] ? 1 : 0;
    EXPECT_GE(right, 15) << "seed " << seed;
    for (std::size_t g = 0; g < 6; ++g) {
      if (d.groups[g].value != values[g]) {
        EXPECT_LT(d.groups[g].posterior, 0.9) << "seed " << seed << " group " << g;
      }
    }
  }
}

}  // namespace
}  // namespace mrv::audio
