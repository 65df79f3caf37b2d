// The back end alone: a complex baseband made here from the synthesiser's
// keying (the tone already mixed down, white noise), frames out. Each case is
// a way listening once lost frames or wrote values it never heard.
#include "audio/beacon_search.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/listen_settings.h"
#include "audio/synth/beacon_synth.h"

namespace mrv::audio {
namespace {

constexpr double kRate = 450;  // about the listening's baseband rate

// One pass keyed as the synthesiser keys it, as baseband samples.
struct Pass {
  double wpm = 20;
  int frames = 3;
  uint64_t seed = 1;
  double gapSec = 0;      // pause between frames (0: a word space, back to back)
  double dahDits = 3, jitter = 0, weightDits = 0, speedCreep = 0;
  double laterHiHiGain = 1;  // amplitude of every frame's "HI HI" but the first (a fade on it)
};

struct Baseband {
  std::vector<Complex> z;
  std::vector<uint8_t> heard;
  std::vector<std::string> lines;
  std::vector<synth::FrameTruth> frames;  // in baseband samples
  std::vector<synth::KeyDown> keyDowns;   // likewise
};

// Appends a pass and `leadSec` of noise before it; snrDb is the key-down
// tone power over the noise power in 3 kHz.
// What is keyed is `text`, line by line, or else `frames` random frames.
void AddPass(Baseband& b, const Pass& pass, double leadSec, double snrDb, std::mt19937_64& rng,
             const std::vector<std::string>& text = {}) {
  synth::BeaconParams p;
  p.sampleRate = static_cast<int>(kRate);
  p.toneHz = 100;
  p.wpm = pass.wpm;
  p.seed = pass.seed;
  p.leadSec = leadSec;
  p.gapSec = pass.gapSec;
  p.tailSec = 2;
  p.dahDits = pass.dahDits;
  p.jitter = pass.jitter;
  p.weightDits = pass.weightDits;
  p.speedCreep = pass.speedCreep;
  synth::Truth truth;
  const std::vector<std::string> lines = text.empty() ? synth::RandomFrames(pass.frames, pass.seed) : text;
  synth::RenderBeacon(lines, p, &truth);
  const std::size_t at = b.z.size();
  const double sigma = std::sqrt(kRate / 3000 / std::pow(10.0, snrDb / 10) / 2);  // complex: half a part
  std::normal_distribution<float> noise(0, static_cast<float>(sigma));
  std::vector<float> keyed(static_cast<std::size_t>(truth.samples), 0);
  for (const synth::KeyDown& k : truth.keyDowns) {
    for (int64_t i = std::max<int64_t>(0, k.begin); i < std::min(truth.samples, k.end); ++i) keyed[i] = 1;
  }
  for (std::size_t f = 1; f < truth.frames.size(); ++f) {
    for (int64_t i = truth.frames[f].lineBegin; i < truth.frames[f].dataBegin; ++i) keyed[i] *= static_cast<float>(pass.laterHiHiGain);
  }
  const Complex tone = std::polar(1.0f, 0.7f);
  for (float on : keyed) b.z.push_back(on * tone + Complex(noise(rng), noise(rng)));
  b.heard.resize(b.z.size(), 1);
  b.lines.insert(b.lines.end(), lines.begin(), lines.end());
  for (const synth::KeyDown& k : truth.keyDowns) b.keyDowns.push_back({k.begin + static_cast<int64_t>(at), k.end + static_cast<int64_t>(at)});
  for (synth::FrameTruth f : truth.frames) {
    f.lineBegin += static_cast<int64_t>(at);
    f.dataBegin += static_cast<int64_t>(at);
    f.dataEnd += static_cast<int64_t>(at);
    b.frames.push_back(f);
  }
}

std::vector<std::string> Listen(const Baseband& b) {
  BeaconSearch search(kRate);
  constexpr std::size_t kBlock = 900;
  for (std::size_t i = 0; i < b.z.size(); i += kBlock) {
    const std::size_t n = std::min(kBlock, b.z.size() - i);
    search.Push(b.z.data() + i, b.heard.data() + i, n);
  }
  search.Finish();
  std::vector<std::string> lines;
  for (const HeardFrame& f : search.Frames()) lines.push_back(f.line);
  return lines;
}

struct PassesCase {
  const char* name;
  std::vector<Pass> passes;  // the first after a few seconds of noise, each other after a minute
  double snrDb;
};

class Passes : public testing::TestWithParam<PassesCase> {};

void PrintTo(const PassesCase& c, std::ostream* os) { *os << c.name; }

void ExpectExactlyTheirFrames(const PassesCase& c) {
  std::mt19937_64 rng(5);
  Baseband b;
  for (const Pass& p : c.passes) AddPass(b, p, b.z.empty() ? 5 : 60, c.snrDb, rng);
  EXPECT_EQ(Listen(b), b.lines);
}

TEST_P(Passes, GiveExactlyTheirFrames) { ExpectExactlyTheirFrames(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Keying, Passes,
    testing::Values(
        // The keyer's way: a word space between frames.
        PassesCase{"BackToBackAt14Wpm", {{14, 3, 11}}, -3},
        PassesCase{"BackToBackAt32Wpm", {{32, 4, 12}}, -3},
        // Two passes a minute apart, each at its own speed: the second is
        // not read at the first one's.
        PassesCase{"SecondPassAtItsOwnSpeed", {{16, 3, 13}, {25, 4, 14}}, 0},
        // Or shorter, at a lower SNR.
        PassesCase{"KeyDownWeightedShorter", {{26, 3, 33, 0, 3, 0, -0.15}}, -6},
        // Dahs that are not three dits: every edge after a dah leaves the
        // grid of dit slots (the speed has no line at half the dit rate),
        // and a dah read as three dits puts the elements after it out of place.
        PassesCase{"DahOf2_6Dits", {{22, 3, 34, 0, 2.6}}, -3},
        // Every element and gap up to 5 % longer or shorter.
        PassesCase{"JitterOf5Percent", {{20, 3, 36, 0, 3, 0.05}}, -3},
        // Frames with a pause of their own each, from a word space to seconds.
        PassesCase{"PausesOfAnyLength", {{22, 2, 15, 0}, {22, 2, 16, 0.4}, {22, 2, 17, 9}}, -3},
        // Just after a frame the next one is due: its "HI HI", half a second
        // on and faded 18 dB below its data, correlates too weakly for a look
        // anywhere else, but is still looked at there (else the look begins
        // in its data and lays "HI HI" on groups).
        PassesCase{"NextHiHiInAFadeAtMinus4Db", {{24, 2, 3, 0.5, 3, 0, 0, 0, 0.12}}, -4},
        PassesCase{"NextHiHiInAFadeAtMinus5Db", {{24, 2, 3, 0.5, 3, 0, 0, 0, 0.12}}, -5}),
    [](const testing::TestParamInfo<PassesCase>& info) { return std::string(info.param.name); });

// Frames after a pause of seconds, keyed with weighting. A start in the
// pause reads the frame's first groups out of the silence ("?? ?? ?? ?7 E5"
// before its first group, the frame's own "HI HI" read as data) and
// outscores the frame's own start against noise: where no key-down lies
// near, a start's level is the one its own decided key-down slots give
// (none), so the groups it lays in the pause cost next to nothing, and each
// start's ratio stands on the noise its own decision fits. A start one
// "HI HI" early reads the frame's own "HI HI" as its first group ("79" or
// "17") and outscores the right one against noise too. Against other keying
// (the frame's text read from any start) neither does: of the overlapping
// candidates the one kept is the one other keying explains least.
class PassesPlacedAgainstOtherKeying : public Passes {
 protected:
  void SetUp() override { ASSERT_TRUE(SetListenSetting("otherKeying", 3)); }
  void TearDown() override { SetListenSetting("otherKeying", 0); }
};

TEST_P(PassesPlacedAgainstOtherKeying, GiveExactlyTheirFrames) { ExpectExactlyTheirFrames(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Placement, PassesPlacedAgainstOtherKeying,
    testing::Values(PassesCase{"AfterAPauseOf12SecondsWeighted", {{21, 3, 44, 12, 3, 0, 0.11}}, 0},
                    PassesCase{"AfterAPauseOf15SecondsWeightedAt3Db", {{25, 3, 46, 15, 3, 0, 0.13}}, 3},
                    PassesCase{"AfterAPauseOf6SecondsWeightedMore", {{28, 3, 49, 6, 3, 0, 0.15}}, 0},
                    PassesCase{"HiHiReadAsAGroup", {{21, 3, 41, 12, 3, 0, 0.11}}, 0},
                    PassesCase{"HiHiReadAsAGroupAt18Wpm", {{18, 3, 45, 8, 3, 0, 0.11}}, 0},
                    // Key-down 15 % of a dit longer, after five seconds of
                    // noise: a start in the noise measures a better timing
                    // of its own than the right start does.
                    PassesCase{"KeyDownWeighted", {{24, 3, 32, 0, 3, 0, 0.15}}, 0}),
    [](const testing::TestParamInfo<PassesCase>& info) { return std::string(info.param.name); });

// With dahs of 3.1 dits the right start misreads its first group: the
// grid's dit is the frame's mean pitch, 1.35 % longer than the dit of
// "HI HI", so 40 slots on the data begin a dit before the grid's first
// unit, where the first group is held.
INSTANTIATE_TEST_SUITE_P(DISABLED_PlacementNotYetRight, Passes,
                         testing::Values(PassesCase{"FirstGroupBeforeTheGrid", {{21, 3, 41, 12, 3.1, 0, 0.11}}, 0}),
                         [](const testing::TestParamInfo<PassesCase>& info) { return std::string(info.param.name); });

// Keying the listening does not yet follow, kept here to be turned on when
// it does. With the long dah and with everything off at once, every frame
// but one is read exactly: the first group of a frame is read wrong (the
// group decision holds the first group to the grid's first unit, without
// the slack the later groups have). A speed creeping 3 % over four frames
// (either way) loses a frame or a group at its end: the scan's dit follows
// the frames kept halfway, and a frame's own dit is looked for only within
// a few tenths of a per cent of it.
INSTANTIATE_TEST_SUITE_P(
    DISABLED_KeyingNotYetFollowed, Passes,
    testing::Values(PassesCase{"DahOf3_4Dits", {{28, 3, 35, 0, 3.4}}, -3},
                    PassesCase{"SpeedCreepsUp", {{18, 4, 37, 0, 3, 0, 0, -0.03}}, -3},
                    PassesCase{"SpeedCreepsDown", {{30, 4, 38, 0, 3, 0, 0, 0.03}}, -3},
                    PassesCase{"EverythingOffAtOnce", {{25, 3, 39, 0, 3.3, 0.04, 0.1, 0.03}}, -3}),
    [](const testing::TestParamInfo<PassesCase>& info) { return std::string(info.param.name); });

// The same with the keyer's pitches measured on every candidate, the frames
// placed under them too (each character's start free, the grid's dit set
// by the dit's pitch), and the pause before the next "HI HI" key-up: the
// weighted key-down is read exactly (the dah of 3.4 dits still is not: the
// grid's dit is held within 2.5 % of the scan's), and a second pass at
// another speed is still not read at the first one's (a timing fitted to
// keying at the wrong speed makes it likelier).
class PassesMeasuringThePitches : public Passes {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetListenSetting("keyerPitches", 1));
    ASSERT_TRUE(SetListenSetting("pauseKeyUp", 1));
  }
  void TearDown() override {
    SetListenSetting("keyerPitches", ListenSettings{}.keyerPitches);
    SetListenSetting("pauseKeyUp", ListenSettings{}.pauseKeyUp);
  }
};

TEST_P(PassesMeasuringThePitches, GiveExactlyTheirFrames) { ExpectExactlyTheirFrames(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Keying, PassesMeasuringThePitches,
    testing::Values(PassesCase{"KeyDownWeighted", {{24, 3, 32, 0, 3, 0, 0.15}}, 0},
                    PassesCase{"DahOf2_6Dits", {{22, 3, 34, 0, 2.6}}, -3},
                    PassesCase{"SecondPassAtItsOwnSpeed", {{16, 3, 13}, {25, 4, 14}}, 0}),
    [](const testing::TestParamInfo<PassesCase>& info) { return std::string(info.param.name); });

// A keyer whose dah is 3.3 dits: the grid fitted to the frame (its dit the
// frame's mean pitch, some 2.5 % longer than the keyer's) reads the groups
// after long runs of dahs wrong, and a group read as two shifts the rest.
// Each frame kept is read again with the keyer's pitches measured, its
// data laid a word space after "HI HI" on the keyer's dit.
class PassesReadUnderThePitches : public Passes {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetListenSetting("keyerPitches", 2));
    ASSERT_TRUE(SetListenSetting("pitchesHiHiStart", 1));
    ASSERT_TRUE(SetListenSetting("timingMixture", 0));
  }
  void TearDown() override {
    const ListenSettings defaults;
    SetListenSetting("keyerPitches", defaults.keyerPitches);
    SetListenSetting("pitchesHiHiStart", defaults.pitchesHiHiStart);
    SetListenSetting("timingMixture", defaults.timingMixture);
  }
};

TEST_P(PassesReadUnderThePitches, GiveExactlyTheirFrames) { ExpectExactlyTheirFrames(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Keying, PassesReadUnderThePitches,
    testing::Values(PassesCase{"DahOf3_3DitsAt6Db", {{24, 2, 74, 0, 3.3}}, 6},
                    PassesCase{"DahOf3_3Dits", {{22, 2, 61, 0, 3.3}}, 0},
                    PassesCase{"DahOf3_3DitsWithJitterAtMinus3Db", {{22, 3, 57, 0, 3.3, 0.02}}, -3},
                    // A speed creeping down 3 % over four frames (with the
                    // pitches measured on every candidate as well, one
                    // character of its last frame is "?").
                    PassesCase{"SpeedCreepsDown", {{30, 4, 38, 0, 3, 0, 0, 0.03}}, -3}),
    [](const testing::TestParamInfo<PassesCase>& info) { return std::string(info.param.name); });

// Another station's text with a "HI HI" in it, keyed with a dah of 3.2
// dits: with the keyer's pitches measured on every candidate its start
// fits the text well enough to clear the frame's bar against noise (and
// "CQ CQ CQ DE" is read as "C7 C7 C7 DE"); the frames are placed under the
// held starts' timing, and only those kept are read under the pitches.
TEST(OtherStationsText, WithAHiHiIsNoFrame) {
  std::mt19937_64 rng(5);
  Baseband b;
  AddPass(b, {22, 0, 91, 1, 3.2}, 3, 0, rng, {"HI HI DE 7K1XYZ 5NN 5NN TU 73 73 CQ CQ CQ DE 7K1XYZ 7K1XYZ K"});
  EXPECT_EQ(Listen(b), std::vector<std::string>{});
}

// Samples not heard (digital silence where the receiver's audio was lost)
// say nothing: the groups they cover are "??", never values, and every other
// group of the frame stays in its place.
TEST(NotHeard, GroupsInADropoutAreUndecidedAndTheRestStayInPlace) {
  std::mt19937_64 rng(7);
  Baseband b;
  AddPass(b, {20, 3, 21}, 3, 0, rng);
  const synth::FrameTruth& second = b.frames[1];
  const int64_t from = second.dataBegin + (second.dataEnd - second.dataBegin) * 2 / 5;
  const int64_t to = from + static_cast<int64_t>(2 * kRate);
  for (int64_t i = from; i < to; ++i) {
    b.z[static_cast<std::size_t>(i)] = 0;
    b.heard[static_cast<std::size_t>(i)] = 0;
  }
  const std::vector<std::string> got = Listen(b);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], b.lines[0]);
  EXPECT_EQ(got[2], b.lines[2]);
  const std::string& want = b.lines[1];
  ASSERT_EQ(got[1].size(), want.size());
  int unknown = 0;
  for (std::size_t g = 6; g < want.size(); g += 3) {
    const std::string heard = got[1].substr(g, 2), sent = want.substr(g, 2);
    if (heard == sent) continue;
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_TRUE(heard[i] == '?' || heard[i] == sent[i])
          << "group " << (g - 6) / 3 << " written as " << heard << ", sent " << sent;
    }
    ++unknown;
  }
  // Two seconds at 20 WPM hold about two groups.
  EXPECT_GE(unknown, 1);
  EXPECT_LE(unknown, 4);
}

