// "No frame" as other Morse keying: slots keyed here on a grid of whole dits,
// each slot's log-likelihood ratio that of a Rician envelope in noise. A
// beacon frame scored as the listener scores it ("HI HI" as known, its data
// as the group decision's sum over every value) clearly beats every
// explanation without a frame, one spoilt group and all; other text ("HI HI"
// and words of letters included) loses to it, and so does the frame read
// from a start one "HI " off; silence costs the alternative little.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio/frame_dp.h"
#include "audio/group_decision.h"
#include "audio/morse.h"
#include "audio/other_keying.h"

namespace mrv::audio {
namespace {

// Key-down slots of `text` (words apart by spaces) on whole dits.
std::vector<char> Key(const std::string& text) {
  std::vector<char> on;
  bool first = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (!first) on.insert(on.end(), text[i - 1] == ' ' ? kWordGap : kCharGap, 0);
    first = false;
    const auto c = std::find_if(kTextMorse.begin(), kTextMorse.end(), [&](const MorseChar& m) { return m.c == text[i]; });
    const std::string_view code = c->code;
    for (std::size_t e = 0; e < code.size(); ++e) {
      if (e > 0) on.push_back(0);
      on.insert(on.end(), code[e] == '-' ? kDahSlots : kDitSlots, 1);
    }
  }
  return on;
}

constexpr int kLead = 7;  // key-up slots a frame is scored from before its "HI HI"

// A beacon frame's text: "HI HI" and 23 groups of two hexadecimal digits.
std::string Frame(unsigned seed) {
  std::mt19937 rng(seed);
  std::string text = "HI HI";
  for (int g = 0; g < 23; ++g) {
    text += ' ';
    for (int c = 0; c < 2; ++c) text += "0123456789ABCDEF"[rng() % 16];
  }
  return text;
}

// Each slot's log-likelihood ratio, key-down against key-up, for the keying
// `on` heard at rho (the key-down energy over the noise's), with silence
// around it.
std::vector<double> Hear(const std::vector<char>& on, double rho, unsigned seed, int silence = 60) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, std::sqrt(0.5));
  std::vector<double> l;
  const auto slot = [&](bool down) {
    const std::complex<double> s(down ? std::sqrt(rho) : 0.0, 0.0), n(noise(rng), noise(rng));
    l.push_back(RicianLlr(rho, std::norm(s + n)));
  };
  for (int i = 0; i < silence; ++i) slot(false);
  for (char c : on) slot(c != 0);
  for (int i = 0; i < silence; ++i) slot(false);
  return l;
}

// The listener's ratio for a frame whose leading key-up slots begin at
// `from`: "HI HI" known, the data as the group decision's sum over every
// value of the 23 groups (1/256 each), against no frame over the same slots.
double FrameScore(const std::vector<double>& l, std::size_t from) {
  const std::vector<char> hihi = Key("HI HI");
  const std::size_t dataIndex = from + kLead + hihi.size() + kWordGap;
  double known = 0;
  for (std::size_t i = 0; i < hihi.size(); ++i) known += hihi[i] ? l[from + kLead + i] : 0;
  std::vector<double> dit, dah;
  for (std::size_t k = dataIndex; k < l.size(); ++k) {
    dit.push_back(l[k]);
    dah.push_back(k + 2 < l.size() ? l[k] + l[k + 1] + l[k + 2] : -1e4);
  }
  const KeyingShape shape{.units = 1, .dah = 3, .dahDits = 3, .charSlack = 0, .wordSlack = 0};
  const FrameDecision d = DecideGroups(dit, dah, shape, 2000);
  const std::size_t last = dataIndex + static_cast<std::size_t>(d.end);
  const std::vector<double> extent(l.begin() + static_cast<std::ptrdiff_t>(from), l.begin() + static_cast<std::ptrdiff_t>(last));
  return FrameOverOtherKeying({extent, dataIndex - from, dit, dah, static_cast<std::size_t>(d.end), shape}, {known, d.logZ, 23}, 0);
}

