/*
 * Turns the value texts of telemetry items into lines of # characters. GphItemText takes heading
 * and unit from TextsOf, then for each present row has BarCount make a length from the value text
 * and RowLine assemble the line. The all-items report shares these helpers.
 */
#include "bargraph/bar_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mrv {

namespace {

constexpr const char* kCrLf = "\r\n";

bar_text::ItemTexts MakeTexts(const GraphItemDef& def) {
  bar_text::ItemTexts texts;
  texts.heading = std::string(def.caption) + " (# " + def.barScale + ")";
  texts.unitSingle = std::string("[") + def.unit + "] : ";
  std::string shortUnit = std::string("[") + def.shortUnit + "]";
  // Pads on the left to four characters, so [V] gets one space in front; a longer unit stays as it
  // is.
  if (shortUnit.size() < 4) shortUnit.insert(0, 4 - shortUnit.size(), ' ');
  texts.unitAll = shortUnit + " : ";
  return texts;
}

}  // namespace

namespace bar_text {

const ItemTexts& TextsOf(int item) {
  static const std::array<ItemTexts, kItems> texts = [] {
    std::array<ItemTexts, kItems> all;
    for (const GraphItemDef& def : GraphItems()) all[static_cast<std::size_t>(def.item)] = MakeTexts(def);
    return all;
  }();
  return texts[static_cast<std::size_t>(item)];
}

// NaN counts as 0, and the limits are applied before the cast, so a quotient of 40000 gives 32767.
int RoundCount(double quotient) {
  if (std::isnan(quotient)) return 0;
  const double whole = RoundHalfEven(quotient);
  constexpr double kLow = std::numeric_limits<std::int16_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int16_t>::max();
  if (whole < kLow) return static_cast<int>(kLow);
  if (whole > kHigh) return static_cast<int>(kHigh);
  return static_cast<int>(whole);
}

int BarCount(const GraphItemDef& def, const std::string& valueText, bool allItems) {
  double x = ReadValueText(valueText);
  // With a step of 0.5, a value of -3 gives 6 here but -6, and so no bar, where the sign is kept.
  if (allItems && def.barMagnitudeInAll) x = std::fabs(x);
  return RoundCount(x / def.barStep);
}

std::string RowLine(int row, const std::string& valueText, const std::string& unit, int count) {
  std::string line = " ( Data";
  if (row < 9) line += ' ';
  line += std::to_string(row + 1);
  line += " )";
  line += valueText;
  line += unit;
  // A negative count must not reach the cast, which would make it a huge length.
  if (count > 0) line.append(static_cast<std::size_t>(count), '#');
  line += kCrLf;
  return line;
}

}  // namespace bar_text

std::string GphItemText(const TelemetryStore& store, int item) {
  if (item < 0 || item >= kItems) return {};
  const GraphItemDef& def = GraphItem(item);
  const bar_text::ItemTexts& texts = bar_text::TextsOf(item);
  std::string text = texts.heading;
  text += kCrLf;
  text += kCrLf;
  const int rows = store.PresentRows();
  for (int row = 0; row < rows; ++row) {
    const std::string& value = ItemValueText(store, item, row);
    text += bar_text::RowLine(row, value, texts.unitSingle, bar_text::BarCount(def, value, false));
  }
  return text;
}

}  // namespace mrv
