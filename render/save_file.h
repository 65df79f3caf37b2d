// Saving a file so that a failure never damages what was there before.
#pragma once

#include <QByteArray>
#include <QString>

namespace mrv::render {

// Writes `bytes` into the file at `path`: beside it first, and into its place
// only when every byte is on disk. A full disk, a missing folder, a protected
// file or anything but a regular file at `path` (a device, a pipe, a folder)
// fails and leaves what was there as it was. On failure returns false and,
// when `reason` is given, sets it to why.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

}  // namespace mrv::render