TEST(OtherKeying, ABeaconFrameClearlyBeatsEveryExplanationWithoutOne) {
  for (unsigned seed : {1u, 2u, 3u}) {
    for (double rho : {12.0, 5.0}) {
      const std::vector<double> l = Hear(Key(Frame(seed)), rho, seed);
      EXPECT_GT(FrameScore(l, 60 - kLead), 30) << "seed " << seed << " rho " << rho;
    }
  }
}

TEST(OtherKeying, OtherTextOnTheSameGridLosesToIt) {
  const char* const texts[] = {
      "CQ CQ CQ DE JA1XYZ JA1XYZ K QRZ QRZ TNX FER CALL UR RST 599 599 HW CPY WX HR IS SUNNY ES WARM BK",
      "HI HI TNX QSO DR OM GL ES 73 SK QRT CUL HPE CUAGN SN BEST RGDS OP IS JOHN QTH TOKYO PSE QSL VIA BURO",
      "VVV VVV QST QST DE W1AW W1AW QST THE MEMBERS BULLETIN FOLLOWS IN FULL AT THE HOUR",
  };
  for (const char* text : texts) {
    for (double rho : {12.0, 5.0}) {
      const std::vector<double> l = Hear(Key(text), rho, 7);
      for (std::size_t from = 60 - kLead; from < 60 - kLead + 40; from += 4) {
        EXPECT_LT(FrameScore(l, from), 0) << text << " rho " << rho << " from slot " << from;
      }
    }
  }
}

// Read one "HI " late, the frame's second "HI" is its first and its first
// group its second "HI"; one "HI " early, its first "HI" lies in the silence
// and the frame's "HI HI" is read as a group. Either way all the rest fits
// (and tells that a frame is there); only the misread part tells the starts
// apart, by less where the keying is weaker.
TEST(OtherKeying, AFrameReadOneHiOffLosesToTheRightStart) {
  const std::size_t hiSlots = Key("HI").size() + kWordGap;
  for (unsigned seed : {4u, 5u, 6u}) {
    for (const auto& [rho, margin] : {std::pair{12.0, 50.0}, std::pair{5.0, 8.0}}) {
      const std::vector<double> l = Hear(Key(Frame(seed)), rho, seed);
      const double right = FrameScore(l, 60 - kLead);
      EXPECT_GT(right, FrameScore(l, 60 - kLead + hiSlots) + margin) << "late, seed " << seed << " rho " << rho;
      EXPECT_GT(right, FrameScore(l, 60 - kLead - hiSlots) + margin) << "early, seed " << seed << " rho " << rho;
    }
  }
}

TEST(OtherKeying, SilenceCostsTheAlternativeLittleAndTextIsTextNotACoin) {
  const KeyingShape grid{.units = 1, .dah = 3, .dahDits = 3, .charSlack = 0, .wordSlack = 0};
  const auto heard = [](const std::vector<double>& l) {
    return [&l](std::size_t t, bool dah) { return dah ? l[t] + (t + 1 < l.size() ? l[t + 1] : 0) + (t + 2 < l.size() ? l[t + 2] : 0) : l[t]; };
  };
  const std::vector<double> silence(600, 0.0);
  EXPECT_LT(std::abs(CharacterTextLlr(silence.size(), grid, heard(silence), 0.5)), 5);
  const std::vector<double> text = Hear(Key("CQ CQ DE JA1XYZ K"), 12, 10, 0);
  double coin = 0;
  for (double x : text) coin += std::log((1 + std::exp(x)) / 2);
  EXPECT_GT(CharacterTextLlr(text.size(), grid, heard(text), 0.5), coin + 50);
}

// A frame with one group keyed wrongly (a character that is no hexadecimal
// digit) still clearly beats other text: its other 22 groups tell that it is
// a frame.
TEST(OtherKeying, AFrameWithOneSpoiltGroupStillBeatsOtherText) {
  for (unsigned seed : {7u, 8u}) {
    std::string text = Frame(seed);
    text[text.size() - 20] = 'Q';
    const std::vector<double> l = Hear(Key(text), 12, seed);
    EXPECT_GT(FrameScore(l, 60 - kLead), 30) << "seed " << seed;
  }
}

}  // namespace
}  // namespace mrv::audio
