// Reading the telemetry text file into the store, converting the tokens into
// byte values and checking that the file looks like telemetry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "telemetry_store.h"

namespace mrv {

struct TlmReadResult {
  // Every line read, each followed by CR LF (UTF-8). Of a file far larger than
  // telemetry it holds the first 4096 characters of a line (then " …") and
  // lines up to about 1 MiB or 2048 lines, whichever comes first (then a line
  // "…").
  std::string rawText;
  bool opened = false;     // the file could be opened
  // Every line read, however many: DataLines, a 16-bit count, stops at 32767.
  std::int64_t lines = 0;
  int readError = 0;       // errno of a read that failed (the reading ended there), else 0
  bool headRefused = false;  // the first line failed CheckTlmHead; the rest was not read
  int invalidTokens[kRows] = {};  // per row: telemetry tokens (columns 2-24) that
                                  // are not exactly two hexadecimal digits
};

// Where the reading takes the bytes from, chunk by chunk: a file, a stream,
// bytes in memory, or the input of moruvex2-cli.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `size` bytes of `buffer` and returns how many it gave; 0 at
  // the end and when a read failed, which Error() then tells.
  virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;
  // The errno of the read that failed, 0 while none has.
  virtual int Error() const { return 0; }
};

// The bytes of an open descriptor (not closed here), read until the end or
// the first read that fails; an interrupted read is tried again.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t Read(unsigned char* buffer, std::size_t size) override;
  int Error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Reads the file at `path` (UTF-8 path). Lines end at CR LF, a lone CR or a
// lone LF. A UTF-8 byte-order mark is skipped; a UTF-16 byte-order mark makes
// the file read as UTF-16; otherwise the bytes are read as UTF-8 and invalid
// sequences become U+FFFD. Sets DataLines (at most 32767; the result's
// `lines` counts on) and the tokens of
// rows 0 to 49 of TlmByte. A first line that is not telemetry stops the
// reading at once, so that a large binary file is refused in bounded memory.
// Only a regular file is read: the name of a FIFO, a device or a socket is
// opened without blocking and then read as a file that cannot be opened, so
// that a FIFO without a writer never stalls the caller.
TlmReadResult ReadTlmFile(TelemetryStore& store, const std::string& path);
// The same for the bytes of a stream, for bytes held in memory and for any
// source of bytes (read to its end, whatever it is).
TlmReadResult ReadTlmStream(TelemetryStore& store, std::istream& in);
TlmReadResult ReadTlmBytes(TelemetryStore& store, std::string_view bytes);
TlmReadResult ReadTlmSource(TelemetryStore& store, ByteSource& source);

// Replaces every token of the present rows by the decimal text of its value.
void ConvertTlmBytes(TelemetryStore& store);

// The byte value of one token: first character × 16 + last character, each
// character worth its hexadecimal value and anything else 0.
int TokenValue(std::string_view token);

// True when the raw text begins like a telemetry line: "HI" or "hi" at
// characters 1-2 and blanks at characters 3 and 6.
bool CheckTlmHead(std::string_view rawText);

}  // namespace mrv
