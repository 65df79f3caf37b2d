// The entry point of moruvex2-cli's picture module (plot_module.cpp), which
// draws a line graph with Qt Gui and encodes it as a BMP file. The program
// loads it only for `plot` (modules/module_loader.h), so that its other
// commands do not load Qt Gui and the libraries behind it.
#pragma once

#include <string>
#include <vector>

#include "archive/trend_graph.h"
#include "decode/telemetry_store.h"
#include "modules/module_loader.h"

namespace mrv::cli {

// The version of the entry points: raised whenever PlotEntry, TrendEntry, or anything they
// hands over (the TelemetryStore's layout among them), changes.
//   1  the entry point before it had a version
//   2  the module says its version
//   3  the trend of the archive (kTrendSymbol, TrendEntry)
inline constexpr int kPlotModuleVersion = 3;
inline constexpr ModuleInterface kPlotModule{"moruvex2-plot.so", "mrv_plot_module_version", kPlotModuleVersion};
inline constexpr char kPlotSymbol[] = "mrv_plot_bmp";

struct PlotRequest {
  int item = 0;        // the GraphItem drawn
  int frames = 0;      // the store's DataLast: frames 0..frames are drawn
  int width = 0;       // the picture's size in pixels
  int height = 0;
};

// Draws the line graph of `request.item` from `store` into `bmp`, the bytes of
// a BMP file; false, with the reason in `reason`, when it cannot be encoded.
using PlotEntry = bool (*)(const TelemetryStore& store, const PlotRequest& request, std::string& bmp,
                           std::string& reason);

// The trend of the archive (archive/trend_graph.h) drawn and encoded as the
// bytes of a PNG file, or false with the reason.
inline constexpr char kTrendSymbol[] = "mrv_trend_png";
using TrendEntry = bool (*)(const archive::TrendView& view, const std::vector<archive::PassSpread>& spreads,
                            std::string& png, std::string& reason);

}  // namespace mrv::cli