constexpr double kGroupsWpm = 20;
constexpr double kGroupsDit = 1.2 * kRate / kGroupsWpm;

// A pass at 20 WPM after 3 s of noise, and where each group of one of its
// frames lies: from its first key-down sample to one past its last.
Baseband PassAt20Wpm(int frames, uint64_t textSeed, double snrDb, uint64_t noiseSeed) {
  std::mt19937_64 rng(noiseSeed);
  Baseband b;
  AddPass(b, {kGroupsWpm, frames, textSeed}, 3, snrDb, rng);
  return b;
}

std::vector<std::pair<int64_t, int64_t>> GroupSpans(const Baseband& b, const synth::FrameTruth& frame) {
  std::vector<std::pair<int64_t, int64_t>> groups;
  for (const synth::KeyDown& d : b.keyDowns) {
    if (d.begin < frame.dataBegin || d.begin >= frame.dataEnd) continue;
    if (groups.empty() || d.begin - groups.back().second > 5 * kGroupsDit) groups.push_back({d.begin, d.end});
    groups.back().second = d.end;
  }
  return groups;
}

// A dropout over the whole of one group: whatever value the group's length
// leaves (only "00" is 38 dits of elements and gaps, only "EE" 2), it was not
// heard and is "??"; every other group is read in place.
struct WholeGroupCase {
  const char* name;
  uint64_t seed;  // of the frames' text
  int group;      // of the second frame, covered by the dropout
  const char* sent;
};

