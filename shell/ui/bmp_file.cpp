#include "shell/ui/bmp_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QSaveFile>

namespace mrv::ui {

namespace {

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

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Fail(reason, file.errorString());
  // A short write is not an error to QSaveFile (a full disk takes what fits);
  // writing on until every byte is out makes it report one.
  for (qint64 done = 0; done < bytes.size();) {
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0) {
      const QString why = file.errorString();
      file.cancelWriting();
      return Fail(reason, why);
    }
    done += written;
  }
  if (!file.commit()) return Fail(reason, file.errorString());
  return true;
}

}  // namespace mrv::ui
