// The line graph of 50 frames (frame and curve) drawn on a 659 x 488 picture
// through the canvas, against its floor: the same lines, circles and texts
// drawn with QPainter directly, at pixel positions worked out beforehand.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>
#include <cmath>
#include <string>
#include <vector>

#include "linegraph/line_graph.h"
#include "render/fonts.h"
#include "render/image_canvas.h"

namespace {

// Times one graph drawn in two ways from the same made-up telemetry. The canvas benchmark hands
// the telemetry to the graph code on every pass, while the floor turns it into a Picture once,
// outside the timed loop, and times the painting alone. The floor works out the graph's layout by
// itself, so a change of layout has to be made here as well for the two times to stay comparable.
constexpr int kWidth = 659;
constexpr int kHeight = 488;
constexpr int kN = 49;  // fifty frames

// The values are 900 + 300 sin, so they stay between 600 and 1200; with the maximum at 1200 the
// curve keeps to heights 0.5 to 1. DataLast holds the last index, 49, not the count.
mrv::TelemetryStore FiftyFrames() {
  mrv::TelemetryStore store;
  for (int f = 0; f <= kN; ++f) {
    store.TlmByte[f][1] = "72";
    store.TlmValue[f][14] = mrv::FormatValue(900.0 + 300.0 * std::sin(f * 0.7));
  }
  store.MaxValue[2] = mrv::FormatValue(1200.0);
  store.DataLast = kN;
  return store;
}

void BM_LineGraphCanvas(benchmark::State& state) {
  const mrv::TelemetryStore store = FiftyFrames();
  mrv::render::ImageCanvas canvas(QSize(kWidth, kHeight));
  for (auto _ : state) {
    canvas.Clear();
    mrv::DrawGraphFrame(canvas, kN);
    mrv::DrawGraphCurve(canvas, 2, kN, store);
    benchmark::DoNotOptimize(canvas.Picture().constBits());
  }
}
BENCHMARK(BM_LineGraphCanvas)->Unit(benchmark::kMicrosecond);

// What the graph draws, in pixels, ready for QPainter.
struct Picture {
  struct Text {
    QPointF at;
    QString text;
  };
  std::vector<QLineF> frameLines;
  std::vector<Text> frameTexts;
  Text title;
  std::vector<QLineF> segments;
  std::vector<QPointF> markers;
  double radius = 0;
};

Picture FloorPicture(const mrv::TelemetryStore& store) {
  const double n = kN;
  // Maps graph units to pixels: x runs from -0.1 n to 1.1 n over the width, y from 1.1 at the top
  // down to -0.2. The origin lands near (54.9, 412.9).
  auto px = [&](double x, double y) {
    return QPointF((x + 0.1 * n) / (1.2 * n) * kWidth, (1.1 - y) / 1.3 * kHeight);
  };
  Picture p;
  double t = 1.0;
  // Counting with k gives exactly ten rows, 1.0 down to 0.1, whatever rounding the repeated
  // subtraction leaves in t.
  for (int k = 0; k < 10; ++k, t -= 0.1) {
    const QString label = QString::fromStdString(mrv::GraphNumberLabel(t));
    p.frameTexts.push_back({px(-0.1 * n, t + 0.02), label});
    p.frameLines.emplace_back(px(-0.02 * n, t), px(0, t));
    p.frameLines.emplace_back(px(n, t), px(n + 0.02 * n, t));
    p.frameTexts.push_back({px(n + 0.025 * n, t + 0.02), label});
  }
  p.frameLines.emplace_back(px(0, 0), px(n, 0));
  for (int j = 1; j <= kN + 1; ++j) {
    p.frameLines.emplace_back(px(j - 1, 0), px(j - 1, 0.04));
    p.frameTexts.push_back(
        {px(j - 1 - 0.02 * n, -0.02), QString::fromStdString(mrv::GraphNumberLabel(j))});
  }
  p.frameTexts.push_back({px(0.1 * n, -0.1), QString::fromUtf8(mrv::kGraphAxisCaption.data())});
  p.title = {px(0.3 * n, 1.08), QString::fromUtf8(mrv::GraphItem(2).caption)};
  const double max = mrv::ReadValueText(store.MaxValue[2]);
  for (int i = 1; i <= kN; ++i) {
    const QPointF a = px(i - 1, mrv::ReadValueText(store.TlmValue[i - 1][14]) / max);
    const QPointF b = px(i, mrv::ReadValueText(store.TlmValue[i][14]) / max);
    // Both ends are stored for each segment, so segment i owns markers 2i and 2i + 1, which the
    // painting loop relies on; the 49 segments give 98 markers, inner points twice.
    p.markers.push_back(a);
    p.segments.emplace_back(a, b);
    p.markers.push_back(b);
  }
  p.radius = 0.01 * n / (1.2 * n) * kWidth;
  return p;
}

void BM_QPainterFloor(benchmark::State& state) {
  const Picture p = FloorPicture(FiftyFrames());
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  // 3780 dots per metre is 96 dpi. This comes before the font metrics, which take the resolution
  // from the image.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  const QFont labels = mrv::render::UiFont(10.0);
  const QFont title = mrv::render::UiFont(12.0, true);
  // drawText takes the baseline, but the stored positions are the tops of the texts, so the ascent
  // is added while painting.
  const double ascentLabels = QFontMetricsF(labels, &image).ascent();
  const double ascentTitle = QFontMetricsF(title, &image).ascent();
  const QPen thin(Qt::black, 1);
  const QPen red(QColor(255, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.setFont(labels);
    painter.setPen(thin);
    for (const QLineF& line : p.frameLines) painter.drawLine(line);
    for (const Picture::Text& text : p.frameTexts) {
      painter.drawText(QPointF(text.at.x(), text.at.y() + ascentLabels), text.text);
    }
    painter.setFont(title);
    painter.drawText(QPointF(p.title.at.x(), p.title.at.y() + ascentTitle), p.title.text);
    painter.setPen(red);
    painter.setBrush(QColor(255, 0, 0));
    for (std::size_t i = 0; i < p.segments.size(); ++i) {
      // Half of the 3 pixel pen falls outside the ellipse; taking off 1.5 puts the marker's outer
      // edge at the full radius, 0.01 / 1.2 of 659, about 5.49 pixels.
      painter.drawEllipse(p.markers[2 * i], p.radius - 1.5, p.radius - 1.5);
      painter.drawLine(p.segments[i]);
      painter.drawEllipse(p.markers[2 * i + 1], p.radius - 1.5, p.radius - 1.5);
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_QPainterFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when the application is constructed, so the default must be set first; a
  // value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
