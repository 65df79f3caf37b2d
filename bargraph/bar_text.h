// The text bar graphs: one line per decoded frame with the frame number, the
// frame's value text and a row of "#" whose length is the value counted in
// steps of the item's scale. Standard C++ only; reads the store, keeps nothing.
// What each item shows (heading, units, step) comes from the item table.
#pragma once

#include <string>

#include "decode/graph_items.h"
#include "decode/telemetry_store.h"

namespace mrv {

// The single-item bar graph of GraphItem `item` (0 to 12): heading, an empty
// line, then a line per present row. Empty for an item outside 0 to 12.
std::string GphItemText(const TelemetryStore& store, int item);

// The all-items report (module MrvGphA): the thirteen sections in their
// report order, separated by empty lines.
std::string GphAllText(const TelemetryStore& store);

// Helpers shared by the two layouts.
namespace bar_text {

// The texts of an item's graphs, made from its row of the item table.
struct ItemTexts {
  std::string heading;     // caption + " (# " + scale + ")"
  std::string unitSingle;  // "[unit] : ", after the value in the single-item graph
  std::string unitAll;     // "[short]" right-aligned in 4, then " : ", in the all-items report
};
const ItemTexts& TextsOf(int item);

// The whole number of a quotient, halves to the even neighbour, held in the
// 16-bit signed range.
int RoundCount(double quotient);

// The count of `valueText` under the item's rule in the chosen layout.
int BarCount(const GraphItemDef& def, const std::string& valueText, bool allItems);

// The line of present row `row`: frame label, value text, unit, bar, CR LF.
std::string RowLine(int row, const std::string& valueText, const std::string& unit, int count);

}  // namespace bar_text

}  // namespace mrv
