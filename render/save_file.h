// Saving a file so that a failure never damages what was there before.
#pragma once

#include <QByteArray>
#include <QString>

namespace mrv::render {

// Writes `bytes` into the file at `path`: beside it first, and into its place
// only when every byte is on disk. A link is followed (a bounded number of
// times) and the file it leads to is written; the link stays. A full disk, a
// missing folder, a link loop, a link into a missing folder, a link in a
// sticky folder that anyone may write (/tmp) owned by neither the caller nor
// the folder's owner (as the system's protection of links refuses it), a file
// whose mode forbids writing (for root: a file that nobody may write) or
// anything but a regular file (a device, a pipe, a folder) fails and leaves
// what was there as it was. A file saved over keeps its mode less the
// set-user-ID and set-group-ID bits and, where the process may give them, its
// owner and group. On failure returns false and, when `reason` is given, sets
// it to why.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Whether SaveFileAtomically(path, ...) would get past what it looks at
// before writing (the links, the file's mode and type, the folder's write
// permission), told without writing anything, so that a caller can refuse a
// name before long work. A full disk is only found by the save itself.
bool CanSaveFile(const QString& path, QString* reason = nullptr);

// Whether the links of `path` may be followed as SaveFileAtomically follows
// them (not a loop, none that another user planted in a sticky folder anyone
// may write), whatever they lead to: for a caller that writes into a device
// or a FIFO itself.
bool LinksMayBeFollowed(const QString& path, QString* reason = nullptr);

}  // namespace mrv::render
