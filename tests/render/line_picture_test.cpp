// The line graph painted into a real QImage, and that picture as a BMP file.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <string>

#include "linegraph/line_graph.h"
#include "render/bmp_file.h"
#include "render/image_canvas.h"
#include "tests/support/store_values.h"

namespace mrv {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;

using test::Cell;

// Frames 0 .. 4 of the solar current: 10, 20, 30, 40, 50 over a maximum of 50.
TelemetryStore FiveFrames() {
  TelemetryStore store;
  for (int f = 0; f < 5; ++f) {
    store.TlmByte[f][1] = "72";
    store.TlmValue[f][14] = Cell(std::to_string(10 * (f + 1)) + ".0");
  }
  store.MaxValue[2] = Cell("50.0");
  store.DataLast = 4;
  return store;
}

// Pixel of user point (x, y) on a w x h picture of the graph of n.
struct Mapping {
  int n, w, h;
  int X(double x) const { return static_cast<int>(std::floor((x + 0.1 * n) / (1.2 * n) * w)); }
  int Y(double y) const { return static_cast<int>(std::floor((1.1 - y) / 1.3 * h)); }
};

bool AnyNear(const QImage& image, int x, int y, QRgb colour, int spread = 1) {
  for (int dy = -spread; dy <= spread; ++dy) {
    for (int dx = -spread; dx <= spread; ++dx) {
      if (image.pixel(x + dx, y + dy) == colour) return true;
    }
  }
  return false;
}

bool AnyDarkIn(const QImage& image, QRect area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) return true;
    }
  }
  return false;
}

QImage DrawFiveFrames(QSize size) {
  const TelemetryStore store = FiveFrames();
  render::ImageCanvas canvas(size);
  DrawGraphFrame(canvas, 4);
  DrawGraphCurve(canvas, 2, 4, store);
  return canvas.Picture();
}

TEST(LinePicture, FrameAxisRatioTickAndRedMarkerWhereTheyBelong) {
  const QImage image = DrawFiveFrames(QSize(659, 488));
  ASSERT_EQ(image.size(), QSize(659, 488));
  const Mapping m{4, 659, 488};

  // The frame axis between two frame ticks, one pixel thin.
  EXPECT_TRUE(AnyNear(image, m.X(2.5), m.Y(0), kBlack));
  EXPECT_EQ(image.pixel(m.X(2.5), m.Y(0) - 4), kWhite);
  EXPECT_EQ(image.pixel(m.X(2.5), m.Y(0) + 4), kWhite);
  // The tick of ratio 0.5 on both sides, and nothing between them and the frame.
  EXPECT_TRUE(AnyNear(image, m.X(-0.04), m.Y(0.5), kBlack));
  EXPECT_TRUE(AnyNear(image, m.X(4.04), m.Y(0.5), kBlack));
  EXPECT_EQ(image.pixel(m.X(-0.04), m.Y(0.45)), kWhite);
  // A frame tick rises from the axis at frame 2.
  EXPECT_TRUE(AnyNear(image, m.X(2), m.Y(0.02), kBlack));
  // Markers: solid red dots at every frame, the last at ratio 1.
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(image.pixel(m.X(f), m.Y((f + 1) / 5.0)), kRed) << f;
  }
  EXPECT_EQ(image.pixel(5, 5), kWhite);
  EXPECT_EQ(image.pixel(654, 483), kWhite);
}

TEST(LinePicture, TextHangsDownFromItsTopLeft) {
  const QImage image = DrawFiveFrames(QSize(659, 488));
  const Mapping m{4, 659, 488};
  // Title at (0.3 n, 1.08), bold 12 points (16 pixels at 96 dpi).
  const int titleTop = m.Y(1.08);
  const int titleLeft = m.X(1.2);
  EXPECT_TRUE(AnyDarkIn(image, QRect(titleLeft, titleTop, 200, 17)));
  EXPECT_FALSE(AnyDarkIn(image, QRect(titleLeft, 0, 200, titleTop - 1)));
  EXPECT_FALSE(AnyDarkIn(image, QRect(titleLeft - 10, titleTop, 9, 17)));
  // Axis caption at (0.1 n, -0.1) in 9.75 points (13 pixels).
  const int captionTop = m.Y(-0.1);
  EXPECT_TRUE(AnyDarkIn(image, QRect(m.X(0.4), captionTop, 300, 14)));
  EXPECT_FALSE(AnyDarkIn(image, QRect(m.X(0.4), captionTop + 15, 300, 488 - captionTop - 16)));
}

