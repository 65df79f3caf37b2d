#include "linegraph/line_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mrv {

namespace {

constexpr int kRatioTicks = 10;
constexpr double kTitlePoints = 12.0;
constexpr double kLabelPoints = 10.0;
constexpr int kCurvePenWidth = 3;

bool DrawableFrames(int n) { return n >= 1 && n <= kRows - 1; }

double FrameValue(const TelemetryStore& store, int item, int frame) {
  return ReadValueText(ItemValueText(store, item, frame));
}

// What the values of frames 0 to n are divided by. MaxValue is the greatest
// text, which is the numeric maximum while the values share a sign; when they
// have both signs it is a short negative text, and the curve would leave the
// picture, so the largest absolute value divides them instead and every ratio
// keeps its sign between -1 and 1.
double GraphDivisor(const TelemetryStore& store, int item, int n) {
  bool positive = false;
  bool negative = false;
  double largest = 0.0;
  for (int frame = 0; frame <= n; ++frame) {
    const double v = FrameValue(store, item, frame);
    positive = positive || v > 0.0;
    negative = negative || v < 0.0;
    largest = std::max(largest, std::fabs(v));
  }
  return positive && negative ? largest : ReadValueText(store.MaxValue[item]);
}

// The ratio of frame f's value to the item's divisor.
double FrameRatio(const TelemetryStore& store, int item, int frame, double divisor) {
  return divisor == 0.0 ? 0.0 : FrameValue(store, item, frame) / divisor;
}

// The ratio ticks t0, t0 - step, ... by repeated subtraction, `count` of them,
// each with its label and a short line on both sides of the frame.
void DrawRatioTicks(Canvas& canvas, double w, double t, double step, int count) {
  for (int tick = 0; tick < count; ++tick, t -= step) {
    const std::string label = GraphNumberLabel(t);
    canvas.DrawText(-0.1 * w, t + 0.02, label);
    canvas.DrawLine(-0.02 * w, t, 0.0, t);
    canvas.DrawLine(w, t, w + 0.02 * w, t);
    canvas.DrawText(w + 0.025 * w, t + 0.02, label);
  }
}

}  // namespace

double GraphLowestRatio(const TelemetryStore& store, int item, int n) {
  if (item < 0 || item >= kItems || !DrawableFrames(n)) return 0.0;
  bool positive = false;
  bool negative = false;
  for (int frame = 0; frame <= n; ++frame) {
    const double v = FrameValue(store, item, frame);
    positive = positive || v > 0.0;
    negative = negative || v < 0.0;
  }
  if (!positive || !negative) return 0.0;
  const double divisor = GraphDivisor(store, item, n);
  double lowest = 0.0;
  for (int frame = 0; frame <= n; ++frame) lowest = std::min(lowest, FrameRatio(store, item, frame, divisor));
  // Whole tenths, counted so that a ratio a hair off a tenth (-0.1 read as
  // -0.10000000000000001) keeps its tenth; never below -1.
  const int tenths = static_cast<int>(std::floor(lowest * 10.0 + 1e-9));
  return std::max(-1.0, std::min(-0.1, tenths / 10.0));
}

std::string GraphNumberLabel(double value) {
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.15g", std::fabs(value));
  std::string label = value < 0 ? "-" : " ";
  label += digits;
  label += ' ';
  return label;
}

void DrawGraphFrame(Canvas& canvas, int n, double lowest) {
  if (!DrawableFrames(n)) return;
  const double w = n;
  // Below zero the frame reaches the lowest ratio in whole tenths; the frame
  // axis, its labels and the caption stand under it as they stand under
  // zero in a frame of one sign.
  const int negativeTicks = std::clamp(static_cast<int>(std::lround(-lowest * 10.0)), 0, kRatioTicks);
  const double base = -negativeTicks / 10.0;
  canvas.SetScale(-0.1 * w, 1.1, w + 0.1 * w, base - 0.2);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(kColorBlack);

  // Ratio ticks 1, 0.9, ... 0.1 by repeated subtraction; the tenth is a hair
  // above 0.1. Then, with values of both signs, -0.1 down to the base.
  DrawRatioTicks(canvas, w, 1.0, 0.1, kRatioTicks);
  DrawRatioTicks(canvas, w, -0.1, 0.1, negativeTicks);

  canvas.DrawLine(0.0, base, w, base);
  if (negativeTicks > 0) canvas.DrawLine(0.0, 0.0, w, 0.0);  // the line at zero

  for (int j = 1; j <= n + 1; ++j) {
    const double x = j - 1;
    canvas.DrawLine(x, base, x, base + 0.04);
    canvas.DrawText(x - 0.02 * w, base - 0.02, GraphNumberLabel(j));
  }

  canvas.DrawText(0.1 * w, base - 0.1, kGraphAxisCaption);
}

void DrawLineGraph(Canvas& canvas, int item, int n, const TelemetryStore& store) {
  DrawGraphFrame(canvas, n, GraphLowestRatio(store, item, n));
  DrawGraphCurve(canvas, item, n, store);
}

void DrawGraphCurve(Canvas& canvas, int item, int n, const TelemetryStore& store) {
  if (item < 0 || item >= kItems || !DrawableFrames(n)) return;
  const double w = n;

  canvas.SetPenColor(kColorBlack);
  canvas.SetFontBold(true);
  canvas.SetFontSize(kTitlePoints);
  canvas.DrawText(w / 2 - 0.2 * w, 1.08, GraphItem(item).caption);
  canvas.SetFontBold(false);
  canvas.SetFontSize(kLabelPoints);

  canvas.SetPenWidth(kCurvePenWidth);
  const double divisor = GraphDivisor(store, item, n);
  const double radius = 0.01 * w;
  auto ratio = [&](int frame) { return FrameRatio(store, item, frame, divisor); };
  for (int i = 1; i <= n; ++i) {
    canvas.SetPenColor(kColorLightRed);
    const double y0 = ratio(i - 1);
    const double y1 = ratio(i);
    canvas.DrawCircle(i - 1, y0, radius);
    canvas.DrawLine(i - 1, y0, i, y1);
    canvas.DrawCircle(i, y1, radius);
  }
}

}  // namespace mrv
