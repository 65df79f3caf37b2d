// moruvex2-cli plot FILE ITEM -o OUT.bmp [--size WxH]: the line graph of one
// GraphItem drawn on a picture and written as a BMP file, without a display.
#include <optional>
#include <ostream>
#include <string>

#include "cli.h"
#include "graph_item_arg.h"
#include "output.h"
#include "plot_module.h"

namespace mrv::cli {

namespace {

struct PlotSize {
  int width;
  int height;
};
// The client area of the line graph window: 9885 x 7320 twips at 15 twips a pixel.
constexpr PlotSize kDefaultPlotSize{659, 488};
// Bounds both sides of the picture, and so the memory one request can ask for.
constexpr int kLargestSide = 8192;

// Splits at the first "x" or "X": "640x480" gives 640 and 480. In "640x480x2" the second side is
// "480x2", which fails the digit test.
std::optional<PlotSize> ParseSize(const std::string& text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  auto side = [](const std::string& digits) -> std::optional<int> {
    // Five digits make at most 99999, so the sum below cannot overflow before the range is
    // checked.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kLargestSide) return std::nullopt;
    return value;
  };
  const std::optional<int> w = side(text.substr(0, x));
  const std::optional<int> h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return PlotSize{*w, *h};
}

}  // namespace

int RunPlot(const Args& args, std::ostream& out, std::ostream& err) {
  Args positional;
  std::string output;
  PlotSize size = kDefaultPlotSize;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns the option's value in either form: for "--size 640x480" it takes the next argument
    // and moves the loop's i past it, for "--size=640x480" it cuts after the "=". None means that
    // the value is missing. The name passed in has to be the one that was matched, or the separate
    // form would not be recognised.
    auto value = [&](const char* option) -> std::optional<std::string> {
      if (arg == option) {
        if (i + 1 >= args.size()) return std::nullopt;
        return args[++i];
      }
      return arg.substr(arg.find('=') + 1);
    };
    if (arg == "-o" || arg == "--output" || arg.rfind("--output=", 0) == 0) {
      const std::optional<std::string> name = value(arg == "-o" ? "-o" : "--output");
      if (!name || name->empty()) return UsageError(err, "-o needs the name of the BMP file");
      output = *name;
    } else if (arg == "--size" || arg.rfind("--size=", 0) == 0) {
      const std::optional<std::string> text = value("--size");
      const std::optional<PlotSize> parsed = text ? ParseSize(*text) : std::nullopt;
      if (!parsed) {
        return UsageError(err, "--size needs WxH, each side 1 to " + std::to_string(kLargestSide) +
                                   " pixels");
      }
      size = *parsed;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "unknown option '" + arg + "' for plot" + DidYouMean(OptionName(arg), {"--output", "--size"}));
    } else {
      positional.push_back(arg);
    }
  }
  // Has to come before the general count check, which would hide this hint. "plot f.txt 3 out.bmp"
  // has three positional arguments and is told about -o.
  if (positional.size() == 3 && output.empty()) {
    return UsageError(err, "plot: -o is missing before '" + positional[2] +
                               "': the picture is written to the file named after -o (plot FILE ITEM -o OUT.bmp)");
  }
  if (positional.size() != 2) return UsageError(err, "plot needs FILE and ITEM (0-12)");
  const std::optional<int> item = ParseGraphItem(positional[1]);
  if (!item) return UsageError(err, "ITEM must be an item number 0 to 12 (see --help), not '" + positional[1] + "'");
  if (output.empty()) return UsageError(err, "plot needs -o OUT.bmp");

  const std::string& path = positional[0];
  // Follows all argument checks but precedes the decoding, so an output that cannot be used costs
  // no reading.
  std::optional<OutputFile> picture = OutputFile::Prepare(output, path, OutputFile::Content::Binary, err);
  if (!picture) return kExitFailed;
  TelemetryStore store;
  DecodeResult result;
  if (!DecodeForCli(store, path, err, result)) return kExitFailed;
  // DataLast is the index of the last frame: 0 stands for one frame, and 1 is the least that gives
  // a line.
  const int n = store.DataLast;
  if (n < 1) {
    err << "moruvex2-cli: " << path
        << ": a line graph needs two frames or more; the file has one\n";
    return kExitFailed;
  }

  // Qt Gui is loaded only now, with the module that draws.
  static const ModuleSymbol module = LoadModuleSymbol(kPlotModule, kPlotSymbol);
  if (!module.address) {
    err << "moruvex2-cli: pictures cannot be drawn: " << module.error << "\n";
    return kExitFailed;
  }
  std::string reason, bmp;
  const PlotRequest request{*item, n, size.width, size.height};
  // The address has no type of its own, so PlotEntry must agree with the function in the module; a
  // mismatch would not show when compiling.
  if (!reinterpret_cast<PlotEntry>(module.address)(store, request, bmp, reason)) {
    err << "moruvex2-cli: " << output << ": " << reason << "\n";
    return kExitFailed;
  }
  if (!picture->Write(bmp, out, err)) {
    return kExitFailed;
  }
  // Frames read before a read error have been drawn and written by now; only the status tells that
  // the input broke off.
  return ExitStatus(result);
}

}  // namespace mrv::cli
