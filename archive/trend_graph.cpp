#include "archive/trend_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "archive/pass_time.h"
#include "decode/graph_items.h"

namespace mrv::archive {

namespace {

constexpr Rgb kAxisColor{0, 0, 0};
constexpr Rgb kBandColor{160, 160, 255};
constexpr Rgb kMeanColor{0, 0, 160};
constexpr Rgb kGridColor{220, 220, 220};
constexpr int kLeft = 70, kRight = 16, kTop = 28, kBottom = 40;

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about `parts`.
double NiceStep(double span, int parts) {
  const double raw = span / parts;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

std::string Number(double v, double step) {
  char text[32];
  std::snprintf(text, sizeof text, step < 1 ? "%.1f" : "%.0f", v);
  return text;
}

}  // namespace

void DrawTrend(Canvas& canvas, const TrendView& view, const std::vector<PassSpread>& spreads) {
  canvas.SetScale(0, 0, view.width, view.height);
  canvas.Clear();
  const GraphItemDef& def = GraphItem(view.item);
  canvas.SetPenColor(kAxisColor);
  canvas.DrawText(kLeft, 6, std::string(def.caption) + " [" + def.unit + "]");
  const double plotW = std::max(1, view.width - kLeft - kRight);
  const double plotH = std::max(1, view.height - kTop - kBottom);
  if (spreads.empty()) {
    canvas.DrawText(kLeft, kTop + plotH / 2, view.noFrames);
    return;
  }

  std::int64_t t0 = view.from, t1 = view.to;
  if (t0 == 0 && t1 == 0) {
    t0 = spreads.front().passTime;
    t1 = spreads.back().passTime;
  }
  if (t1 <= t0) t0 -= 43200, t1 += 43200;  // a single moment: half a day either side
  double lo = spreads.front().min, hi = spreads.front().max;
  for (const PassSpread& s : spreads) lo = std::min(lo, s.min), hi = std::max(hi, s.max);
  if (hi - lo < 1e-9) lo -= 1, hi += 1;
  const double step = NiceStep(hi - lo, 5);
  lo = std::floor(lo / step) * step;
  hi = std::ceil(hi / step) * step;

  auto x = [&](std::int64_t t) { return kLeft + plotW * static_cast<double>(t - t0) / static_cast<double>(t1 - t0); };
  auto y = [&](double v) { return kTop + plotH * (hi - v) / (hi - lo); };

  // The value grid and its labels.
  for (double v = lo; v <= hi + step / 2; v += step) {
    canvas.SetPenColor(kGridColor);
    canvas.DrawLine(kLeft, y(v), kLeft + plotW, y(v));
    canvas.SetPenColor(kAxisColor);
    const std::string label = Number(v, step);
    canvas.DrawText(4, y(v) - 7, label);
  }
  // The dates at both ends and the middle.
  for (int i = 0; i <= 2; ++i) {
    const std::int64_t t = t0 + (t1 - t0) * i / 2;
    const std::string date = FormatUtc(t).substr(0, 10);
    const double at = std::clamp(x(t) - 36, 0.0, view.width - 80.0);
    canvas.DrawText(at, kTop + plotH + 8, date);
    canvas.DrawLine(x(t), kTop + plotH, x(t), kTop + plotH + 4);
  }
  canvas.SetPenColor(kAxisColor);
  canvas.DrawLine(kLeft, kTop, kLeft, kTop + plotH);
  canvas.DrawLine(kLeft, kTop + plotH, kLeft + plotW, kTop + plotH);

  // Bands, then the line of the means over them, each mean marked by a short
  // stroke, so that a lone pass (or one whose frames all read the same) is
  // seen too.
  canvas.SetPenWidth(3);
  canvas.SetPenColor(kBandColor);
  for (const PassSpread& s : spreads) {
    if (s.passTime < t0 || s.passTime > t1) continue;
    canvas.DrawLine(x(s.passTime), y(s.min), x(s.passTime), y(s.max) - (s.max == s.min ? 1 : 0));
  }
  canvas.SetPenWidth(1);
  canvas.SetPenColor(kMeanColor);
  const PassSpread* previous = nullptr;
  for (const PassSpread& s : spreads) {
    if (s.passTime < t0 || s.passTime > t1) continue;
    if (previous) canvas.DrawLine(x(previous->passTime), y(previous->mean), x(s.passTime), y(s.mean));
    canvas.DrawLine(x(s.passTime) - 3, y(s.mean), x(s.passTime) + 3, y(s.mean));
    previous = &s;
  }
}

}  // namespace mrv::archive
