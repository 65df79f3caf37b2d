// A pass as both programs make it from a file they were given: a telemetry
// text file as the decoder reads it, or a recording from what its listening
// heard, each frame with the time it begins within the recording. No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/pass.h"
#include "audio/listen.h"

namespace mrv::archive {

// When the pass of the file at `path` was received, where the user sets no
// time: the recording's own metadata (read by the recording-time module,
// loaded at the first recording), the date and time in the file's name, or
// its modification time. Why the module could not be loaded, if it could not,
// goes to `problem`; the other sources are asked all the same.
PassTime TimeOfFile(const std::string& path, bool recording, std::string& problem);

// The pass of the recording at `path` from what its listening heard (which
// must be readable): its frames, each at the time its "HI HI" begins, and the
// listening's figures. No frames when nothing was heard. The time is not set.
Pass PassOfHeard(const std::string& path, const audio::ListenResult& heard);

// The pass of the telemetry text file at `path`; `opened` and `readError`
// say why it has no frames when the file could not be read. The time is not
// set.
Pass PassOfTypedFile(const std::string& path, bool& opened, int& readError);

}  // namespace mrv::archive
