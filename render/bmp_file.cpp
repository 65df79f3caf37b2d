/*
 * Encodes a picture as BMP in memory and only then hands the finished bytes to the atomic save.
 */
#include "render/bmp_file.h"

#include "render/save_file.h"

#include <QBuffer>
#include <QImageWriter>

namespace mrv::render {

std::optional<QByteArray> BmpBytes(const QImage& image, QString* reason) {
  if (image.isNull()) {
    if (reason) *reason = QStringLiteral("the picture is empty");
    return std::nullopt;
  }
  // 24 bits per pixel: every colour of the picture exactly, no alpha.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file suffix to choose it by.
  QImageWriter writer(&buffer, "BMP");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
    if (reason) *reason = writer.errorString();
    return std::nullopt;
  }
  return bytes;
}

bool WriteBmpFile(const QImage& image, const QString& path, QString* reason) {
  const std::optional<QByteArray> bytes = BmpBytes(image, reason);
  // A failed encoding stops here with the reason that BmpBytes set, before the target is touched.
  return bytes && SaveFileAtomically(path, *bytes, reason);
}

}  // namespace mrv::render
