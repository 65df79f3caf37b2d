// The time a recording says it was made, from its own metadata: the
// Broadcast WAVE origination date and time (bext), a Vorbis comment DATE
// (FLAC, Ogg) or the RIFF INFO ICRD. Only a date with a time of day counts:
// a day alone does not place a pass. Read with libsndfile, so that moruvex2-cli
// takes it from a module (recording_time_module.cpp) loaded at a recording.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "archive/pass.h"
#include "modules/module_loader.h"

namespace mrv::archive {

std::optional<PassTime> RecordingTime(const std::string& path);

// The text of a metadata date as RecordingTime reads it: "2023-01-15T09:30:12Z",
// "2023-01-15 09:30:12", "2023:01:15 09:30" and the like; no zone is UTC.
std::optional<std::int64_t> ParseMetadataTime(std::string_view text);

// The module that reads it for moruvex2-cli, and the version of its entry
// point, raised whenever RecordingTimeEntry or PassTime changes.
inline constexpr int kRecordingTimeModuleVersion = 1;
inline constexpr ModuleInterface kRecordingTimeModule{"moruvex2-recording-time.so", "mrv_recording_time_version",
                                                      kRecordingTimeModuleVersion};
inline constexpr char kRecordingTimeSymbol[] = "mrv_recording_time";
// Fills `time` and returns true when the recording gives one.
using RecordingTimeEntry = bool (*)(const std::string& path, PassTime& time);

}  // namespace mrv::archive
