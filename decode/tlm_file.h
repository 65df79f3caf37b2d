// Reading the telemetry text file into the store, converting the tokens into
// byte values and checking that the file looks like telemetry.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "telemetry_store.h"

namespace mrv {

struct TlmReadResult {
  // Every line read, each followed by CR LF (UTF-8). Of a file far larger than
  // telemetry it holds the first 4096 characters of a line (then " …") and
  // lines up to about 1 MiB (then a line "…").
  std::string rawText;
  bool opened = false;     // the file could be opened
  bool headRefused = false;  // the first line failed CheckTlmHead; the rest was not read
  int invalidTokens[kRows] = {};  // per row: telemetry tokens (columns 2-24) that
                                  // are not exactly two hexadecimal digits
};

// Reads the file at `path` (UTF-8 path). Lines end at CR LF, a lone CR or a
// lone LF. A UTF-8 byte-order mark is skipped; a UTF-16 byte-order mark makes
// the file read as UTF-16; otherwise the bytes are read as UTF-8 and invalid
// sequences become U+FFFD. Sets DataLines (at most 32767) and the tokens of
// rows 0 to 49 of TlmByte. A first line that is not telemetry stops the
// reading at once, so that a large binary file is refused in bounded memory.
TlmReadResult ReadTlmFile(TelemetryStore& store, const std::string& path);
// The same for the bytes of a stream, and for bytes held in memory.
TlmReadResult ReadTlmStream(TelemetryStore& store, std::istream& in);
TlmReadResult ReadTlmBytes(TelemetryStore& store, std::string_view bytes);

// Replaces every token of the present rows by the decimal text of its value.
void ConvertTlmBytes(TelemetryStore& store);

// The byte value of one token: first character × 16 + last character, each
// character worth its hexadecimal value and anything else 0.
int TokenValue(std::string_view token);

// True when the raw text begins like a telemetry line: "HI" or "hi" at
// characters 1-2 and blanks at characters 3 and 6.
bool CheckTlmHead(std::string_view rawText);

}  // namespace mrv
