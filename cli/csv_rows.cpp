#include "csv_rows.h"

#include "decode/frame_states.h"
#include "decode/graph_items.h"

namespace mrv::cli {

namespace {

// The columns of a row: the source and frame, the seventeen equipment states,
// the spin period and sun angle (GraphItem 0 and 1), the two geomagnetic
// channels, which are no graph item, the other graph items, and the count of
// invalid tokens.
constexpr const char* kStateColumns =
    "source,frame,main_relay,dcm,sram,packet,jta,jtd,geomag_sensor,sun_sensor,uvc,uvc_level,"
    "pcu_mode,pcu_level,battery_mode,battery_logic,digitalker,uvc_act_pas,cpu";
struct GeomagColumn {
  const char* name;
  int column;  // of TlmValue
};
constexpr GeomagColumn kGeomagColumns[] = {{"geomag_z_nT", 12}, {"geomag_x_nT", 13}};
constexpr int kItemsBeforeGeomag = 2;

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

std::string CsvHeader() {
  std::string header = kStateColumns;
  auto column = [&header](const char* name) {
    header += ',';
    header += name;
  };
  for (int item = 0; item < kItemsBeforeGeomag; ++item) column(GraphItem(item).csvColumn);
  for (const GeomagColumn& geomag : kGeomagColumns) column(geomag.name);
  for (int item = kItemsBeforeGeomag; item < kItems; ++item) column(GraphItem(item).csvColumn);
  header += ",invalid_tokens\r\n";
  return header;
}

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
    for (int item = 0; item < kItemsBeforeGeomag; ++item) field(Unpadded(ItemValueText(store, item, row)));
    for (const GeomagColumn& geomag : kGeomagColumns) {
      field(Unpadded(store.TlmValue[static_cast<std::size_t>(row)][static_cast<std::size_t>(geomag.column)]));
    }
    for (int item = kItemsBeforeGeomag; item < kItems; ++item) field(Unpadded(ItemValueText(store, item, row)));
    field(std::to_string(result.invalidTokens[row]));
    line += "\r\n";
    out += line;
  }
}

}  // namespace mrv::cli
