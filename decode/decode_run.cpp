/*
 * Runs the same decoding for bytes, a path, a stream or a source. Each entry point clears the
 * tables, lets its reader fill the store, and passes the outcome to DecodeRead, which converts the
 * bytes, checks the head and builds the report row by row.
 */
#include "decode_run.h"

#include <algorithm>
#include <istream>
#include <string>

#include "tlm_file.h"

namespace mrv {

namespace {

constexpr std::string_view kRule = "-----------\r\n";
// Every block is at most 30 lines of at most 60 bytes.
constexpr std::size_t kBlockBytes = 30 * 60;

// What follows the reading, whichever way the bytes came: the check of the
// first line, the conversion and the report.
DecodeResult DecodeRead(TelemetryStore& store, TlmReadResult read, ProgressSink& progress) {
  // These fields are set before the check, so a refused result still carries them.
  DecodeResult result;
  result.opened = read.opened;
  result.readError = read.readError;
  result.lines = read.lines;
  ConvertTlmBytes(store);
  if (read.headRefused || !CheckTlmHead(read.rawText)) {
    // Refused: nothing of the file stays in the tables.
    ClearTlmTables(store);
    return result;
  }
  result.rawText = std::move(read.rawText);
  std::copy(std::begin(read.invalidTokens), std::end(read.invalidTokens), std::begin(result.invalidTokens));

  std::string& report = result.report;
  // Reserves 1800 bytes a row, 18000 for ten, so that appending seldom has to move the text.
  report.reserve(kBlockBytes * static_cast<std::size_t>(store.PresentRows()));
  // Stops at the first absent row; a row after a gap would not be decoded.
  for (int row = 0; row < kRows && store.RowPresent(row); ++row) {
    report += kRule;
    report += " データ ";
    report += std::to_string(row + 1);
    report += "\r\n";
    report += kRule;
    DecodeStatusBytes(store, row, report);
    DecodeSpinPeriod(store, row, report);
    DecodeSunAngle(store, row, report);
    DecodeAnalog(store, row, report);
    report += "\r\n";
    // DataLast is an index and `frames` a count: after three rows they are 2 and 3.
    store.DataLast = static_cast<std::int16_t>(row);
    result.frames = row + 1;
    progress.ShowProgress(row + 1, store.DataLines);
  }
  progress.CloseProgress();
  result.accepted = true;
  return result;
}

}  // namespace

int ProgressPercent(int done, int total) {
  // No lines counts as finished, which also keeps the division from a zero total.
  if (total <= 0) return 100;
  // The division is in floating point: with integers, 3 of 3 would give 33 * 3 = 99.
  return static_cast<int>(RoundHalfEven((100.0 / total) * done));
}

DecodeResult DecodeTlmBytes(TelemetryStore& store, std::string_view bytes, ProgressSink& progress) {
  // Has to come before the reading, which fills the same tables; the reader runs as an argument,
  // so it is done before DecodeRead starts.
  ClearTlmTables(store);
  return DecodeRead(store, ReadTlmBytes(store, bytes), progress);
}

DecodeResult DecodeTlmFile(TelemetryStore& store, const std::string& path, ProgressSink& progress) {
  ClearTlmTables(store);
  return DecodeRead(store, ReadTlmFile(store, path), progress);
}

DecodeResult DecodeTlmStream(TelemetryStore& store, std::istream& in, ProgressSink& progress) {
  ClearTlmTables(store);
  return DecodeRead(store, ReadTlmStream(store, in), progress);
}

DecodeResult DecodeTlmSource(TelemetryStore& store, ByteSource& source, ProgressSink& progress) {
  ClearTlmTables(store);
  return DecodeRead(store, ReadTlmSource(store, source), progress);
}

}  // namespace mrv
