// When a pass was received. The archive takes, in this order, the time the
// user sets, the recording's own metadata, the date and time that SDR
// programs and ground-station archives put into file names, and at last the
// file's modification time; it always keeps where the time came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/pass.h"

namespace mrv::archive {

// The civil time of a UTC second count: "2023-01-15 09:30:12Z".
std::string FormatUtc(std::int64_t utcSeconds);

// A time as the command line takes it, in UTC unless it says otherwise:
// "2023-01-15", "2023-01-15T09:30", "2023-01-15 09:30:12", "...Z",
// "...+09:00". A date alone is its first second, or with `endOfDay` its
// last one (so that --to 2023-01-15 includes that day).
std::optional<std::int64_t> ParseTime(std::string_view text, bool endOfDay = false);

// The seconds of a civil time in UTC, or in the machine's local time zone.
std::optional<std::int64_t> UtcSeconds(int year, int month, int day, int hour, int minute, int second);
std::optional<std::int64_t> LocalSeconds(int year, int month, int day, int hour, int minute, int second);

// The time in a file name (without its folders), from the first pattern
// that matches; the origin names the pattern and whether it is UTC or local.
std::optional<PassTime> TimeFromFileName(std::string_view fileName);

// The file's modification time.
std::optional<PassTime> ModificationTime(const std::string& path);

}  // namespace mrv::archive
