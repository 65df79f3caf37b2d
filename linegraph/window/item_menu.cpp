/*
 * Builds a menu from a fixed table whose row order is the order on screen, opening a submenu when
 * a new group begins and passing each choice to the caller's callback.
 */
#include "linegraph/window/item_menu.h"

#include <QAction>
#include <QMenu>

namespace mrv {

namespace {

const ItemMenuRow kItemMenu[] = {
    {"Amp", "電流", 2},
    {"Amp", "電流", 3},
    {"Vol", "電圧", 4},
    {"Vol", "電圧", 5},
    {"Vol", "電圧", 6},
    {"Watt", "電力", 7},
    {"Temp", "温度", 12},
    {"Temp", "温度", 8},
    {"Temp", "温度", 9},
    {"Temp", "温度", 10},
    {"Temp", "温度", 11},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 1},
};

}  // namespace

std::span<const ItemMenuRow> ItemMenuRows() { return kItemMenu; }

void FillItemMenu(QMenu* menu, const std::function<ItemEntry(int item)>& entryOf,
                  const std::function<void(int item)>& chosen) {
  // The submenu being filled. Rows of one group must stay adjacent in the table: a group that
  // resumed after a gap would get a second submenu with the same objectName.
  QMenu* group = nullptr;
  for (const ItemMenuRow& row : ItemMenuRows()) {
    QMenu* into = menu;
    if (row.group) {
      if (!group || group->objectName() != QLatin1String(row.group)) {
        group = menu->addMenu(QString::fromUtf8(row.groupCaption));
        group->setObjectName(QString::fromLatin1(row.group));
      }
      into = group;
    } else {
      group = nullptr;
    }
    const ItemEntry entry = entryOf(row.item);
    QAction* action = into->addAction(QString::fromUtf8(entry.caption));
    action->setObjectName(QString::fromLatin1(entry.name));
    const int item = row.item;
    // The lambda holds copies because `chosen` and `row` are references that may be gone by the
    // time of a click.
    QObject::connect(action, &QAction::triggered, menu, [chosen, item] { chosen(item); });
  }
}

}  // namespace mrv
