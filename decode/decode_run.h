// The decode run: the bytes of a telemetry file in, the store filled, the raw
// text and the report out. It shows nothing itself: a refused file is told to
// the caller in the result, and the caller beeps and shows the message (the
// windows, through shell/ui) or prints it (moruvex2-cli). Progress goes to a
// ProgressSink, which also lets the windows' events run.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "telemetry_store.h"
#include "tlm_file.h"

namespace mrv {

// The title and text of the message every caller shows for a refused file.
inline constexpr std::string_view kAppTitle = "moruvex2";
inline constexpr std::string_view kRefusalText = "データが正しくありません。";

// The progress indicator as the decode run sees it. ShowProgress comes once per
// decoded frame, and is where a window lets pending events run; CloseProgress
// comes once at the end of an accepted run.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void ShowProgress(int done, int total) = 0;
  virtual void CloseProgress() = 0;
};

// Shows nothing: for callers without a progress indicator.
class NoProgress final : public ProgressSink {
 public:
  void ShowProgress(int, int) override {}
  void CloseProgress() override {}
};

struct DecodeResult {
  // The bytes looked like telemetry and were decoded. When false, the caller
  // tells the user kRefusalText (or, when !opened, that the file could not be
  // opened); TlmByte is empty and every TlmValue cell blank.
  bool accepted = false;
  bool opened = false;       // false when the file could not be opened at all
  int readError = 0;         // errno of a read that failed; the lines before it were decoded
  std::string rawText;       // every line read with CR LF; empty after a refusal
  std::string report;        // empty after a refusal, else one block per frame
  int frames = 0;            // decoded frames (DataLast + 1 when accepted)
  std::int64_t lines = 0;    // lines read, however many (DataLines stops at 32767)
  int invalidTokens[kRows] = {};  // per frame: tokens that are not two hex digits
};

// The progress percentage shown for frame `done` of `total` lines.
int ProgressPercent(int done, int total);

// Decodes the bytes of a telemetry file: reads them into the store (the
// reading rules of tlm_file.h), checks the first line, and writes the report
// of every present row, telling `progress` after each frame. Sets DataLines,
// and DataLast when accepted. `opened` is always true.
DecodeResult DecodeTlmBytes(TelemetryStore& store, std::string_view bytes, ProgressSink& progress);

// The same, reading the file at `path` (UTF-8) chunk by chunk: a first line
// that is not telemetry ends the reading, so a large file that is not
// telemetry is refused without being read whole. A file that cannot be opened,
// and a name that is not a regular file (a FIFO, a device), give !opened and
// !accepted; such a name never blocks.
DecodeResult DecodeTlmFile(TelemetryStore& store, const std::string& path, ProgressSink& progress);

// The same for the bytes of a stream, read up to its end, and for any source
// of bytes (tlm_file.h).
DecodeResult DecodeTlmStream(TelemetryStore& store, std::istream& in, ProgressSink& progress);
DecodeResult DecodeTlmSource(TelemetryStore& store, ByteSource& source, ProgressSink& progress);

// The per-frame parts of the report, each returning whole lines with CR LF.
std::string DecodeStatusBytes(const TelemetryStore& store, int row);
std::string DecodeSpinPeriod(TelemetryStore& store, int row);
std::string DecodeSunAngle(TelemetryStore& store, int row);
std::string DecodeAnalog(TelemetryStore& store, int row);
// The same, appending to `out`.
void DecodeStatusBytes(const TelemetryStore& store, int row, std::string& out);
void DecodeSpinPeriod(TelemetryStore& store, int row, std::string& out);
void DecodeSunAngle(TelemetryStore& store, int row, std::string& out);
void DecodeAnalog(TelemetryStore& store, int row, std::string& out);

// Spin count of two bytes (bit-reversed 14-bit count) and sun angle of one byte.
int SpinCount(int column8, int column9);
double SunAngleDegrees(int column11);

}  // namespace mrv
