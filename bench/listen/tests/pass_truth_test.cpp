#include "bench/listen/pass_truth.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/synth/beacon_synth.h"

namespace mrv::bench {
namespace {

constexpr int kDit = 10;
const std::string kLine = "HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF";

// A truth file of one frame keyed to the book at a dit of 10 samples from
// sample 100, every element listed; `extra` is appended.
std::string TruthText(int64_t samples, const std::string& extra) {
  std::string elements;
  int64_t at = 100, dataBegin = 0, end = 0;
  int chars = 0;
  for (size_t i = 0; i < kLine.size(); ++i) {
    if (kLine[i] == ' ') {
      at += 4 * kDit;  // a word gap of 7 after the character gap of 3
      continue;
    }
    if (chars++ == 4) dataBegin = at;
    for (char e : mrv::synth::MorseCode(kLine[i])) {
      const int64_t len = e == '-' ? 3 * kDit : kDit;
      elements += "element\t0\t" + std::to_string(at) + "\t" + std::to_string(at + len) + "\n";
      end = at + len;
      at += len + kDit;
    }
    at += 2 * kDit;
  }
  return "# passgen truth 1\nfamily\tdropout\nseed\t7\nsnr_db\t-6\nrate\t8000\nchannels\t1\nsamples\t" +
         std::to_string(samples) + "\ncontainer\twav\nnoise_sigma\t0.01\nparam\twpm\t20\nframe\t0\t100\t" +
         std::to_string(end) + "\t" + std::to_string(dataBegin) + "\t10\t0\t" + kLine + "\n" + elements +
         "tone\t0\t800\t0.5\ntone\t1000\t900\t0.25\n" + extra;
}

std::vector<int> HiddenOf(const PassTruth& t) {
  std::vector<int> groups;
  const std::vector<bool> hidden = HiddenGroups(t, t.frames.at(0));
  for (int g = 0; g < static_cast<int>(hidden.size()); ++g)
    if (hidden[g]) groups.push_back(g);
  return groups;
}

TEST(PassTruthTest, ReadsTheRecordsAndTellsWhichGroupsTheRecordingHolds) {
  PassTruth whole;
  std::string error;
  ASSERT_TRUE(ParsePassTruth(TruthText(1000000, ""), whole, error)) << error;
  EXPECT_EQ(whole.family, "dropout");
  EXPECT_EQ(whole.rate, 8000);
  EXPECT_EQ(whole.params.at("wpm"), "20");
  ASSERT_EQ(whole.frames.size(), 1u);
  EXPECT_EQ(whole.frames[0].text, kLine);
  EXPECT_FALSE(whole.frames[0].complete);
  EXPECT_EQ(whole.frames[0].dataEnd, whole.elements.back().end);  // the groups end with the last element
  EXPECT_TRUE(HiddenOf(whole).empty());

  // An element of group 1's "7" ("A6" has 2 + 5 elements, "0" 5): a dropout over it hides that group alone.
  const PassElement& inGroup1 = whole.elements[12 + 7 + 5 + 2];
  PassTruth dropped;
  ASSERT_TRUE(ParsePassTruth(TruthText(1000000, "dropout\t" + std::to_string(inGroup1.begin + 1) + "\t" +
                                                    std::to_string(inGroup1.end - 1) + "\n"),
                             dropped, error));
  EXPECT_EQ(HiddenOf(dropped), (std::vector<int>{1}));

  // The recording ends inside the last element of group 21: groups 21 and 22 are cut.
  size_t lastOf21 = 0;
  for (char c : (kLine.substr(0, 6 + 3 * 22 - 1))) lastOf21 += c == ' ' ? 0 : mrv::synth::MorseCode(c).size();
  PassTruth cut;
  ASSERT_TRUE(ParsePassTruth(TruthText(whole.elements[lastOf21 - 1].end - 1, ""), cut, error));
  EXPECT_EQ(HiddenOf(cut), (std::vector<int>{21, 22}));
}

TEST(PassTruthTest, InterpolatesTheTone) {
  PassTruth t;
  std::string error;
  ASSERT_TRUE(ParsePassTruth(TruthText(1000, ""), t, error)) << error;
  EXPECT_DOUBLE_EQ(t.ToneHz(500), 850);
  EXPECT_DOUBLE_EQ(t.Amplitude(250), 0.4375);
  EXPECT_DOUBLE_EQ(t.ToneHz(-5), 800);
  EXPECT_DOUBLE_EQ(t.ToneHz(5000), 900);
}

TEST(PassTruthTest, AMalformedRecordIsNamedByItsLine) {
  PassTruth t;
  std::string error;
  EXPECT_FALSE(ParsePassTruth("# passgen truth 1\nrate\t8000\nframe\t0\t1\n", t, error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_FALSE(ParsePassTruth("rate\tabc\n", t, error));
  EXPECT_FALSE(ParsePassTruth("family\tplain\n", t, error));  // no rate
}

}  // namespace
}  // namespace mrv::bench
