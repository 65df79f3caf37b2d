#include <ostream>
#include <string>
#include <utility>

#include "cli.h"
#include "decode/frame_states.h"

namespace mrv::cli {

namespace {

constexpr const char* kHeader =
    "source,frame,main_relay,dcm,sram,packet,jta,jtd,geomag_sensor,sun_sensor,uvc,uvc_level,"
    "pcu_mode,pcu_level,battery_mode,battery_logic,digitalker,uvc_act_pas,cpu,spin_period_ms,"
    "sun_angle_deg,geomag_z_nT,geomag_x_nT,solar_current_mA,battery_current_mA,battery_voltage_V,"
    "battery_mid_voltage_V,bus_voltage_V,tx_power_mW,structure_temp1_C,structure_temp2_C,"
    "structure_temp3_C,structure_temp4_C,battery_cell_temp_C,invalid_tokens\r\n";

// A field quoted as RFC 4180 asks when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// A value text without its padding.
std::string Unpadded(const std::string& value) {
  const auto first = value.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : value.substr(first);
}

}  // namespace

int RunCsv(const Args& args, std::ostream& out, std::ostream& err) {
  Args files;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '-' && arg != "-") return UsageError(err, "csv: unknown option '" + arg + "'");
    files.push_back(arg);
  }
  if (files.empty()) return UsageError(err, "csv: FILE is missing");

  int status = kExitOk;
  bool headerWritten = false;  // only above rows: no file decoded, no output at all
  for (const std::string& path : files) {
    TelemetryStore store;
    DecodeResult result;
    if (!DecodeForCli(store, path, err, result)) {
      status = kExitFailed;
      continue;
    }
    if (ExitStatus(result) != kExitOk) status = kExitFailed;
    if (!std::exchange(headerWritten, true)) out << kHeader;
    PrintReadNotes(path, result, store.DataLines, err);
    for (int row = 0; row < result.frames; ++row) {
      std::string line = CsvField(path);
      auto field = [&line](const std::string& text) {
        line += ',';
        line += text;
      };
      field(std::to_string(row + 1));
      for (const auto& state : FrameStateWords(store, row)) field(state.second);
      field(Unpadded(store.SpinValue[static_cast<std::size_t>(row)]));
      field(Unpadded(store.SunValue[static_cast<std::size_t>(row)]));
      for (int column = 12; column <= 24; ++column) {
        field(Unpadded(store.TlmValue[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]));
      }
      field(std::to_string(result.invalidTokens[row]));
      line += "\r\n";
      out << line;
    }
  }
  return status;
}

}  // namespace mrv::cli
