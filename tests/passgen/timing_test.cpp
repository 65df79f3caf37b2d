// The key-downs in the truth against the Morse book and the drawn keyer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/passgen/morse.h"
#include "tests/passgen/passgen_support.h"

namespace mrv::passgen {
namespace {

using test::ShortScene;

// One key-down of a text as the book keys it: its length and the gap after
// it, in dits (the gap after the last one is the word space).
struct BookElement {
  // Key-down length: 1 for a dit, 3 for a dah.
  double units;
  // Silence after the key-down: 1 inside a character, 3 between characters, 7 at the end of a
  // word.
  double gapUnits;
};

// Elements come out in keying order, so a test can compare them by index with one frame's
// key-downs. A space must have an empty code: it adds no element and shows only as the 7 dits
// after the element before it. "HI HI" gives 4 + 2 + 4 + 2 = 12 elements, and the sixth carries
// the first word space.
std::vector<BookElement> Book(const std::string& text) {
  std::vector<BookElement> book;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view code = MorseCode(text[i]);
    for (std::size_t e = 0; e < code.size(); ++e) {
      const bool lastOfChar = e + 1 == code.size();
      // The end of the text counts as the end of a word, so the last element gets 7 dits too.
      const bool lastOfWord = i + 1 == text.size() || text[i + 1] == ' ';
      book.push_back({code[e] == '-' ? 3.0 : 1.0, !lastOfChar ? 1.0 : (lastOfWord ? 7.0 : 3.0)});
    }
  }
  return book;
}

// Keeps the order of the elements within each frame. A frame without key-downs leaves an empty
// list, and an element whose frame index lies outside rec.frames makes at() throw.
std::vector<std::vector<TruthElement>> ElementsByFrame(const Recording& rec) {
  std::vector<std::vector<TruthElement>> frames(rec.frames.size());
  for (const TruthElement& element : rec.elements) frames.at(static_cast<std::size_t>(element.frame)).push_back(element);
  return frames;
}

TEST(PassgenTiming, PlainKeysToTheBookAtTheDrawnSpeed) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    Scene scene = ShortScene("plain", seed, 10, 3);
    scene.clockOffset = 0.004;  // the dit is counted in the written file's samples
    const Recording rec = Render(scene);
    // A dit lasts 1.2 / wpm seconds. At 28 wpm, a rate of 8000 and an offset of 0.004 that is 1.2
    // / 28 * 8000 * 1.004 = 344.2 samples.
    const double dit = 1.2 / scene.passes[0].keyer.wpm * scene.rate * (1 + scene.clockOffset);
    const auto byFrame = ElementsByFrame(rec);
    ASSERT_EQ(rec.frames.size(), 3u);
    for (std::size_t f = 0; f < rec.frames.size(); ++f) {
      const TruthFrame& frame = rec.frames[f];
      EXPECT_NEAR(frame.ditSamples, dit, 1e-6 * dit);
      const std::vector<BookElement> book = Book(frame.text);
      const std::vector<TruthElement>& elements = byFrame[f];
      // The loop below indexes the book by the elements' positions, so the counts must agree
      // before it runs.
      ASSERT_EQ(elements.size(), book.size()) << frame.text;
      // "HI HI" is 12 key-downs, the groups begin after a word space.
      EXPECT_EQ(frame.lineBegin, elements[0].begin);
      EXPECT_EQ(frame.lineEnd, elements[11].end);
      EXPECT_EQ(frame.dataBegin, elements[12].begin);
      EXPECT_NEAR(static_cast<double>(frame.dataBegin - frame.lineEnd), 7 * dit, 1.0);
      for (std::size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " frame " + std::to_string(f) + " element " + std::to_string(i));
        // Edges are whole samples while a dit is not, so a length between two rounded edges can be
        // off by up to one sample.
        EXPECT_NEAR(static_cast<double>(elements[i].end - elements[i].begin), book[i].units * dit, 1.0);
        if (i + 1 < elements.size()) {
          EXPECT_NEAR(static_cast<double>(elements[i + 1].begin - elements[i].end), book[i].gapUnits * dit, 1.0);
        }
      }
    }
  }
}

TEST(PassgenTiming, BackToBackFramesAreAWordSpaceApart) {
  const Recording rec = Render(ShortScene("plain", 11, 0, 4));
  const auto byFrame = ElementsByFrame(rec);
  ASSERT_EQ(byFrame.size(), 4u);
  for (std::size_t f = 1; f < byFrame.size(); ++f) {
    const double gap = static_cast<double>(byFrame[f].front().begin - byFrame[f - 1].back().end);
    // The word space is measured in dits of the frame before it, the one that has just ended.
    EXPECT_NEAR(gap, 7 * rec.frames[f - 1].ditSamples, 1.0) << "before frame " << f;
    EXPECT_EQ(rec.frames[f].lineBegin, byFrame[f].front().begin);
  }
}

