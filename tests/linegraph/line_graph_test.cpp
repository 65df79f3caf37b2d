/*
 * Checks the line graph by drawing on a canvas that records each call, then comparing the recorded
 * positions, texts, pens and fonts. The frame (scale, ratio ticks, axis, frame ticks, caption) is
 * drawn before the curve (title, then markers and segments), whose heights are an item's values
 * divided by a maximum. Throughout, n is the index of the last frame, so a graph has n + 1 points
 * and n segments. Pen and font settings stay on the canvas from one call to the next, which is why
 * some tests check the state left behind or clear only the recorded operations.
 */
#include "linegraph/line_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "tests/linegraph/recording_canvas.h"
#include "tests/support/store_values.h"

namespace mrv {
namespace {

using test::Cell;

void SetValue(TelemetryStore& store, int item, int frame, std::string_view shown) {
  test::SetItemValue(store, item, frame, shown);
}

// Frames 0 .. n, every value 0.0 and every maximum 100.0.
TelemetryStore StoreOfFrames(int n) {
  // Frame indexes start at 0, so a last index of n needs n + 1 rows.
  TelemetryStore store = test::StoreWithRows(n + 1);
  for (std::string& max : store.MaxValue) max = Cell("100.0");
  return store;
}

using testing_canvas::Op;
using testing_canvas::RecordingCanvas;

// For positions computed with factors such as 0.1 × n, which carry rounding error; coordinates
// passed on unchanged are compared exactly.
constexpr double kEps = 1e-9;


TEST(GraphNumberLabel, PlainDecimalWithASpaceOnEachSide) {
  // The tick heights come from repeated subtraction and carry a small residue, which the label
  // must hide: 0.10000000000000014 reads 0.1. A minus sign takes the place of the leading space.
  const std::pair<double, const char*> cases[] = {
      {1.0, " 1 "},       {0.9, " 0.9 "},    {1.0 - 0.1 - 0.1 - 0.1, " 0.7 "},
      {50.0, " 50 "},     {0.125, " 0.125 "}, {-0.5, "-0.5 "},
      {0.10000000000000014, " 0.1 "}};
  for (const auto& [value, label] : cases) EXPECT_EQ(GraphNumberLabel(value), label) << value;
}

// The frame of n = 1 and n = 49: scale, frame ticks and their labels.
class FrameOfFramesTest : public testing::TestWithParam<int> {};

// The scale leaves a tenth of n free on the left and right, so n = 49 spans -4.9 to 53.9. Ticks
// stand at x = 0 to n while their labels read 1 to n + 1.
TEST_P(FrameOfFramesTest, ScaleFrameTicksAndLabelsCountFromOne) {
  const int n = GetParam();
  RecordingCanvas canvas;
  DrawGraphFrame(canvas, n);

  const Op& scale = canvas.ops.front();
  ASSERT_EQ(scale.kind, Op::Scale);
  EXPECT_NEAR(scale.a[0], -0.1 * n, kEps);
  EXPECT_DOUBLE_EQ(scale.a[1], 1.1);
  EXPECT_NEAR(scale.a[2], 1.1 * n, kEps);
  EXPECT_DOUBLE_EQ(scale.a[3], -0.2);

  std::vector<Op> ticks;
  for (const Op& line : canvas.Of(Op::Line)) {
    // Only frame ticks are vertical; the ratio ticks and the axis keep one height.
    if (line.a[0] == line.a[2]) ticks.push_back(line);
  }
  std::vector<Op> labels;
  for (const Op& text : canvas.Of(Op::Text)) {
    // No other text has this height: ratio labels stand 0.02 above their tick, the lowest at about
    // 0.12, and the caption at -0.1.
    if (text.a[1] == -0.02) labels.push_back(text);
  }
  // The loop below indexes both lists up to n, so a wrong size has to end the test here.
  ASSERT_EQ(ticks.size(), static_cast<std::size_t>(n + 1));
  ASSERT_EQ(labels.size(), static_cast<std::size_t>(n + 1));
  for (int j = 1; j <= n + 1; ++j) {
    const Op& tick = ticks[j - 1];
    EXPECT_EQ(tick.a[0], j - 1);
    EXPECT_EQ(tick.a[1], 0.0);
    EXPECT_EQ(tick.a[3], 0.04);
    EXPECT_EQ(labels[j - 1].text, " " + std::to_string(j) + " ");
    EXPECT_NEAR(labels[j - 1].a[0], (j - 1) - 0.02 * n, kEps);
  }
  // The frame axis is the only long line.
  const std::vector<Op> lines = canvas.Of(Op::Line);
  int axes = 0;
  for (const Op& line : lines) {
    // Ratio ticks are 0.02 × n wide and frame ticks 0.04 high, so both limits lie just above them
    // and only the axis gets through.
    if (std::fabs(line.a[2] - line.a[0]) > 0.03 * n || std::fabs(line.a[3] - line.a[1]) > 0.05) {
      ++axes;
      EXPECT_EQ(line.a[0], 0.0);
      EXPECT_EQ(line.a[1], 0.0);
      EXPECT_EQ(line.a[2], n);
      EXPECT_EQ(line.a[3], 0.0);
    }
  }
  EXPECT_EQ(axes, 1);
  // Ten ratio ticks on each of two sides, the axis, and one tick per frame.
  EXPECT_EQ(lines.size(), 20u + 1u + static_cast<std::size_t>(n + 1));
}

TEST_P(FrameOfFramesTest, CurveIsOneSegmentPerFrameWithMarkersOfOneHundredthOfN) {
  const int n = GetParam();
  const TelemetryStore store = StoreOfFrames(n);
  RecordingCanvas canvas;
  DrawGraphFrame(canvas, n);
  // Drops the recorded frame but leaves pen and font as the frame set them, as in a real drawing.
  canvas.ops.clear();
  DrawGraphCurve(canvas, 2, n, store);

  const std::vector<Op> circles = canvas.Of(Op::Circle);
  // Each segment draws a marker at both of its ends, so an inner frame gets two and n segments
  // give 2 × n circles.
  ASSERT_EQ(circles.size(), static_cast<std::size_t>(2 * n));
  for (const Op& c : circles) EXPECT_NEAR(c.a[2], 0.01 * n, kEps);
  const std::vector<Op> segments = canvas.Of(Op::Line);
  ASSERT_EQ(segments.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(segments.front().a[0], 0.0);
  EXPECT_EQ(segments.back().a[2], n);
}

// 1 and 49 are the smallest and largest n that are drawn, giving 2 and 50 frames; the lambda names
// the cases n1 and n49.
INSTANTIATE_TEST_SUITE_P(TwoAndFiftyFrames, FrameOfFramesTest, testing::Values(1, 49),
                         [](const testing::TestParamInfo<int>& info) { return "n" + std::to_string(info.param); });

TEST(DrawGraphFrame, TenRatioTicksOnBothSidesTheTenthAHairAboveOneTenth) {
  const int n = 10;
  RecordingCanvas canvas;
  DrawGraphFrame(canvas, n);
  // Scale, pen, ten ticks (label, left line, right line, label), the axis,
  // n + 1 frame ticks with labels, the caption.
  std::string expected = "SWP";
  for (int i = 0; i < 10; ++i) expected += "TLLT";
  expected += "L";
  for (int j = 0; j <= n; ++j) expected += "LT";
  expected += "T";
  EXPECT_EQ(canvas.Signature(), expected);

  const char* labels[] = {" 1 ",   " 0.9 ", " 0.8 ", " 0.7 ", " 0.6 ",
                          " 0.5 ", " 0.4 ", " 0.3 ", " 0.2 ", " 0.1 "};
  for (int k = 0; k < 10; ++k) {
    // Three operations (scale, pen width, pen colour) come before the ticks and each tick takes
    // four, so tick k starts at 3 + 4 × k.
    const Op* at = &canvas.ops[3 + 4 * k];
    const double t = at[1].a[1];
    EXPECT_NEAR(t, 1.0 - 0.1 * k, 1e-12);
    EXPECT_EQ(at[0].text, labels[k]);
    EXPECT_NEAR(at[0].a[0], -0.1 * n, kEps);
    EXPECT_DOUBLE_EQ(at[0].a[1], t + 0.02);
    EXPECT_NEAR(at[1].a[0], -0.02 * n, kEps);
    EXPECT_EQ(at[1].a[2], 0.0);
    EXPECT_EQ(at[1].a[3], t);
    EXPECT_EQ(at[2].a[0], n);
    EXPECT_NEAR(at[2].a[2], n + 0.02 * n, kEps);
    EXPECT_EQ(at[2].a[1], t);
    EXPECT_EQ(at[3].text, labels[k]);
    EXPECT_NEAR(at[3].a[0], n + 0.025 * n, kEps);
    EXPECT_EQ(at[0].pen, kColorBlack);
    EXPECT_EQ(at[1].penWidth, 1);
  }
  // The left line of the tenth tick. Nine subtractions of 0.1 from 1.0 leave 0.10000000000000014,
  // whereas 1.0 - 0.1 × 9 would give 0.09999999999999998 and fail the first check below.
  const double tenth = canvas.ops[3 + 4 * 9 + 1].a[1];
  EXPECT_GT(tenth, 0.1);
  EXPECT_LT(tenth - 0.1, 1e-12);
}

TEST(DrawGraphFrame, CaptionWithItsFullWidthSpaceInTheCanvasFont) {
  RecordingCanvas canvas;
  DrawGraphFrame(canvas, 4);
  const Op& caption = canvas.ops.back();
  ASSERT_EQ(caption.kind, Op::Text);
  EXPECT_EQ(caption.text, "縦軸：最大値に対する比率、\u3000横軸：データ数");
  EXPECT_NEAR(caption.a[0], 0.4, kEps);
  EXPECT_DOUBLE_EQ(caption.a[1], -0.1);
  // The frame sets no font, so this is the size the canvas started with.
  EXPECT_DOUBLE_EQ(caption.fontPoints, 9.75);
  EXPECT_FALSE(caption.fontBold);
  EXPECT_EQ(canvas.penWidth(), 1);
  EXPECT_EQ(canvas.pen(), kColorBlack);
}

TEST(DrawGraphCurve, BoldTitleAtTwelvePointsThenMarkersAndSegmentsInOrder) {
  const int n = 3;
  TelemetryStore store = StoreOfFrames(n);
  const char* values[] = {"50.0", "100.0", "-20.0", "0.0"};
  for (int f = 0; f <= n; ++f) SetValue(store, 5, f, values[f]);
  RecordingCanvas canvas;
  // A red pen beforehand shows that the title sets black for itself instead of using whatever
  // colour is in force.
  canvas.SetPenColor(kColorLightRed);
  canvas.ops.clear();
  DrawGraphCurve(canvas, 5, n, store);

  // Pen colour, bold on, size 12, title, bold off, size 10, pen width 3; then for each segment pen
  // colour, marker, line, marker. The seven leading operations give the offset 7 used below.
  EXPECT_EQ(canvas.Signature(), "PBZTBZW" + std::string("POLO") + "POLO" + "POLO");
  const Op& title = canvas.ops[3];
  EXPECT_EQ(title.text, "バッテリ中間端子電圧");
  EXPECT_NEAR(title.a[0], 0.3 * n, kEps);
  EXPECT_DOUBLE_EQ(title.a[1], 1.08);
  EXPECT_TRUE(title.fontBold);
  EXPECT_DOUBLE_EQ(title.fontPoints, 12.0);
  EXPECT_EQ(title.pen, kColorBlack);

  const double y[] = {0.5, 1.0, -0.2, 0.0};
  for (int i = 1; i <= n; ++i) {
    const Op* step = &canvas.ops[7 + 4 * (i - 1)];
    EXPECT_EQ(step[0].pen, kColorLightRed);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(step[k].pen, kColorLightRed);
      EXPECT_EQ(step[k].penWidth, 3);
      // No fill operation is in the signature, so this colour comes from the settings the canvas
      // was built with.
      EXPECT_EQ(step[k].fill, kColorLightRed);
    }
    EXPECT_EQ(step[1].a[0], i - 1);
    EXPECT_DOUBLE_EQ(step[1].a[1], y[i - 1]);
    EXPECT_EQ(step[2].a[0], i - 1);
    EXPECT_DOUBLE_EQ(step[2].a[1], y[i - 1]);
    EXPECT_EQ(step[2].a[2], i);
    EXPECT_DOUBLE_EQ(step[2].a[3], y[i]);
    EXPECT_EQ(step[3].a[0], i);
    EXPECT_DOUBLE_EQ(step[3].a[1], y[i]);
  }
  EXPECT_EQ(canvas.penWidth(), 3);
  EXPECT_EQ(canvas.pen(), kColorLightRed);
  EXPECT_FALSE(canvas.fontBold());
  // The curve ends at 10 points, not at the 9.75 the canvas started with, and a later drawing
  // inherits that.
  EXPECT_DOUBLE_EQ(canvas.fontPoints(), 10.0);
}

TEST(DrawGraphCurve, EveryItemReadsItsOwnValuesAndMaximum) {
  const int n = 1;
  TelemetryStore store = StoreOfFrames(n);
  // Item 4, for example, holds 5.0 and 15.0 with maximum 20.0, giving 0.25 and 0.75. Taking the
  // maximum from another item would change both ratios.
  for (int item = 0; item < kItems; ++item) {
    SetValue(store, item, 0, std::to_string(item + 1) + ".0");
    SetValue(store, item, 1, std::to_string(3 * (item + 1)) + ".0");
    store.MaxValue[item] = Cell(std::to_string(4 * (item + 1)) + ".0");
  }
  for (int item = 0; item < kItems; ++item) {
    RecordingCanvas canvas;
    DrawGraphCurve(canvas, item, n, store);
    EXPECT_EQ(canvas.Of(Op::Text).at(0).text, GraphItems()[item].caption);
    const Op segment = canvas.Of(Op::Line).at(0);
    EXPECT_DOUBLE_EQ(segment.a[1], 0.25) << item;
    EXPECT_DOUBLE_EQ(segment.a[3], 0.75) << item;
  }
}

// The heights of the markers of frames 0 .. n, in frame order.
std::vector<double> MarkerHeights(const RecordingCanvas& canvas) {
  std::vector<double> heights;
  const std::vector<Op> circles = canvas.Of(Op::Circle);
  // Circles come in pairs, start then end of a segment, so the even ones are frames 0 to n - 1 and
  // the last circle is frame n. With n = 3 these are circles 0, 2, 4 and 5.
  for (std::size_t i = 0; i < circles.size(); i += 2) heights.push_back(circles[i].a[1]);
  if (!circles.empty()) heights.push_back(circles.back().a[1]);
  return heights;
}

// MaxValue is the greatest text. Values of one sign keep the ratio to it;
// values of both signs are divided by the largest absolute value instead, so
// that no point leaves the picture and every ratio keeps its sign.
TEST(DrawGraphCurve, ValuesOfBothSignsAreDividedByTheLargestMagnitude) {
  struct Case {
    const char* what;
    std::vector<const char*> values;
    const char* maxText;  // as the decode run's running maximum leaves it
    std::vector<double> ratios;
  };
  // In the first case the stored maximum is -0.1, and dividing by it would put 5.4 at -54; the
  // largest magnitude, 6.1, gives about 0.89. With negative values only, the signs cancel, so
  // -608.4 / -700.2 is drawn above zero. Zero does not count as a second sign.
  const Case cases[] = {
      {"both signs", {"5.4", "6.1", "-0.1"}, "-0.1", {5.4 / 6.1, 1.0, -0.1 / 6.1}},
      {"both signs, the negative larger", {"-8.0", "2.0", "-3.0", "4.0"}, "-8.0", {-1.0, 0.25, -0.375, 0.5}},
      {"all positive", {"5.4", "6.1", "5.8"}, "6.1", {5.4 / 6.1, 1.0, 5.8 / 6.1}},
      {"all negative", {"-608.4", "-700.2", "-12.0"}, "-700.2", {608.4 / 700.2, 1.0, 12.0 / 700.2}},
      {"zero and negative", {"0.0", "-5.0"}, "-5.0", {0.0, 1.0}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.values.size()) - 1;
    TelemetryStore store = StoreOfFrames(n);
    for (int f = 0; f <= n; ++f) SetValue(store, 8, f, c.values[f]);
    store.MaxValue[8] = Cell(c.maxText);
    RecordingCanvas canvas;
    DrawGraphCurve(canvas, 8, n, store);
    const std::vector<double> heights = MarkerHeights(canvas);
    ASSERT_EQ(heights.size(), c.ratios.size()) << c.what;
    for (std::size_t f = 0; f < heights.size(); ++f) EXPECT_NEAR(heights[f], c.ratios[f], kEps) << c.what << " " << f;
    // The divisor is worked out for the drawing alone; the stored maximum stays as it was.
    EXPECT_EQ(store.MaxValue[8], Cell(c.maxText)) << c.what;
  }
}

// An item with values of both signs grows the frame downwards to its lowest
// ratio in whole tenths; an item of one sign draws exactly the frame it drew
// before the frame could grow.
TEST(DrawLineGraph, TheFrameGrowsBelowZeroOnlyForValuesOfBothSigns) {
  struct Case {
    const char* what;
    std::vector<const char*> values;
    double lowest;  // 0: the frame of one sign
  };
  // The lowest ratio is rounded away from zero to a whole tenth: -0.1 / 6.1 is about -0.016 and
  // gives -0.1, and -2.5 / 10.0 = -0.25 gives -0.3. A ratio already on a tenth must not slip to
  // the next, so -3.0 / 10.0 stays at -0.3.
  const Case cases[] = {
      {"temperatures, the lowest the largest magnitude", {"5.4", "6.1", "-0.1", "-10.9", "10.0"}, -1.0},
      {"a hair below zero", {"5.4", "6.1", "-0.1"}, -0.1},
      {"exactly a tenth below zero", {"10.0", "-1.0"}, -0.1},
      {"between two tenths", {"10.0", "-2.5", "3.0"}, -0.3},
      {"exactly three tenths", {"10.0", "-3.0"}, -0.3},
      {"all positive", {"5.4", "6.1", "5.8"}, 0.0},
      {"all negative", {"-608.4", "-700.2", "-12.0"}, 0.0},
      {"zero and negative", {"0.0", "-5.0"}, 0.0},
      {"all zero", {"0.0", "0.0"}, 0.0},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.values.size()) - 1;
    TelemetryStore store = StoreOfFrames(n);
    for (int f = 0; f <= n; ++f) SetValue(store, 9, f, c.values[f]);
    // The first value need not be the maximum. Values of both signs are divided by their largest
    // magnitude anyway, and the cases of one sign are compared with a drawing from the same store.
    store.MaxValue[9] = Cell(c.values[0]);
    EXPECT_NEAR(GraphLowestRatio(store, 9, n), c.lowest, kEps) << c.what;

    RecordingCanvas graph;
    DrawLineGraph(graph, 9, n, store);
    // For one sign, DrawLineGraph has to match the frame and curve calls operation by operation,
    // with exactly equal coordinates.
    if (c.lowest == 0.0) {
      RecordingCanvas before;
      DrawGraphFrame(before, n);
      DrawGraphCurve(before, 9, n, store);
      ASSERT_EQ(graph.Signature(), before.Signature()) << c.what;
      for (std::size_t i = 0; i < graph.ops.size(); ++i) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(graph.ops[i].a[k], before.ops[i].a[k]) << c.what << " " << i;
      }
      continue;
    }
    const Op& scale = graph.ops.front();
    ASSERT_EQ(scale.kind, Op::Scale);
    EXPECT_DOUBLE_EQ(scale.a[1], 1.1) << c.what;
    // The margin under the axis stays 0.2, so a lowest tenth of -0.3 puts the bottom edge at -0.5.
    EXPECT_NEAR(scale.a[3], c.lowest - 0.2, kEps) << c.what;
    // Every marker lies inside the frame, none under its axis.
    for (const Op& marker : graph.Of(Op::Circle)) {
      EXPECT_GE(marker.a[1], c.lowest - kEps) << c.what;
      EXPECT_LE(marker.a[1], 1.0 + kEps) << c.what;
    }
    // Labels on both sides: 1 down to 0.1, then -0.1 down to the lowest tenth.
    std::vector<std::string> left;
    for (const Op& text : graph.Of(Op::Text)) {
      if (std::fabs(text.a[0] + 0.1 * n) < kEps) left.push_back(text.text);
    }
    // Rounds instead of truncating, so that a product slightly under a whole number does not lose
    // a label.
    const int negatives = static_cast<int>(std::lround(-c.lowest * 10));
    ASSERT_EQ(left.size(), static_cast<std::size_t>(10 + negatives)) << c.what;
    EXPECT_EQ(left[9], " 0.1 ");
    // Follows " 0.1 " directly: zero has a line of its own but no ratio label.
    EXPECT_EQ(left[10], "-0.1 ");
    EXPECT_EQ(left.back(), GraphNumberLabel(c.lowest)) << c.what;
    // Two long lines: the frame axis at the lowest tenth and the line at zero;
    // the frame ticks, their labels and the caption stand under the axis.
    std::vector<double> longLines;
    for (const Op& line : graph.Of(Op::Line)) {
      // Pen width 1 keeps out the curve, which is drawn at width 3; with n = 1 its single segment
      // also runs from 0 to n.
      if (line.penWidth == 1 && line.a[0] == 0.0 && line.a[2] == n && line.a[1] == line.a[3]) longLines.push_back(line.a[1]);
    }
    ASSERT_EQ(longLines.size(), 2u) << c.what;
    // The axis is recorded before the zero line, so the order of the two entries matters.
    EXPECT_NEAR(longLines[0], c.lowest, kEps) << c.what;
    EXPECT_EQ(longLines[1], 0.0) << c.what;
    int frameLabels = 0;
    for (const Op& text : graph.Of(Op::Text)) {
      if (std::fabs(text.a[1] - (c.lowest - 0.02)) < kEps) ++frameLabels;
      if (text.text == kGraphAxisCaption) {
        EXPECT_NEAR(text.a[1], c.lowest - 0.1, kEps) << c.what;
      }
    }
    EXPECT_EQ(frameLabels, n + 1) << c.what;
  }
}

