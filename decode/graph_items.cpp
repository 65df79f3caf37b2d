/*
 * Holds one fixed table that ties each graph item to its captions, units, scale and the place of
 * its value in the store. Lookups go from item number, column or caption to a table row, and
 * ItemValueText goes on from that row to the text cell in the store. The item number doubles as
 * the index into the table, so the rows have to stay in item order.
 */
#include "graph_items.h"

namespace mrv {

namespace {

using enum ValueSource;

// clang-format off
const std::array<GraphItemDef, kItems> kGraphItems{{
  // item caption                   source   col unit    short  csv column                bar menu    scale    step    |x|  place line menu   line caption
  { 0, "スピン周期",             Spin,     -1, "msec", "ms", "spin_period_ms",        "Spi",      "1sec",  1000.0, false, 12, "Spin",     nullptr},
  { 1, "太陽角",                 Sun,      -1, "deg",  "d",  "sun_angle_deg",         "Sun",      "5deg",     5.0, false, 13, "SunAngle", nullptr},
  { 2, "太陽電池発生電流",       TlmValue, 14, "mA",   "mA", "solar_current_mA",      "SunAmp",   "50mA",    50.0, false,  1, "SunAmp",   nullptr},
  { 3, "バッテリ充放電電流",     TlmValue, 15, "mA",   "mA", "battery_current_mA",    "BatAmp",   "-20mA",  -20.0, false,  2, "BatAmp",   "バッテリー充放電電流"},
  { 4, "バッテリ端子電圧",       TlmValue, 16, "V",    "V",  "battery_voltage_V",     "BatAVol",  "1V",       1.0, false,  3, "BatAVol",  nullptr},
  { 5, "バッテリ中間端子電圧",   TlmValue, 17, "V",    "V",  "battery_mid_voltage_V", "BatBVol",  "1V",       1.0, false,  4, "BatBVol",  nullptr},
  { 6, "バス電圧",               TlmValue, 18, "V",    "V",  "bus_voltage_V",         "BusVol",   "1V",       1.0, false,  5, "BusVol",   nullptr},
  { 7, "アナログ送信電力",       TlmValue, 19, "mW",   "mW", "tx_power_mW",           "AnalWatt", "20mW",    20.0, true,   6, "AnalWatt", nullptr},
  { 8, "構体温度１",             TlmValue, 20, "C",    "C",  "structure_temp1_C",     "KouTemp1", "1C",       1.0, false,  8, "KouTemp1", nullptr},
  { 9, "構体温度２",             TlmValue, 21, "C",    "C",  "structure_temp2_C",     "KouTemp2", "1C",       1.0, false,  9, "KouTemp2", nullptr},
  {10, "構体温度３",             TlmValue, 22, "C",    "C",  "structure_temp3_C",     "KouTemp3", "1C",       1.0, false, 10, "KouTemp3", nullptr},
  {11, "構体温度４",             TlmValue, 23, "C",    "C",  "structure_temp4_C",     "KouTemp4", "1C",       1.0, false, 11, "KouTemp4", nullptr},
  {12, "バッテリセル温度",       TlmValue, 24, "C",    "C",  "battery_cell_temp_C",   "BatTemp",  "1C",       1.0, false,  7, "ButTemp",  nullptr},
}};
// clang-format on

}  // namespace

const std::array<GraphItemDef, kItems>& GraphItems() { return kGraphItems; }

// The index is not checked: `item` must be from 0 to kItems - 1.
const GraphItemDef& GraphItem(int item) { return kGraphItems[static_cast<std::size_t>(item)]; }

// Spin and sun rows are passed over, as their column is -1. Column 24 gives item 12; columns 12
// and 13 have no row and give no value, which DecodeAnalog turns into -1.
std::optional<int> GraphItemOfColumn(int column) {
  for (const GraphItemDef& def : kGraphItems) {
    if (def.source == TlmValue && def.column == column) return def.item;
  }
  return std::nullopt;
}

// Compares the whole text with the item caption alone, so item 3 is not found by its differing
// line menu caption.
std::optional<int> FindGraphItemByCaption(std::string_view caption) {
  for (const GraphItemDef& def : kGraphItems) {
    if (caption == def.caption) return def.item;
  }
  return std::nullopt;
}

// Only item 3 has a caption of its own for the line menu; the null in the other rows means the
// item caption serves.
const char* LineMenuCaption(const GraphItemDef& def) {
  return def.lineMenuCaption ? def.lineMenuCaption : def.caption;
}

// Returns a reference into the store, so assigning to it changes the cell. For row 2, item 0 gives
// SpinValue[2] and item 4, with column 16, gives TlmValue[2][16]. `row` is not checked.
std::string& ItemValueText(TelemetryStore& store, int item, int row) {
  const GraphItemDef& def = GraphItem(item);
  const auto r = static_cast<std::size_t>(row);
  switch (def.source) {
    case Spin:
      return store.SpinValue[r];
    case Sun:
      return store.SunValue[r];
    // Leaves the switch for the return below, the one place that uses `column`, so the -1 of the
    // other sources never becomes an index.
    case TlmValue:
      break;
  }
  return store.TlmValue[r][static_cast<std::size_t>(def.column)];
}

const std::string& ItemValueText(const TelemetryStore& store, int item, int row) {
  // The cast picks the overload above; without it this function would call itself without end.
  // That overload must go on only selecting a cell, since a write there would reach stores passed
  // as const.
  return ItemValueText(const_cast<TelemetryStore&>(store), item, row);
}

}  // namespace mrv
