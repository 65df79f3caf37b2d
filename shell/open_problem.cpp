/*
 * Finds out by trial whether a path can be opened for reading, and words the resulting errno for
 * the user.
 */
#include "shell/open_problem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>

namespace mrv {

namespace {

struct ReasonRow {
  int error;
  const char* text;
};
const ReasonRow kReasons[] = {
    {ENOENT, "ファイルがありません。"},
    {EACCES, "読み取りが許可されていません。"},
    {EPERM, "読み取りが許可されていません。"},
    {EISDIR, "フォルダです。ファイルを選んで下さい。"},
    {ENOTDIR, "途中の名前がフォルダではありません。"},
    {ELOOP, "リンクが多すぎてたどれません。"},
    {ENAMETOOLONG, "名前が長すぎます。"},
};

}  // namespace

std::optional<int> OpenError(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::stat(name.constData(), &info) != 0) return errno;
  // Opening a folder read-only succeeds on POSIX systems, so it has to be ruled out here; stat
  // follows links, which covers a link to a folder.
  if (S_ISDIR(info.st_mode)) return EISDIR;
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return std::nullopt;
}

QString OpenErrorMessage(const QString& path, int error) {
  // The system's own wording stays for an error without a row in kReasons.
  QString reason = QString::fromLocal8Bit(std::strerror(error));
  for (const ReasonRow& row : kReasons) {
    if (row.error == error) reason = QString::fromUtf8(row.text);
  }
  // Both texts go in by one arg call, so a "%2" within the file name is left as it is.
  return QStringLiteral("ファイルを開けませんでした。\n%1\n%2").arg(path, reason);
}

}  // namespace mrv
