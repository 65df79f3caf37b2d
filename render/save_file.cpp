#include "render/save_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace mrv::render {

namespace {

bool Fail(QString* reason, const QString& text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* reason) {
  const QFileInfo target(path);
  // Putting a new file in the place of a device or a pipe would destroy it.
  if (target.exists() && !target.isFile()) return Fail(reason, QStringLiteral("not a regular file"));

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Fail(reason, file.errorString());
  auto cancel = [&file, reason] {
    const QString why = file.errorString();
    file.cancelWriting();
    return Fail(reason, why);
  };
  // QSaveFile takes a short write (a full disk takes what fits) without an
  // error, and commits a file whose buffered tail could not be written: so
  // write on until every byte is out, flush, and only then commit.
  for (qint64 done = 0; done < bytes.size();) {
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0) return cancel();
    done += written;
  }
  if (!file.flush() || file.error() != QFileDevice::NoError) return cancel();
  if (!file.commit()) return Fail(reason, file.errorString());
  return true;
}

}  // namespace mrv::render
