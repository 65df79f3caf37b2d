// Build tool: writes a PNG picture of the resources unpacked, as the program
// reads it back without decoding (render/picture_file.h):
//   unpack_picture IN.png OUT.pix
// The picture's pixels are those Qt's PNG reader gives; 8-bit pictures with
// a palette stay so.
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>

#include "render/picture_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: unpack_picture IN.png OUT.pix\n", stderr);
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]), "png");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.isNull()) {
    std::fprintf(stderr, "unpack_picture: %s: %s\n", argv[1], qPrintable(reader.errorString()));
    return 1;
  }
  const QByteArray bytes = mrv::render::PackPicture(image);
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "unpack_picture: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