class WholeGroupNotHeard : public testing::TestWithParam<WholeGroupCase> {};

void PrintTo(const WholeGroupCase& c, std::ostream* os) { *os << c.name; }

TEST_P(WholeGroupNotHeard, IsUndecided) {
  const WholeGroupCase& c = GetParam();
  Baseband b = PassAt20Wpm(3, c.seed, 0, 13);
  const auto groups = GroupSpans(b, b.frames[1]);
  ASSERT_EQ(groups.size(), 23u);
  ASSERT_EQ(b.lines[1].substr(6 + 3 * static_cast<std::size_t>(c.group), 2), c.sent);
  const auto [from, to] = groups[static_cast<std::size_t>(c.group)];
  for (int64_t i = from - static_cast<int64_t>(kGroupsDit); i < to + static_cast<int64_t>(kGroupsDit); ++i) {
    b.z[static_cast<std::size_t>(i)] = 0;
    b.heard[static_cast<std::size_t>(i)] = 0;
  }
  std::vector<std::string> want = b.lines;
  want[1].replace(6 + 3 * static_cast<std::size_t>(c.group), 2, "??");
  EXPECT_EQ(Listen(b), want);
}

INSTANTIATE_TEST_SUITE_P(
    Dropout, WholeGroupNotHeard,
    testing::Values(WholeGroupCase{"LongestGroup", 9, 8, "00"}, WholeGroupCase{"ShortestGroup", 1, 11, "EE"}),
    [](const testing::TestParamInfo<WholeGroupCase>& info) { return std::string(info.param.name); });

