#include "bench/listen/frame_match.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace mrv::bench {
namespace {

const std::string kA = "A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF";
const std::string kB = "10 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 01 02 03 04 05 06 07 08";
const std::string kC = "F0 E1 D2 C3 B4 A5 96 87 78 69 5A 4B 3C 2D 1E 0F 00 11 22 33 44 55 66";
// Unrelated to A, B and C: no group in any place or shift agrees with them.
const std::string kJunk = "3A 3B 3D 3E 3F 4A 4C 4D 4E 4F 5B 5C 2A 5E 5F 6A 6B 6C 6D 6E 6F 7A 7C";

const std::string kUndecided = "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??";

std::vector<std::string> Split(const std::string& groups) {
  std::vector<std::string> out;
  for (size_t at = 0; at < groups.size(); at += 3) out.push_back(groups.substr(at, 2));
  return out;
}

SentFrame Sent(const std::string& groups, std::vector<bool> hidden = std::vector<bool>(kGroups, false)) {
  return {Split(groups), std::move(hidden), true};
}

// The groups of `groups` with group g replaced by `token`.
std::string With(std::string groups, int g, const std::string& token) {
  groups.replace(static_cast<size_t>(3 * g), 2, token);
  return groups;
}

// The groups of `first` from group `from` on, then those of `second`: a frame
// placed `from` groups into another.
std::string Straddle(const std::string& first, const std::string& second, int from) {
  const std::vector<std::string> a = Split(first), b = Split(second);
  std::string out;
  for (int g = 0; g < kGroups; ++g) out += (g ? " " : "") + (g + from < kGroups ? a[g + from] : b[g + from - kGroups]);
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> sent;
  std::vector<std::string> heard;  // each a frame's groups after "HI HI"
  long found, falseFrames, wrong, confident, undecided;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MatchFramesTest : public ::testing::TestWithParam<Case> {};

TEST_P(MatchFramesTest, CountsWhatTheDecoderGotWrong) {
  const Case& c = GetParam();
  std::vector<SentFrame> sent;
  for (const std::string& s : c.sent) sent.push_back(Sent(s));
  std::string text;
  for (const std::string& h : c.heard) text += "HI HI " + h + "\r\n";
  const FrameCounts counts = MatchFrames(sent, ParseFrames(text));
  EXPECT_EQ(counts.sent, static_cast<long>(c.sent.size()));
  EXPECT_EQ(counts.groups, kGroups * static_cast<long>(c.sent.size()));
  EXPECT_EQ(counts.heard, static_cast<long>(c.heard.size()));
  EXPECT_EQ(counts.found, c.found);
  EXPECT_EQ(counts.falseFrames, c.falseFrames);
  EXPECT_EQ(counts.wrong, c.wrong);
  EXPECT_EQ(counts.confident, c.confident);
  EXPECT_EQ(counts.undecided, c.undecided);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchFramesTest,
    ::testing::Values(
        Case{"all_right", {kA, kB, kC}, {kA, kB, kC}, 3, 0, 0, 0, 0},
        // Matched by content: the order a decoder writes them in does not matter.
        Case{"out_of_order", {kA, kB, kC}, {kC, kA, kB}, 3, 0, 0, 0, 0},
        Case{"one_missed", {kA, kB, kC}, {kA, kC}, 2, 0, 23, 0, 0},
        Case{"one_wrong_one_undecided", {kA, kB}, {With(kA, 3, "5F"), With(kB, 9, "?A")}, 2, 0, 2, 1, 1},
        // A frame where none was sent is wrong and confidently so in all its groups.
        Case{"false_frame", {kA}, {kA, kJunk}, 1, 1, 23, 23, 0},
        Case{"written_twice", {kA}, {kA, kA}, 1, 1, 23, 23, 0},
        // One chance agreement is not enough to stand for a missed frame.
        Case{"junk_agreeing_once", {kA, kB}, {kA, With(kJunk, 5, "66")}, 1, 1, 23 + 23, 23, 0},
        // Placed ten groups into a frame: it is that frame, found, and every group is confidently wrong.
        Case{"placed_into_a_frame", {kA, kB}, {Straddle(kA, kB, 10)}, 1, 0, 23 + 23, 23, 0},
        Case{"a_group_late", {kC}, {Straddle(kA, kC, 22)}, 1, 0, 23, 23, 0},
        Case{"short_frame", {kA}, {kA.substr(0, 3 * 20 - 1)}, 1, 0, 3, 0, 0},
        Case{"odd_tokens_are_wrong_not_confident", {kA}, {With(kA, 0, "A6T")}, 1, 0, 1, 0, 0},
        // Heard but not decided: no values claimed, so not a false frame where one was sent.
        Case{"all_undecided", {kA, kB}, {kA, kUndecided}, 2, 0, 23, 0, 23},
        Case{"two_decided_one_wrong", {kA, kB}, {kA, With(With(kUndecided, 0, "10"), 1, "23")}, 2, 0, 22, 1, 21},
        Case{"all_undecided_where_none_was_sent", {kA}, {kA, kUndecided}, 1, 1, 23, 23, 0},
        Case{"nothing_heard", {kA, kB}, {}, 0, 0, 46, 0, 0},
        Case{"nothing_sent", {}, {kJunk}, 0, 1, 23, 23, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MatchFramesTest, AGroupTheRecordingDoesNotHoldIsRightOnlyWhenNotInvented) {
  std::vector<bool> hidden(kGroups, false);
  hidden[4] = hidden[5] = true;  // a dropout over groups 4 and 5
  const std::vector<SentFrame> sent = {Sent(kA, hidden)};
  const auto count = [&](const std::string& groups) { return MatchFrames(sent, ParseFrames("HI HI " + groups)); };
  const FrameCounts marked = count(With(With(kA, 4, "??"), 5, "?C"));
  EXPECT_EQ(marked.wrong, 0);
  EXPECT_EQ(marked.undecided, 0);
  EXPECT_EQ(marked.hidden, 2);
  const FrameCounts invented = count(With(With(kA, 4, "??"), 5, "11"));
  EXPECT_EQ(invented.wrong, 1);
  EXPECT_EQ(invented.confident, 1);
  // Not heard at all: only the groups it held are missing.
  EXPECT_EQ(MatchFrames(sent, {}).wrong, kGroups - 2);
}

TEST(MatchFramesTest, KindsOfWrittenGroups) {
  EXPECT_EQ(KindOf("A6"), GroupKind::kDecided);
  EXPECT_EQ(KindOf("?6"), GroupKind::kUndecided);
  EXPECT_EQ(KindOf("??"), GroupKind::kUndecided);
  EXPECT_EQ(KindOf("a6"), GroupKind::kMalformed);
  EXPECT_EQ(KindOf("A"), GroupKind::kMalformed);
  EXPECT_EQ(KindOf("?G"), GroupKind::kMalformed);
}

}  // namespace
}  // namespace mrv::bench
