#include "bargraph/bar_text.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace mrv {

namespace {

// clang-format off
const std::array<BarItemDef, kItems> kBarItems{{
  // item menu        caption                         heading                                       single        all          step    |x|    place
  { 0, "Spi",      "スピン周期",             "スピン周期 (# 1sec)",             "[msec] : ", "[ms] : ", 1000.0, false, 12},
  { 1, "Sun",      "太陽角",                 "太陽角 (# 5deg)",                 "[deg] : ",  " [d] : ",    5.0, false, 13},
  { 2, "SunAmp",   "太陽電池発生電流",       "太陽電池発生電流 (# 50mA)",       "[mA] : ",   "[mA] : ",   50.0, false,  1},
  { 3, "BatAmp",   "バッテリ充放電電流",     "バッテリ充放電電流 (# -20mA)",    "[mA] : ",   "[mA] : ",  -20.0, false,  2},
  { 4, "BatAVol",  "バッテリ端子電圧",       "バッテリ端子電圧 (# 1V)",         "[V] : ",    " [V] : ",    1.0, false,  3},
  { 5, "BatBVol",  "バッテリ中間端子電圧",   "バッテリ中間端子電圧 (# 1V)",     "[V] : ",    " [V] : ",    1.0, false,  4},
  { 6, "BusVol",   "バス電圧",               "バス電圧 (# 1V)",                 "[V] : ",    " [V] : ",    1.0, false,  5},
  { 7, "AnalWatt", "アナログ送信電力",       "アナログ送信電力 (# 20mW)",       "[mW] : ",   "[mW] : ",   20.0, true,   6},
  { 8, "KouTemp1", "構体温度１",             "構体温度１ (# 1C)",               "[C] : ",    " [C] : ",    1.0, false,  8},
  { 9, "KouTemp2", "構体温度２",             "構体温度２ (# 1C)",               "[C] : ",    " [C] : ",    1.0, false,  9},
  {10, "KouTemp3", "構体温度３",             "構体温度３ (# 1C)",               "[C] : ",    " [C] : ",    1.0, false, 10},
  {11, "KouTemp4", "構体温度４",             "構体温度４ (# 1C)",               "[C] : ",    " [C] : ",    1.0, false, 11},
  {12, "BatTemp",  "バッテリセル温度",       "バッテリセル温度 (# 1C)",         "[C] : ",    " [C] : ",    1.0, false,  7},
}};
// clang-format on

constexpr const char* kCrLf = "\r\n";

}  // namespace

const std::array<BarItemDef, kItems>& BarGraphItems() { return kBarItems; }

namespace bar_text {

int RoundCount(double quotient) {
  if (std::isnan(quotient)) return 0;
  const double whole = RoundHalfEven(quotient);
  constexpr double kLow = std::numeric_limits<std::int16_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int16_t>::max();
  if (whole < kLow) return static_cast<int>(kLow);
  if (whole > kHigh) return static_cast<int>(kHigh);
  return static_cast<int>(whole);
}

int BarCount(const BarItemDef& def, const std::string& valueText, bool allItems) {
  double x = ReadValueText(valueText);
  if (allItems && def.magnitudeInAll) x = std::fabs(x);
  return RoundCount(x / def.step);
}

std::string RowLine(int row, const std::string& valueText, const char* unit, int count) {
  std::string line = " ( Data";
  if (row < 9) line += ' ';
  line += std::to_string(row + 1);
  line += " )";
  line += valueText;
  line += unit;
  if (count > 0) line.append(static_cast<std::size_t>(count), '#');
  line += kCrLf;
  return line;
}

}  // namespace bar_text

std::string GphItemText(const TelemetryStore& store, int item) {
  if (item < 0 || item >= kItems) return {};
  const BarItemDef& def = kBarItems[item];
  std::string text = def.heading;
  text += kCrLf;
  text += kCrLf;
  const int rows = store.PresentRows();
  for (int row = 0; row < rows; ++row) {
    const std::string& value = ItemValueText(store, def.item, row);
    text += bar_text::RowLine(row, value, def.unitSingle, bar_text::BarCount(def, value, false));
  }
  return text;
}

}  // namespace mrv