// A recording cut inside a frame: the groups heard before the cut are read,
// the rest are "??" (they were never heard); a frame of which fewer than
// three groups were heard is not written at all (nearly all "??", and a
// few groups after a "HI HI" are what other text could lay there).
struct CutCase {
  const char* name;
  int groupsHeard;  // of the last frame, before the cut
  double snrDb;
};

class CutByTheEnd : public testing::TestWithParam<CutCase> {};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

TEST_P(CutByTheEnd, KeepsWhatWasHeard) {
  const CutCase& c = GetParam();
  Baseband b = PassAt20Wpm(2, 51, c.snrDb, 11);
  // The recording ends two dits into the word space after the last frame's
  // groupsHeard-th group.
  const auto groups = GroupSpans(b, b.frames.back());
  ASSERT_EQ(groups.size(), 23u);
  const int64_t cut = groups[static_cast<std::size_t>(c.groupsHeard) - 1].second + static_cast<int64_t>(2 * kGroupsDit);
  b.z.resize(static_cast<std::size_t>(cut));
  b.heard.resize(b.z.size());
  const std::vector<std::string> got = Listen(b);
  if (c.groupsHeard < 3) {
    EXPECT_EQ(got, std::vector<std::string>{b.lines[0]});
    return;
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], b.lines[0]);
  std::string want = b.lines[1].substr(0, 5 + 3 * static_cast<std::size_t>(c.groupsHeard));
  for (int g = c.groupsHeard; g < 23; ++g) want += " ??";
  EXPECT_EQ(got[1], want);
}

INSTANTIATE_TEST_SUITE_P(
    Recording, CutByTheEnd,
    testing::Values(CutCase{"AfterFiveGroups", 5, -3}, CutCase{"AfterFourGroupsAtMinus6Db", 4, -6},
                    CutCase{"AfterTwoGroups", 2, 0}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mrv::audio