TEST(PassgenTiming, PausesAddToTheWordSpaceAndChange) {
  for (const std::uint64_t seed : {4u, 5u, 6u}) {
    Scene scene = ShortScene("paused", seed, 0, 6);
    scene.rate = 8000;
    const Recording rec = Render(scene);
    const auto byFrame = ElementsByFrame(rec);
    ASSERT_EQ(byFrame.size(), 6u);
    // Samples of the written file per true second: a pause of 3 s at a rate of 8000 and an offset
    // of 0.005 takes 24120 samples.
    const double fsTrue = scene.rate * (1 + scene.clockOffset);
    for (std::size_t f = 1; f < byFrame.size(); ++f) {
      const double gap = static_cast<double>(byFrame[f].front().begin - byFrame[f - 1].back().end);
      // pauses[f - 1] lies between frames f - 1 and f, so six frames use five pauses. A pause of
      // zero leaves the bare word space.
      EXPECT_NEAR(gap, 7 * rec.frames[f - 1].ditSamples + scene.passes[0].pauses[f - 1] * fsTrue, 1.0);
    }
  }
  // Over a long pass the pauses take different sizes, back to back among them.
  const Scene scene = Draw("paused", 9, 0, 40);
  // This scene comes from Draw because ShortScene caps each pause at 3 s, and the check for one
  // above 60 s could then never pass. It is not rendered.
  const std::vector<double>& pauses = scene.passes[0].pauses;
  ASSERT_EQ(pauses.size(), 39u);
  EXPECT_GT(std::count(pauses.begin(), pauses.end(), 0.0), 0);
  EXPECT_GT(*std::max_element(pauses.begin(), pauses.end()), 60.0);
  EXPECT_GT(std::count_if(pauses.begin(), pauses.end(), [](double p) { return p > 0 && p < 60; }), 0);
}

// Bad keying: every key-down and gap within the drawn ratio, jitter and
// weighting of the dit at its frame (which creeps but little within one).
TEST(PassgenTiming, BadKeyingStaysWithinItsDrawnFaults) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    const Scene scene = ShortScene("keying", seed, 10, 2);
    const KeyerStyle& style = scene.passes[0].keyer;
    const Recording rec = Render(scene);
    const auto byFrame = ElementsByFrame(rec);
    double dahs = 0, dits = 0;
    int dahCount = 0, ditCount = 0;
    for (std::size_t f = 0; f < byFrame.size(); ++f) {
      const double dit = rec.frames[f].ditSamples;
      // The truth gives one dit per frame though the speed may move within it, so the full drawn
      // creep plus a small margin is allowed.
      const double creep = std::abs(style.creep) + 0.002;
      const std::vector<BookElement> book = Book(rec.frames[f].text);
      ASSERT_EQ(byFrame[f].size(), book.size());
      for (std::size_t i = 0; i < book.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " frame " + std::to_string(f) + " element " + std::to_string(i));
        const double units = book[i].units == 3 ? style.dahRatio : 1.0;
        const double length = static_cast<double>(byFrame[f][i].end - byFrame[f][i].begin);
        // Weighting is in dits and lengthens dits and dahs by the same amount. The gap below loses
        // as much, so the sum stays: with 0.1, a dit of 1.1 and a gap of 0.9 still make 2.
        const double nominal = (units + style.weighting) * dit;
        // Jitter and creep scale with the element's length, while the 2 samples cover rounding.
        // For a ratio of 3, a jitter of 0.05 and a creep of 0.012 the slack is 0.186 dit plus 2.
        const double slack = units * dit * (style.jitter + creep) + 2;
        EXPECT_NEAR(length, nominal, slack);
        (units == 1 ? dits : dahs) += length;
        ++(units == 1 ? ditCount : dahCount);
        if (i + 1 < book.size()) {
          const double gap = static_cast<double>(byFrame[f][i + 1].begin - byFrame[f][i].end);
          EXPECT_NEAR(gap, (book[i].gapUnits - style.weighting) * dit, book[i].gapUnits * dit * (style.jitter + creep) + 2);
        }
      }
    }
    // On average the jitter cancels: the dah/dit ratio is the drawn one, weighted.
    EXPECT_NEAR((dahs / dahCount) / (dits / ditCount), (style.dahRatio + style.weighting) / (1 + style.weighting), 0.05);
  }
}

TEST(PassgenTiming, CreepChangesTheSpeedOverThePass) {
  Scene scene = ShortScene("keying", 21, 10, 6);
  // Set after the draw, so the bounds below hold for a known creep whatever the seed gave.
  scene.passes[0].keyer.creep = 0.03;
  const Recording rec = Render(scene);
  ASSERT_EQ(rec.frames.size(), 6u);
  // Faster by nearly 3 % at the last frame: its dit is shorter.
  const double ratio = rec.frames.back().ditSamples / rec.frames.front().ditSamples;
  // Dit length goes as one over the speed, so the two bounds, 0.980 here and 0.971 below, stand
  // for a gain between 2 % and 3 %.
  EXPECT_LT(ratio, 1 / 1.02);
  EXPECT_GT(ratio, 1 / 1.03);
}

TEST(PassgenTiming, TwoPassesAreAMinuteApartAtTheirOwnSpeeds) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    // ShortScene would pull both starts down to 1 s at most and destroy the spacing under test, so
    // the scene is drawn whole.
    const Scene scene = Draw("twopass", seed, 0, 4);
    ASSERT_EQ(scene.passes.size(), 2u);
    EXPECT_GE(scene.passes[1].startSeconds, 60);
    EXPECT_NE(scene.passes[0].keyer.wpm, scene.passes[1].keyer.wpm);
    EXPECT_NE(scene.passes[0].tone.baseHz, scene.passes[1].tone.baseHz);
    // The speeds are compared on the drawn scene, since raising both to 28 wpm in this copy can
    // make them equal.
    Scene quick = scene;
    for (PassScene& pass : quick.passes) pass.keyer.wpm = std::max(pass.keyer.wpm, 28.0);
    quick.rate = 8000;
    const Recording rec = Render(quick);
    ASSERT_EQ(rec.frames.size(), 4u);
    const auto byFrame = ElementsByFrame(rec);
    // Frames 0 and 1 belong to the first pass, 2 and 3 to the second. The silence between them
    // must last at least 60 * 8000 = 480000 samples.
    EXPECT_GE(static_cast<double>(byFrame[2].front().begin - byFrame[1].back().end), 60.0 * quick.rate);
  }
}

}  // namespace
}  // namespace mrv::passgen
