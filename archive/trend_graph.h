// The trend picture: one item's values over time, drawn on the line graphs'
// canvas. Each pass is a band from its least to its greatest value with a
// mark at its mean, and the means are joined by a line; the axes carry the
// item's unit and the dates. Standard C++: the command line draws it on an
// image canvas, a window on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/trend.h"
#include "canvas/canvas.h"

namespace mrv::archive {

struct TrendView {
  int item = 0;
  int width = 0;   // the picture's pixels
  int height = 0;
  // The span of time shown; both 0: that of the passes.
  std::int64_t from = 0;
  std::int64_t to = 0;
  // What stands in the plot when no frame falls in the span, in the
  // language of the program that shows it.
  const char* noFrames = "no frames in this period";
};

// Draws the spreads of `view.item` on `canvas`, whose pixel grid is
// view.width x view.height.
void DrawTrend(Canvas& canvas, const TrendView& view, const std::vector<PassSpread>& spreads);

}  // namespace mrv::archive
