// MrvGphA: the all-items bar graph report.

#include "bargraph/bar_text.h"

namespace mrv {

std::string GphAllText(const TelemetryStore& store) {
  std::array<const BarItemDef*, kItems> order{};
  for (const BarItemDef& def : BarGraphItems()) order[def.allPlace - 1] = &def;

  const int rows = store.PresentRows();
  std::string text;
  for (const BarItemDef* def : order) {
    if (!text.empty()) text += "\r\n";
    text += def->heading;
    text += "\r\n";
    for (int row = 0; row < rows; ++row) {
      const std::string& value = ItemValueText(store, def->item, row);
      text += bar_text::RowLine(row, value, def->unitAll, bar_text::BarCount(*def, value, true));
    }
  }
  return text;
}

}  // namespace mrv
