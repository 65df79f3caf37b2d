// The text bar graphs: one line per decoded frame with the frame number, the
// frame's value text and a row of "#" whose length is the value counted in
// steps of the item's scale. Standard C++ only; reads the store, keeps nothing.
#pragma once

#include <array>
#include <string>

#include "decode/telemetry_store.h"

namespace mrv {

// One row of the bar graph item table, in GraphItem order.
struct BarItemDef {
  int item;                // GraphItem 0 to 12
  const char* menuName;    // menu entry of the bar graph window
  const char* caption;     // the value of Title
  const char* heading;     // first line of the item's graph
  const char* unitSingle;  // follows the value text in the single-item graph
  const char* unitAll;     // follows the value text in the all-items report
  double step;             // count = value / step, rounded halves to even
  bool magnitudeInAll;     // the all-items report counts |value| / step
  int allPlace;            // place of the section in the all-items report, 1 to 13
};

const std::array<BarItemDef, kItems>& BarGraphItems();

// The single-item bar graph of GraphItem `item` (0 to 12): heading, an empty
// line, then a line per present row. Empty for an item outside 0 to 12.
std::string GphItemText(const TelemetryStore& store, int item);

// The all-items report (module MrvGphA): the thirteen sections in their
// report order, separated by empty lines.
std::string GphAllText(const TelemetryStore& store);

// Helpers shared by the two layouts.
namespace bar_text {

// The whole number of a quotient, halves to the even neighbour, held in the
// 16-bit signed range.
int RoundCount(double quotient);

// The count of `valueText` under the item's rule in the chosen layout.
int BarCount(const BarItemDef& def, const std::string& valueText, bool allItems);

// The line of present row `row`: frame label, value text, unit, bar, CR LF.
std::string RowLine(int row, const std::string& valueText, const char* unit, int count);

}  // namespace bar_text

}  // namespace mrv
