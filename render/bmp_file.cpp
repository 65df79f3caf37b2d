#include "render/bmp_file.h"

#include "render/save_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

namespace mrv::render {

bool WriteBmpFile(const QImage& image, const QString& path, QString* reason) {
  if (image.isNull()) {
    if (reason) *reason = QStringLiteral("the picture is empty");
    return false;
  }
  // 24 bits per pixel: every colour of the picture exactly, no alpha.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "BMP");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
    if (reason) *reason = writer.errorString();
    return false;
  }

  return SaveFileAtomically(path, bytes, reason);
}

}  // namespace mrv::render