TEST(LinePicture, MarkerIsCircularInPixelsWithItsOutlineInsideTheEdge) {
  // A wide, low picture: one hundredth of n along x is 10 pixels, along y it
  // would be about 7.
  const QImage image = DrawFiveFrames(QSize(1200, 240));
  const Mapping m{4, 1200, 240};
  const int cx = m.X(0);
  const int cy = m.Y(0.2);
  ASSERT_EQ(image.pixel(cx, cy), kRed);
  int left = 0;
  while (image.pixel(cx - left - 1, cy) == kRed) ++left;
  int down = 0;
  while (image.pixel(cx, cy + down + 1) == kRed) ++down;
  EXPECT_NEAR(left, 10, 1);
  EXPECT_NEAR(down, 10, 1);
}

TEST(ImageCanvas, ClearResizeAndFreshPicture) {
  render::ImageCanvas canvas(QSize(100, 50));
  EXPECT_EQ(canvas.Picture().pixel(10, 10), kWhite);
  EXPECT_EQ(canvas.Picture().dotsPerMeterX(), 3780);
  canvas.SetScale(0, 1, 1, 0);
  canvas.SetPenWidth(3);
  canvas.DrawLine(0, 0.5, 1, 0.5);
  EXPECT_EQ(canvas.Picture().pixel(50, 25), kBlack);
  canvas.Resize(QSize(200, 50));
  EXPECT_EQ(canvas.Picture().pixel(50, 25), kBlack);
  EXPECT_EQ(canvas.Picture().pixel(150, 25), kWhite);
  canvas.DrawLine(0, 0.5, 1, 0.5);  // the scale now spans the new width
  EXPECT_EQ(canvas.Picture().pixel(150, 25), kBlack);
  canvas.Clear();
  EXPECT_EQ(canvas.Picture().pixel(50, 25), kWhite);
  // Far outside the scale nothing shows and nothing breaks.
  canvas.DrawLine(-1e12, 0.5, 1e12, 0.5);
  canvas.DrawCircle(1e15, 1e15, 3);
  canvas.DrawText(-1e15, 0, "x");
  EXPECT_EQ(canvas.Picture().pixel(150, 25), kBlack);
}

TEST(BmpFile, ReadsBackPixelForPixelAsAnUncompressed24BitFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage image = DrawFiveFrames(QSize(659, 488));
  const QString path = dir.filePath("graph.bmp");
  QString reason;
  ASSERT_TRUE(render::WriteBmpFile(image, path, &reason)) << reason.toStdString();

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GT(bytes.size(), 54);
  auto u32 = [&](int at) {
    return static_cast<quint32>(static_cast<unsigned char>(bytes[at])) |
           static_cast<quint32>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<quint32>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<quint32>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(bytes.left(2), QByteArray("BM"));
  EXPECT_EQ(u32(18), 659u);
  EXPECT_EQ(u32(22), 488u);
  EXPECT_EQ(u32(28) & 0xFFFF, 24u);  // bits per pixel
  EXPECT_EQ(u32(30), 0u);            // no compression
  const quint32 rowBytes = (659 * 3 + 3) / 4 * 4;
  EXPECT_EQ(static_cast<quint32>(bytes.size()), u32(10) + rowBytes * 488);

  QImage back(path, "BMP");
  ASSERT_FALSE(back.isNull());
  back = back.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(back.size(), image.size());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      ASSERT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST(BmpFile, AFailedWriteSaysWhyAndLeavesAnExistingFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage image = DrawFiveFrames(QSize(64, 48));
  QString reason;
  EXPECT_FALSE(render::WriteBmpFile(image, dir.filePath("missing/graph.bmp"), &reason));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/graph.bmp")));

  const QString existing = dir.filePath("old.bmp");
  {
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old picture");
  }
  reason.clear();
  EXPECT_FALSE(render::WriteBmpFile(QImage(), existing, &reason));
  EXPECT_FALSE(reason.isEmpty());
  QFile old(existing);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old picture"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  EXPECT_TRUE(render::WriteBmpFile(image, existing, &reason));
  EXPECT_EQ(QImage(existing, "BMP").size(), image.size());
}

}  // namespace
}  // namespace mrv

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
