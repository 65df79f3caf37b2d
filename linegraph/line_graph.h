// The line graph of one graph item across the decoded frames: every frame's
// value divided by the item's maximum, plotted against the frame index on a
// Canvas. Standard C++ only; reads the store and never changes it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "decode/graph_items.h"
#include "decode/telemetry_store.h"
#include "canvas/canvas.h"

namespace mrv {

inline constexpr std::string_view kGraphAxisCaption =
    "縦軸：最大値に対する比率、\u3000横軸：データ数";

// The coordinate system for frames 0 to n, the ten ratio ticks on both sides
// with their labels, the frame axis with its ticks and labels, and the axis
// caption. Leaves the pen 1 pixel wide and black. Draws nothing unless
// 1 <= n <= 49.
//
// With `lowest` below zero (a tenth, -0.1 to -1: GraphLowestRatio of an item
// with values of both signs) the frame grows downwards: ratio ticks and
// labels from -0.1 to `lowest`, a line at zero, and the frame axis with its
// ticks, labels and the caption under `lowest` rather than under zero.
void DrawGraphFrame(Canvas& canvas, int n, double lowest = 0.0);

// Where the frame of the item's line graph ends below zero: 0 for an item
// whose values of frames 0 to n have one sign (or are all zero), otherwise
// its lowest ratio rounded down to a tenth, -0.1 to -1.
double GraphLowestRatio(const TelemetryStore& store, int item, int n);

// The whole line graph of the item: its frame (grown below zero for values of
// both signs) and its curve. The window, the printed page and the pictures
// all draw it so.
void DrawLineGraph(Canvas& canvas, int item, int n, const TelemetryStore& store);

// The item's caption in bold 12 points, then its curve of frames 0 to n in red
// with a marker at both ends of every segment. Draws in the coordinates that
// DrawGraphFrame set. Leaves the pen 3 pixels wide and light red and the font
// not bold at 10 points. Draws nothing unless 0 <= item <= 12 and 1 <= n <= 49.
void DrawGraphCurve(Canvas& canvas, int item, int n, const TelemetryStore& store);

// A number label: the number with at most 15 significant digits and no
// trailing zeros, a space (or the minus sign) before it and a space after.
std::string GraphNumberLabel(double value);

}  // namespace mrv
