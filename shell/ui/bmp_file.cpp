/*
 * Encodes a picture as BMP in memory and hands the finished bytes to SaveFileAtomically, so a
 * failed encoding never touches the target path.
 */
#include "shell/ui/bmp_file.h"

#include "shell/ui/save_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

namespace mrv::ui {

namespace {

// `reason` may be null; the constant false lets a caller report and return in one statement.
bool Fail(QString* reason, const QString& text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

bool WriteBmpFile(const QImage& image, const QString& path, QString* reason) {
  if (image.isNull()) return Fail(reason, QStringLiteral("the picture is empty"));
  // 24 bits per pixel: every colour of the picture exactly, no alpha.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "BMP");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
    return Fail(reason, writer.errorString());
  }

  return SaveFileAtomically(path, bytes, reason);
}

}  // namespace mrv::ui
