// Frame placement alone: which of the candidate frames looked at are kept.
#include "audio/frame_placement.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::audio {
namespace {

constexpr double kPrior = 250;  // log prior odds against a frame

struct PlacementCase {
  const char* name;
  std::vector<FrameCandidate> candidates;  // start, end, log-likelihood ratio
  std::vector<std::size_t> kept;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsTheNonOverlappingSetThatExplainsMost) {
  EXPECT_EQ(PlaceFrames(GetParam().candidates, kPrior), GetParam().kept);
}

// A frame lasts about 30 s here; a group about 1.3 s, a word space 0.3 s.
INSTANTIATE_TEST_SUITE_P(
    Candidates, Placement,
    testing::Values(
        PlacementCase{"NothingLookedAt", {}, {}},
        PlacementCase{"BelowThePriorOddsNothingIsKept", {{10, 40, 249}, {41, 71, 100}}, {}},
        // The next frame begins a word space after the last one ends: both.
        PlacementCase{"BackToBack", {{40.3, 70.3, 600}, {10, 40, 700}}, {1, 0}},
        // A start placed ten groups into a frame: it overlaps the frame and
        // the one after it, and explains less than the two.
        PlacementCase{"MisplacedTenGroupsIntoAFrame", {{10, 40, 700}, {23, 53, 480}, {40.3, 70.3, 650}}, {0, 2}},
        // One group early: its "HI HI" on the noise before, one group short.
        PlacementCase{"OneGroupEarly", {{8.7, 38.7, 560}, {10, 40, 700}}, {1}},
        // A strong candidate over two weaker ones that together explain more,
        // each with the prior odds paid (250 + 250 against 700 - 250).
        PlacementCase{"TwoFramesOverOneSpanningThem", {{10, 40, 500}, {25, 55, 700}, {40.3, 70.3, 500}}, {0, 2}},
        // ... and one that explains more than the two together.
        PlacementCase{"OneFrameOverTwoItSpans", {{10, 40, 300}, {25, 55, 700}, {40.3, 70.3, 300}}, {1}},
        // Frames that touch (one ends where the other starts) do not overlap.
        PlacementCase{"TouchingFrames", {{10, 40, 300}, {40, 70, 300}}, {0, 1}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mrv::audio