TEST(DrawGraphCurve, AMaximumOfZeroPutsTheWholeCurveOnTheFrameAxis) {
  const int n = 5;
  // A zero, a blank cell and a negative zero all count as a maximum of 0. The values run from 3.5
  // to 53.5, so a plain division would give infinite heights; height 0 is expected instead.
  for (const char* zero : {"     0.0", "        ", "    -0.0"}) {
    TelemetryStore store = StoreOfFrames(n);
    for (int item = 0; item < kItems; ++item) {
      for (int f = 0; f <= n; ++f) SetValue(store, item, f, std::to_string(10 * f + 3) + ".5");
      store.MaxValue[item] = zero;
    }
    for (int item = 0; item < kItems; ++item) {
      RecordingCanvas canvas;
      DrawGraphCurve(canvas, item, n, store);
      const std::vector<Op> lines = canvas.Of(Op::Line);
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(n));
      EXPECT_EQ(lines.front().a[0], 0.0);
      EXPECT_EQ(lines.back().a[2], n);
      for (const Op& op : canvas.ops) {
        // Texts are left out because the title keeps its place above the curve.
        if (op.kind != Op::Line && op.kind != Op::Circle) continue;
        EXPECT_EQ(op.a[1], 0.0) << "item " << item << " max '" << zero << "'";
        if (op.kind == Op::Line) {
          EXPECT_EQ(op.a[3], 0.0);
        }
      }
    }
  }
}

