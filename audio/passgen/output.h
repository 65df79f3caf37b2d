// Writing a rendered recording: the sound file through libsndfile, and the
// truth as a TSV file.
#pragma once

#include <ostream>
#include <string>

#include "audio/passgen/recording.h"

namespace mrv::passgen {

// Writes the recording in its scene's container; false with `error` set
// when the file cannot be written.
bool WriteSound(const Recording& recording, const std::string& path, std::string& error);

void WriteTruth(const Recording& recording, std::ostream& out);

}  // namespace mrv::passgen
