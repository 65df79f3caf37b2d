// The pictures of moruvex2-cli: the line graph drawn on an image canvas with
// Qt Gui and encoded as a BMP file (see plot_module.h).
#include "cli/plot_module.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSize>
#include <QString>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "linegraph/line_graph.h"
#include "render/bmp_file.h"
#include "render/image_canvas.h"

namespace {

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
    // Qt takes the locale from the environment; the command keeps the one it
    // runs in, so that its messages (the C library's reasons among them) read
    // the same as those of its other commands.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    std::setlocale(LC_ALL, locale.c_str());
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

extern "C" __attribute__((visibility("default"))) int mrv_plot_module_version() {
  return mrv::cli::kPlotModuleVersion;
}

extern "C" __attribute__((visibility("default"))) bool mrv_plot_bmp(const mrv::TelemetryStore& store,
                                                                   const mrv::cli::PlotRequest& request,
                                                                   std::string& bmp, std::string& reason) {
  const PlotPlatform platform;
  mrv::render::ImageCanvas canvas(QSize(request.width, request.height));
  mrv::DrawLineGraph(canvas, request.item, request.frames, store);
  QString why;
  const std::optional<QByteArray> bytes = mrv::render::BmpBytes(canvas.Picture(), &why);
  if (!bytes) {
    reason = why.toStdString();
    return false;
  }
  bmp = bytes->toStdString();
  return true;
}

// The entry point has the type the program calls it through.
static_assert(std::is_same_v<decltype(&mrv_plot_bmp), mrv::cli::PlotEntry>);

extern "C" __attribute__((visibility("default"))) bool mrv_trend_png(
    const mrv::archive::TrendView& view, const std::vector<mrv::archive::PassSpread>& spreads, std::string& png,
    std::string& reason) {
  const PlotPlatform platform;
  mrv::render::ImageCanvas canvas(QSize(view.width, view.height));
  mrv::archive::DrawTrend(canvas, view, spreads);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas.Picture().save(&buffer, "PNG")) {
    reason = "the picture cannot be encoded as PNG";
    return false;
  }
  png = bytes.toStdString();
  return true;
}

static_assert(std::is_same_v<decltype(&mrv_trend_png), mrv::cli::TrendEntry>);
