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

}  // namespace

std::string GraphNumberLabel(double value) {
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.15g", std::fabs(value));
  std::string label = value < 0 ? "-" : " ";
  label += digits;
  label += ' ';
  return label;
}

void DrawGraphFrame(Canvas& canvas, int n) {
  if (!DrawableFrames(n)) return;
  const double w = n;
  canvas.SetScale(-0.1 * w, 1.1, w + 0.1 * w, -0.2);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(kColorBlack);

  // Ratio ticks 1, 0.9, ... 0.1 by repeated subtraction; the tenth is a hair
  // above 0.1.
  double t = 1.0;
  for (int tick = 0; tick < kRatioTicks; ++tick, t -= 0.1) {
    const std::string label = GraphNumberLabel(t);
    canvas.DrawText(-0.1 * w, t + 0.02, label);
    canvas.DrawLine(-0.02 * w, t, 0.0, t);
    canvas.DrawLine(w, t, w + 0.02 * w, t);
    canvas.DrawText(w + 0.025 * w, t + 0.02, label);
  }

  canvas.DrawLine(0.0, 0.0, w, 0.0);

  for (int j = 1; j <= n + 1; ++j) {
    const double x = j - 1;
    canvas.DrawLine(x, 0.0, x, 0.04);
    canvas.DrawText(x - 0.02 * w, -0.02, GraphNumberLabel(j));
  }

  canvas.DrawText(0.1 * w, -0.1, kGraphAxisCaption);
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
  const double maximum = GraphDivisor(store, item, n);
  const double radius = 0.01 * w;
  auto ratio = [&](int frame) {
    return maximum == 0.0 ? 0.0 : FrameValue(store, item, frame) / maximum;
  };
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
