// Unpacked pictures: what is packed comes back pixel for pixel, palette and
// format included, and bytes that are not a packed picture give no picture.
#include <QImage>

#include <gtest/gtest.h>

#include "render/picture_file.h"

namespace mrv::render {
namespace {

QImage Sample(QImage::Format format) {
  QImage image(7, 5, format);  // an odd width, so that the rows are padded
  if (format == QImage::Format_Indexed8) {
    image.setColorTable({qRgb(0, 0, 0), qRgb(200, 10, 30), qRgb(5, 250, 90)});
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, static_cast<uint>((x + y) % 3));
    }
  } else {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 30, y * 50, 77));
    }
  }
  return image;
}

TEST(PictureFileTest, PackedPicturesComeBackAsTheyWere) {
  for (const QImage::Format format : {QImage::Format_Indexed8, QImage::Format_RGB32, QImage::Format_ARGB32}) {
    SCOPED_TRACE(static_cast<int>(format));
    const QImage image = Sample(format);
    const QImage back = UnpackPicture(PackPicture(image));
    EXPECT_EQ(back.format(), format);
    EXPECT_EQ(back.colorTable(), image.colorTable());
    EXPECT_EQ(back, image);
  }
  EXPECT_TRUE(PackPicture(QImage()).isEmpty());
}

TEST(PictureFileTest, BytesThatAreNoPackedPictureGiveNone) {
  const QByteArray good = PackPicture(Sample(QImage::Format_Indexed8));
  QByteArray otherMagic = good;
  otherMagic[0] = 'X';
  QByteArray hugeWidth = good;
  hugeWidth[8] = '\x7f';  // the width no longer fits the bytes that follow
  const struct {
    const char* label;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"header only", good.left(28)},
      {"one byte short", good.chopped(1)},
      {"one byte more", good + 'x'},
      {"another magic", otherMagic},
      {"width too large", hugeWidth},
      {"a PNG file", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(UnpackPicture(c.bytes).isNull());
  }
}

}  // namespace
}  // namespace mrv::render
