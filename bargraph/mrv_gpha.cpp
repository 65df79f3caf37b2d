// MrvGphA: the all-items bar graph report.

#include <array>

#include "bargraph/bar_text.h"

namespace mrv {

std::string GphAllText(const TelemetryStore& store) {
  std::array<const GraphItemDef*, kItems> order{};
  // barAllPlace counts from 1, so place 1 fills slot 0. The places must be 1 to kItems, each used
  // once: a gap would leave a null pointer for the loop below to follow.
  for (const GraphItemDef& def : GraphItems()) order[static_cast<std::size_t>(def.barAllPlace - 1)] = &def;

  const int rows = store.PresentRows();
  std::string text;
  for (const GraphItemDef* def : order) {
    const bar_text::ItemTexts& texts = bar_text::TextsOf(def->item);
    // The heading is never empty, so only the first section goes without the separating line.
    if (!text.empty()) text += "\r\n";
    text += texts.heading;
    text += "\r\n";
    for (int row = 0; row < rows; ++row) {
      const std::string& value = ItemValueText(store, def->item, row);
      text += bar_text::RowLine(row, value, texts.unitAll, bar_text::BarCount(*def, value, true));
    }
  }
  return text;
}

}  // namespace mrv
