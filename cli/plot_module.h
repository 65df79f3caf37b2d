// The entry point of moruvex2-cli's picture module (plot_module.cpp), which
// draws a line graph with Qt Gui and writes it as a BMP file. The program
// loads it only for `plot` (shell/module_loader.h), so that its other
// commands do not load Qt Gui and the libraries behind it.
#pragma once

#include <string>

#include "decode/telemetry_store.h"

namespace mrv::cli {

inline constexpr char kPlotModuleName[] = "moruvex2-plot.so";
inline constexpr char kPlotSymbol[] = "mrv_plot_bmp";

struct PlotRequest {
  int item = 0;        // the GraphItem drawn
  int frames = 0;      // the store's DataLast: frames 0..frames are drawn
  int width = 0;       // the picture's size in pixels
  int height = 0;
  std::string output;  // the BMP file written, as named on the command line
};

// Draws the line graph of `request.item` from `store` and writes it to
// `request.output`; false, with the reason in `reason`, when it cannot be
// written.
using PlotEntry = bool (*)(const TelemetryStore& store, const PlotRequest& request, std::string& reason);

}  // namespace mrv::cli
