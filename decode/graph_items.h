// The thirteen graph items (GraphItem 0 to 12): everything about each item in
// one row — its caption, where its value lives in the store, how the bar
// graphs and the line graphs show it, and its CSV column. The store, the bar
// texts, the line graphs, the item menus and the CSV read this table; nothing
// else restates an item.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "telemetry_store.h"

namespace mrv {

enum class ValueSource { Spin, Sun, TlmValue };

struct GraphItemDef {
  int item;             // GraphItem 0 to 12
  const char* caption;  // the title of both graphs and of the bar window's Title
  ValueSource source;   // where the value text lives: SpinValue, SunValue or
  int column;           // TlmValue[row][column] (-1 for Spin and Sun)
  const char* unit;     // the report's unit; the single-item bar graph writes "[unit] : "
  const char* shortUnit;  // the all-items report writes "[shortUnit]" right-aligned in 4, then " : "
  const char* csvColumn;  // the column name in moruvex2-cli csv

  // The bar graph window.
  const char* barMenuName;  // objectName of the item's menu entry
  const char* barScale;     // the heading is caption + " (# " + barScale + ")"
  double barStep;           // bar count = value / step, rounded halves to even
  bool barMagnitudeInAll;   // the all-items report counts |value| / step
  int barAllPlace;          // place of the section in the all-items report, 1 to 13

  // The line graph window.
  const char* lineMenuName;     // objectName of the item's menu entry
  const char* lineMenuCaption;  // its caption where it is not the item's caption, else nullptr
};

// One row per GraphItem, in GraphItem order.
const std::array<GraphItemDef, kItems>& GraphItems();

// The row of GraphItem `item` (0 to 12).
const GraphItemDef& GraphItem(int item);

// The GraphItem whose value lives in TlmValue column `column`, or none.
std::optional<int> GraphItemOfColumn(int column);

// The GraphItem whose caption equals `caption` exactly, or none.
std::optional<int> FindGraphItemByCaption(std::string_view caption);

// The caption of the line graph window's menu entry of `def`.
const char* LineMenuCaption(const GraphItemDef& def);

// The 8-character value text of GraphItem `item` for frame `row`.
const std::string& ItemValueText(const TelemetryStore& store, int item, int row);
std::string& ItemValueText(TelemetryStore& store, int item, int row);

}  // namespace mrv
