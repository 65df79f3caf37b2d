// The item menu that both graph windows carry: the thirteen graph items in
// four submenus ("電流", "電圧", "電力", "温度") and two entries of their own
// ("スピン周期", "太陽角"). Each window names and captions the entries from its
// own columns of the item table.
#pragma once

#include <QString>

#include <functional>
#include <span>

class QMenu;

namespace mrv {

struct ItemMenuRow {
  const char* group;         // submenu name, or nullptr for an entry of the menu itself
  const char* groupCaption;  // UTF-8
  int item;                  // GraphItem 0 to 12
};

// The entries in menu order, one row each.
std::span<const ItemMenuRow> ItemMenuRows();

struct ItemEntry {
  const char* name;     // objectName of the entry
  const char* caption;  // UTF-8
};

// Fills `menu` with the rows: the submenus (objectName = group) and the
// entries (objectName = the entry's name). Choosing an entry calls
// `chosen(item)`.
void FillItemMenu(QMenu* menu, const std::function<ItemEntry(int item)>& entryOf,
                  const std::function<void(int item)>& chosen);

}  // namespace mrv
