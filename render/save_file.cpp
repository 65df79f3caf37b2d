#include "render/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

namespace mrv::render {

namespace {

// As many links as the system itself follows in one name.
constexpr int kMostLinks = 40;

bool Fail(QString* reason, const QString& text) {
  if (reason) *reason = text;
  return false;
}

bool FailErrno(QString* reason, int error) { return Fail(reason, QString::fromLocal8Bit(std::strerror(error))); }

// What a save writes to: the file a name finally stands for, and that file's
// state when it exists.
struct Target {
  QByteArray path;
  std::optional<struct stat> existing;
};

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return ".";
  return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Follows the links of `name` one at a time, at most kMostLinks of them, to a
// regular file or to a name that does not exist yet in a folder that does.
// A loop, a link into a missing folder and anything but a regular file fail
// with errno set (ENOTSUP stands for "not a regular file").
std::optional<Target> Resolve(const QByteArray& name) {
  QByteArray path = name;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
      if (errno != ENOENT) return std::nullopt;
      struct stat folder {};
      if (::stat(FolderOf(path).constData(), &folder) != 0) return std::nullopt;
      if (!S_ISDIR(folder.st_mode)) {
        errno = ENOTDIR;
        return std::nullopt;
      }
      return Target{path, std::nullopt};
    }
    if (S_ISREG(info.st_mode)) return Target{path, info};
    if (!S_ISLNK(info.st_mode)) {
      errno = ENOTSUP;
      return std::nullopt;
    }
    char link[PATH_MAX];
    const ssize_t size = ::readlink(path.constData(), link, sizeof link);
    if (size < 0) return std::nullopt;
    const QByteArray to(link, size);
    path = to.startsWith('/') ? to : FolderOf(path) + '/' + to;
  }
  errno = ELOOP;
  return std::nullopt;
}

// Whether the mode bits of `file` let this process write it. Root may write
// anything, yet a file that nobody may write is protected and is not replaced.
bool ModeAllowsWriting(const struct stat& file) {
  const uid_t uid = ::geteuid();
  if (uid == 0) return (file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  if (uid == file.st_uid) return (file.st_mode & S_IWUSR) != 0;
  if (::getegid() == file.st_gid) return (file.st_mode & S_IWGRP) != 0;
  gid_t groups[NGROUPS_MAX];
  const int count = ::getgroups(NGROUPS_MAX, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == file.st_gid) return (file.st_mode & S_IWGRP) != 0;
  }
  return (file.st_mode & S_IWOTH) != 0;
}

// The new file takes the owner and group of the old one where the process
// may give them, then its mode (after the owner: a change of owner clears the
// set-user-ID bit).
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  [[maybe_unused]] const int mode = ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* reason) {
  const std::optional<Target> target = Resolve(QFile::encodeName(path));
  if (!target) {
    // Putting a new file in the place of a device or a pipe would destroy it.
    if (errno == ENOTSUP) return Fail(reason, QStringLiteral("not a regular file"));
    return FailErrno(reason, errno);
  }
  if (target->existing && !ModeAllowsWriting(*target->existing)) return FailErrno(reason, EACCES);

  QSaveFile file(QFile::decodeName(target->path));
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
  if (target->existing) KeepOwnerAndMode(file.handle(), *target->existing);
  if (!file.commit()) return Fail(reason, file.errorString());
  return true;
}

}  // namespace mrv::render
