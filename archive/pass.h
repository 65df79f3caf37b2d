// A pass as the archive keeps it: what was received (the frames' bytes and
// which groups could not be read), when, and from where. Values are not kept:
// they are computed from the bytes by the decoder whenever they are read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decode_run.h"

namespace mrv::archive {

inline constexpr int kFrameBytes = 23;  // the telemetry groups of a frame

struct Frame {
  int number = 0;  // from 1, in the order received
  std::array<std::uint8_t, kFrameBytes> bytes{};
  // Bit g set: group g (0 to 22) was not two hexadecimal digits (not read,
  // or undecided in a recording); its byte is what the decoder reads of it.
  std::uint32_t badGroups = 0;
  std::optional<double> offsetSeconds;  // time within the pass, when known
};

enum class SourceKind { Typed, Recording };

// The listening summary of a recording.
struct ListenFigures {
  int frames = 0;
  int undecided = 0;
  double toneStartHz = 0;
  double toneEndHz = 0;
  double wpm = 0;
  double snrDb = 0;
};

struct PassTime {
  std::int64_t utcSeconds = 0;  // seconds since 1970-01-01 00:00 UTC
  std::string origin;           // where the time came from, for the user
};

struct Pass {
  std::int64_t id = 0;  // given by the archive
  PassTime time;
  std::string sourceName;  // the file's name as it was added
  SourceKind kind = SourceKind::Typed;
  std::string contentHash;  // of the frames received (hex SHA-256); Add computes it from the frames
  std::optional<ListenFigures> listening;
  std::string note;
  int frameCount = 0;
  int badGroupCount = 0;  // groups not read or undecided, over all frames
  std::vector<Frame> frames;  // filled where a caller asks for them
};

// The frames of a telemetry text, read by the decoder's file reading; none
// when the decoder refuses the text.
std::vector<Frame> FramesOfText(std::string_view text);
// The frames of the lines a recording was heard as (a telemetry text), each
// at the time its "HI HI" begins in the recording, `startSec` holding one a
// line in order. Where the lines and the times do not pair up, the frames
// are given without their times rather than with wrong ones.
std::vector<Frame> FramesOfHeard(std::string_view text, const std::vector<double>& startSec);
// The same of the telemetry file at `path`, read as the decoder reads a file
// (in bounded memory whatever it holds); `opened` and `readError` tell why
// there are none when it could not be read.
std::vector<Frame> FramesOfFile(const std::string& path, bool& opened, int& readError);

// Decodes the kept frames (at most kRows) into `store` as the decoder decodes
// a file of them: each group's byte goes where the file reading would have
// put it, then the decoder converts the bytes and computes every value. The
// result counts, per frame, the groups that were not read.
DecodeResult DecodeFrames(TelemetryStore& store, const std::vector<Frame>& frames);

// The telemetry text of kept frames, as the decoder reads it back to the same
// bytes and the same groups not read: "HI HI" and 23 groups a line, CR LF.
// A group read is its two hexadecimal digits; a group not read keeps the
// digits of its byte that the decoder reads (the first and the last
// character of a group) with "?" for a digit that reads as 0, so that a
// group heard as "3?" is "3?" again and one heard as "??" is "??".
std::string TelemetryTextOf(const std::vector<Frame>& frames);

// The hash that makes a pass unique: SHA-256 over the frames' bytes and
// groups not read, in hex. The same frames added again are the same pass.
std::string ContentHash(const std::vector<Frame>& frames);

// Groups not read over all frames.
int BadGroupCount(const std::vector<Frame>& frames);

}  // namespace mrv::archive
