// Why a file named for decoding cannot be opened: looked at before the decode
// run, so that the user learns the file's name and the reason rather than
// only that its data was refused.
#pragma once

#include <QString>

#include <optional>

namespace mrv {

// The errno of the first thing that keeps `path` from being opened for
// reading (it is missing, a folder, not readable, ...), or nothing when it
// opens. Opened without blocking: a FIFO is never waited for.
std::optional<int> OpenError(const QString& path);

// The message of the windows for it: the file's name and the reason, in
// Japanese where the reason is a common one.
QString OpenErrorMessage(const QString& path, int error);

}  // namespace mrv
