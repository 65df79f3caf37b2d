#include "decode_run.h"

#include <string>

#include "tlm_file.h"

namespace mrv {

namespace {

constexpr std::string_view kRule = "-----------\r\n";
// Every block is at most 30 lines of at most 60 bytes.
constexpr std::size_t kBlockBytes = 30 * 60;

}  // namespace

int ProgressPercent(int done, int total) {
  if (total <= 0) return 100;
  return static_cast<int>(RoundHalfEven((100.0 / total) * done));
}

void RefuseTlmData(TelemetryStore& store, DecodeUi& ui) {
  ui.Beep();
  ClearTlmTables(store);
  ui.MessageBox(kAppTitle, kRefusalText);
}

DecodeResult DecodeTlmFile(TelemetryStore& store, const std::string& path, DecodeUi& ui,
                           ProgressSink& progress) {
  DecodeResult result;
  ClearTlmTables(store);
  TlmReadResult read = ReadTlmFile(store, path);
  result.opened = read.opened;
  ConvertTlmBytes(store);
  if (read.headRefused || !CheckTlmHead(read.rawText)) {
    // The file is closed already; the caller empties both boxes.
    RefuseTlmData(store, ui);
    return result;
  }
  result.rawText = std::move(read.rawText);
  std::copy(std::begin(read.invalidTokens), std::end(read.invalidTokens), std::begin(result.invalidTokens));

  std::string& report = result.report;
  report.reserve(kBlockBytes * static_cast<std::size_t>(store.PresentRows()));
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
    store.DataLast = static_cast<std::int16_t>(row);
    result.frames = row + 1;
    progress.ShowProgress(row + 1, store.DataLines);
    ui.ProcessEvents();
  }
  progress.CloseProgress();
  result.accepted = true;
  return result;
}

}  // namespace mrv
