// moruvex2-cli archive: the archive of passes on the command line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/pass.h"

namespace mrv::cli {

// Reads the file `path` as a pass: a recording (recognised by its first
// bytes) is listened to, a telemetry text file read as the decoder reads it.
// The time is `time` when given, else the recording's metadata, the file
// name's date and time, or the modification time. Messages for a file that
// cannot be read or holds no frames go to `err`, which also shows the
// listening's progress on a terminal; then none is returned.
std::optional<archive::Pass> ReadPassFile(const std::string& path, const std::optional<std::int64_t>& time,
                                          std::ostream& err);

}  // namespace mrv::cli
