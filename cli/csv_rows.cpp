#include "csv_rows.h"

#include "decode/frame_states.h"

namespace mrv::cli {

const std::string_view kCsvHeader =
    "source,frame,main_relay,dcm,sram,packet,jta,jtd,geomag_sensor,sun_sensor,uvc,uvc_level,"
    "pcu_mode,pcu_level,battery_mode,battery_logic,digitalker,uvc_act_pas,cpu,spin_period_ms,"
    "sun_angle_deg,geomag_z_nT,geomag_x_nT,solar_current_mA,battery_current_mA,battery_voltage_V,"
    "battery_mid_voltage_V,bus_voltage_V,tx_power_mW,structure_temp1_C,structure_temp2_C,"
    "structure_temp3_C,structure_temp4_C,battery_cell_temp_C,invalid_tokens\r\n";

namespace {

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

void AppendCsvRows(std::string& out, const std::string& source, const TelemetryStore& store,
                   const DecodeResult& result) {
  for (int row = 0; row < result.frames; ++row) {
    std::string line = CsvField(source);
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
    out += line;
  }
}

}  // namespace mrv::cli
