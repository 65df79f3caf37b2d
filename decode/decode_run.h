// The decode run: file in, store filled, raw text and report out. It reaches
// the user interface only through DecodeUi and ProgressSink.
#pragma once

#include <string>
#include <string_view>

#include "telemetry_store.h"

namespace mrv {

inline constexpr std::string_view kAppTitle = "moruvex2";
inline constexpr std::string_view kRefusalText = "データが正しくありません。";

// The services of the user interface that the decode run calls.
class DecodeUi {
 public:
  virtual ~DecodeUi() = default;
  virtual void Beep() = 0;
  // A message box with one OK button; returns when it has been closed.
  virtual void MessageBox(std::string_view title, std::string_view text) = 0;
  // Lets pending window events run once (the indicator repaints).
  virtual void ProcessEvents() = 0;
};

// The progress indicator as the decode run sees it.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void ShowProgress(int done, int total) = 0;
  virtual void CloseProgress() = 0;
};

// Does nothing: for callers without a user interface.
class SilentUi final : public DecodeUi, public ProgressSink {
 public:
  void Beep() override {}
  void MessageBox(std::string_view, std::string_view) override {}
  void ProcessEvents() override {}
  void ShowProgress(int, int) override {}
  void CloseProgress() override {}
};

struct DecodeResult {
  bool accepted = false;
  bool opened = false;       // false when the file could not be opened at all
  std::string rawText;       // empty after a refusal
  std::string report;        // empty after a refusal, else one block per frame
  int frames = 0;            // decoded frames (DataLast + 1 when accepted)
  int invalidTokens[kRows] = {};
};

// The progress percentage shown for frame `done` of `total` lines.
int ProgressPercent(int done, int total);

// Runs the whole decode of the file at `path`.
DecodeResult DecodeTlmFile(TelemetryStore& store, const std::string& path,
                           DecodeUi& ui, ProgressSink& progress);

// RefuseTlmData: beep, clear the tables, tell the user the data are not telemetry.
void RefuseTlmData(TelemetryStore& store, DecodeUi& ui);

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
