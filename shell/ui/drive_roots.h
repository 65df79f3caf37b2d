// What the file chooser's drive list offers on a system without drive
// letters: what a file manager shows as places. The root, the home folder,
// and the mounts a user puts there or plugs in: removable media under
// /media and /run/media/USER, mounts under /mnt and inside the home folder.
// Never the kernel's pseudo file systems, memory file systems, a mount
// inside a hidden folder, nor a bind mount (a folder mounted again elsewhere,
// as sandboxes and containers do under /tmp and /var).
#pragma once

#include <QString>
#include <QStringList>

namespace mrv::ui {

// The roots from the text of /proc/self/mountinfo: "/" first, then `home`
// (unless it is "/" or empty), then the mount points that qualify, sorted,
// each once.
QStringList ShownDriveRoots(const QString& mountinfo, const QString& home, const QString& user);

}  // namespace mrv::ui
