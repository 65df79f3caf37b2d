#include "render/save_file.h"

#include <fcntl.h>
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

// Whether the system would follow `link` (its lstat) in `folder` with links
// protected: in a folder that is sticky and that anyone may write (/tmp), a
// link is followed only for its own owner or the folder's. Anyone may plant
// a link there, so following it for anyone else (root above all) would write
// wherever the planter chose. The rule is applied here because the links are
// read one by one (readlink), where the system's own protection never acts.
bool MayFollow(const struct stat& link, const QByteArray& folder) {
  struct stat where {};
  if (::stat(folder.constData(), &where) != 0) return false;
  const bool shared = (where.st_mode & S_ISVTX) != 0 && (where.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == where.st_uid || link.st_uid == ::geteuid();
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Follows the links of `name` one at a time, at most kMostLinks of them, to
// the first name that is not a link: that name, and its state when it
// exists. A loop, a link that MayFollow refuses and a name that cannot be
// looked at fail, with `why` set.
std::optional<Target> FollowLinks(const QByteArray& name, QString& why) {
  QByteArray path = name;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
      if (errno == ENOENT) return Target{path, std::nullopt};
      why = ErrnoText(errno);
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return Target{path, info};
    if (!MayFollow(info, FolderOf(path))) {
      why = ErrnoText(EACCES) + QStringLiteral(" (a link that another user made in a shared folder)");
      return std::nullopt;
    }
    char link[PATH_MAX];
    const ssize_t size = ::readlink(path.constData(), link, sizeof link);
    if (size < 0) {
      why = ErrnoText(errno);
      return std::nullopt;
    }
    const QByteArray to(link, size);
    path = to.startsWith('/') ? to : FolderOf(path) + '/' + to;
  }
  why = ErrnoText(ELOOP);
  return std::nullopt;
}

// The target of FollowLinks when it is a regular file or a name that does
// not exist yet in a folder that does; a link into a missing folder and
// anything but a regular file fail, with `why` set.
std::optional<Target> Resolve(const QByteArray& name, QString& why) {
  std::optional<Target> target = FollowLinks(name, why);
  if (!target) return std::nullopt;
  int error = 0;
  if (!target->existing) {
    struct stat folder {};
    if (::stat(FolderOf(target->path).constData(), &folder) != 0) {
      error = errno;
    } else if (!S_ISDIR(folder.st_mode)) {
      error = ENOTDIR;
    }
  } else if (!S_ISREG(target->existing->st_mode)) {
    // Putting a new file in the place of a device or a pipe would destroy it.
    why = QStringLiteral("not a regular file");
    return std::nullopt;
  }
  if (error == 0) return target;
  why = ErrnoText(error);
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
// may give them, then its mode without the set-user-ID and set-group-ID bits,
// as cp drops them: new contents must not run with the rights of the old
// file's owner (and root's save would otherwise give a program another
// user's rights by the owner it keeps).
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  [[maybe_unused]] const int mode = ::fchmod(fd, old.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID});
}

// The target of a save to `path`, when nothing that can be known before the
// writing forbids it: the links are followed, the file is not protected by
// its mode and its folder takes the file written beside it. Else sets `why`.
std::optional<Target> WritableTarget(const QString& path, QString& why) {
  std::optional<Target> target = Resolve(QFile::encodeName(path), why);
  if (!target) return std::nullopt;
  int error = 0;
  if (target->existing && !ModeAllowsWriting(*target->existing)) {
    error = EACCES;
  } else if (::faccessat(AT_FDCWD, FolderOf(target->path).constData(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = errno;
  }
  if (error == 0) return target;
  why = ErrnoText(error);
  return std::nullopt;
}

}  // namespace

bool LinksMayBeFollowed(const QString& path, QString* reason) {
  QString why;
  return FollowLinks(QFile::encodeName(path), why) || Fail(reason, why);
}

bool CanSaveFile(const QString& path, QString* reason) {
  QString why;
  return WritableTarget(path, why) || Fail(reason, why);
}

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* reason) {
  QString refusal;
  const std::optional<Target> target = WritableTarget(path, refusal);
  if (!target) return Fail(reason, refusal);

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
