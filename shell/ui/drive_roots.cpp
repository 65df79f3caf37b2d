/*
 * Picks the places a drive list offers out of mountinfo text, without reading the system itself.
 * Each line is split into fields and filtered by mounted root, file system type, location, hidden
 * folders and device number. The mount points left over are sorted and follow "/" and the home
 * folder.
 */
#include "shell/ui/drive_roots.h"

#include <QSet>

#include <algorithm>

namespace mrv::ui {

namespace {

// File systems that hold no user's files: the kernel's views, memory file
// systems and the plumbing of desktops and containers.
const char* const kPseudoTypes[] = {
    "autofs",  "binfmt_misc", "bpf",      "cgroup",      "cgroup2",   "configfs",  "debugfs",
    "devpts",  "devtmpfs",    "efivarfs", "fusectl",     "hugetlbfs", "mqueue",    "nsfs",
    "overlay", "proc",        "pstore",   "ramfs",       "rpc_pipefs", "securityfs", "selinuxfs",
    "squashfs", "sysfs",      "tmpfs",    "tracefs",     "fuse.gvfsd-fuse", "fuse.portal",
};

// A mountinfo field with its octal escapes ("\040" for a blank) undone.
QString Unescaped(const QString& field) {
  QString text;
  for (qsizetype i = 0; i < field.size(); ++i) {
    // In "\040" the three characters after the backslash read as octal 32, a blank, and the index
    // skips them. A backslash with fewer characters after it, or with ones that do not parse as
    // octal, is copied as it stands.
    if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
      bool ok = false;
      const int code = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        text += QChar(code);
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

// True only strictly below the folder: for "/mnt", "/mnt/usb" passes, but "/mnt" itself and
// "/mntx" do not.
bool Under(const QString& path, const QString& folder) {
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return path.startsWith(prefix) && path.size() > prefix.size();
}

bool InHiddenFolder(const QString& path) { return path.contains(QLatin1String("/.")); }

}  // namespace

QStringList ShownDriveRoots(const QString& mountinfo, const QString& home, const QString& user) {
  QStringList mounts;
  QSet<QString> devices;  // a device mounted twice is shown once
  for (const QString& line : mountinfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The number of optional fields varies, so the type is found from the lone "-": with none of
    // them it is field 6 and the type field 7.
    const qsizetype dash = fields.indexOf(QStringLiteral("-"));
    if (fields.size() < 5 || dash < 5 || dash + 1 >= fields.size()) continue;
    const QString device = fields[2];
    const QString root = Unescaped(fields[3]);
    const QString point = Unescaped(fields[4]);
    const QString type = fields[dash + 1];
    if (root != QLatin1String("/")) continue;  // a bind mount of a folder
    if (std::any_of(std::begin(kPseudoTypes), std::end(kPseudoTypes),
                    [&](const char* pseudo) { return type == QLatin1String(pseudo); })) {
      continue;
    }
    if (point == QLatin1String("/")) {
      // "/" is added by itself below; noting its device here keeps later lines that mount the same
      // device out of the list.
      devices.insert(device);
      continue;
    }
    // An empty user would turn the prefix into "/run/media/" and admit everyone's media, and a
    // home of "/" would admit every mount point.
    const bool shown = Under(point, QStringLiteral("/media")) || Under(point, QStringLiteral("/mnt")) ||
                       (!user.isEmpty() && Under(point, QStringLiteral("/run/media/") + user)) ||
                       (!home.isEmpty() && home != QLatin1String("/") && Under(point, home));
    if (!shown || InHiddenFolder(point) || devices.contains(device)) continue;
    // Recorded only once a mount point qualifies, so a hidden mount does not block a visible one
    // of the same device further on.
    devices.insert(device);
    mounts << point;
  }
  std::sort(mounts.begin(), mounts.end());
  QStringList roots{QStringLiteral("/")};
  if (!home.isEmpty() && home != QLatin1String("/")) roots << home;
  for (const QString& mount : mounts) {
    // The home folder can itself be a qualifying mount, for example "/mnt/u", and is then already
    // listed.
    if (!roots.contains(mount)) roots << mount;
  }
  return roots;
}

}  // namespace mrv::ui