TEST(DrawGraph, SecondDrawingOnOneCanvasHasItsLabelsAtTenPoints) {
  const int n = 2;
  const TelemetryStore store = StoreOfFrames(n);
  RecordingCanvas canvas;
  DrawGraphFrame(canvas, n);
  DrawGraphCurve(canvas, 0, n, store);
  const std::size_t firstEnd = canvas.ops.size();
  // Clear is recorded as an operation of its own and leaves the font alone, so the second frame
  // starts with the 10 points set by the first curve.
  canvas.Clear();
  DrawGraphFrame(canvas, n);
  DrawGraphCurve(canvas, 0, n, store);

  ASSERT_EQ(canvas.ops.size(), 2 * firstEnd + 1);
  std::size_t frameTexts = 0;
  for (std::size_t i = 0; i < firstEnd; ++i) {
    const Op& first = canvas.ops[i];
    // The extra 1 steps over the recorded Clear.
    const Op& second = canvas.ops[firstEnd + 1 + i];
    ASSERT_EQ(first.kind, second.kind) << i;
    EXPECT_EQ(first.text, second.text);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(first.a[k], second.a[k]);
    // Leaves out the title, the one bold text, which is drawn at 12 points both times.
    if (first.kind == Op::Text && !first.fontBold) {
      ++frameTexts;
      EXPECT_DOUBLE_EQ(first.fontPoints, 9.75) << first.text;
      EXPECT_DOUBLE_EQ(second.fontPoints, 10.0) << second.text;
    }
  }
  // Twenty ratio labels, three frame labels for n = 2 and the caption.
  EXPECT_EQ(frameTexts, 20u + 3u + 1u);
}

TEST(DrawGraph, NothingIsDrawnOutsideTheFramesAndItemsItCanShow) {
  const TelemetryStore store = StoreOfFrames(49);
  // With n = 0 the left and right scale edges, -0.1 × n and 1.1 × n, would coincide and there
  // would be no segment; n = 50 would need a 51st frame. Both calls have to return before they
  // touch the canvas, so not even a scale or pen setting is recorded.
  for (int n : {0, -1, 50}) {
    RecordingCanvas canvas;
    DrawGraphFrame(canvas, n);
    DrawGraphCurve(canvas, 2, n, store);
    EXPECT_TRUE(canvas.ops.empty()) << n;
  }
  // The neighbours of the valid item indexes 0 to 12, refused before an item is looked up.
  for (int item : {-1, 13}) {
    RecordingCanvas canvas;
    DrawGraphCurve(canvas, item, 3, store);
    EXPECT_TRUE(canvas.ops.empty()) << item;
  }
}

}  // namespace
}  // namespace mrv
