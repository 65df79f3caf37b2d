// moruvex2-cli plot FILE ITEM -o OUT.bmp [--size WxH]: the line graph of one
// GraphItem drawn on a picture and written as a BMP file, without a display.
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSize>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>

#include "cli.h"
#include "graph_item_arg.h"
#include "output.h"
#include "linegraph/line_graph.h"
#include "render/bmp_file.h"
#include "render/image_canvas.h"

namespace mrv::cli {

namespace {

// The client area of the line graph window: 9885 x 7320 twips at 15 twips a pixel.
constexpr QSize kDefaultPlotSize(659, 488);
constexpr int kLargestSide = 8192;

std::optional<QSize> ParseSize(const std::string& text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  auto side = [](const std::string& digits) -> std::optional<int> {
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
  return QSize(*w, *h);
}

// Qt's own notices (such as the offscreen platform's remarks about its
// runtime folder) are not for the user of a command; only its critical and
// fatal messages get through.
QtMessageHandler previousHandler = nullptr;
void QuietQtNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  if (previousHandler) {
    previousHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
}

// Fonts need a platform; without a display Qt's offscreen one serves. Lives
// for one plot.
class PlotPlatform {
 public:
  PlotPlatform() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(QuietQtNotices);
    quieted_ = true;
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  ~PlotPlatform() {
    app_.reset();
    if (quieted_) qInstallMessageHandler(previousHandler);
  }
  PlotPlatform(const PlotPlatform&) = delete;
  PlotPlatform& operator=(const PlotPlatform&) = delete;

 private:
  static inline int argc_ = 1;
  static inline char name_[] = "moruvex2-cli";
  static inline char* argv_[] = {name_, nullptr};
  bool quieted_ = false;
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace

int RunPlot(const Args& args, std::ostream& out, std::ostream& err) {
  Args positional;
  std::string output;
  QSize size = kDefaultPlotSize;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
      const std::optional<QSize> parsed = text ? ParseSize(*text) : std::nullopt;
      if (!parsed) {
        return UsageError(err, "--size needs WxH, each side 1 to " + std::to_string(kLargestSide) +
                                   " pixels");
      }
      size = *parsed;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "unknown option '" + arg + "' for plot");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return UsageError(err, "plot needs FILE and ITEM (0-12)");
  const std::optional<int> item = ParseGraphItem(positional[1]);
  if (!item) return UsageError(err, "ITEM must be an item number 0 to 12 (see --help), not '" + positional[1] + "'");
  if (output.empty()) return UsageError(err, "plot needs -o OUT.bmp");

  const std::string& path = positional[0];
  std::optional<OutputFile> picture = OutputFile::Prepare(output, path, OutputFile::Content::Binary, err);
  if (!picture) return kExitFailed;
  TelemetryStore store;
  DecodeResult result;
  if (!DecodeForCli(store, path, err, result)) return kExitFailed;
  const int n = store.DataLast;
  if (n < 1) {
    err << "moruvex2-cli: " << path
        << ": a line graph needs two frames or more; the file has one\n";
    return kExitFailed;
  }

  const PlotPlatform platform;
  render::ImageCanvas canvas(size);
  DrawLineGraph(canvas, *item, n, store);
  QString reason;
  const std::optional<QByteArray> bmp = render::BmpBytes(canvas.Picture(), &reason);
  if (!bmp) {
    err << "moruvex2-cli: " << output << ": " << reason.toStdString() << "\n";
    return kExitFailed;
  }
  if (!picture->Write(std::string_view(bmp->constData(), static_cast<std::size_t>(bmp->size())), out, err)) {
    return kExitFailed;
  }
  return ExitStatus(result);
}

}  // namespace mrv::cli
