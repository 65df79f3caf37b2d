// Checks of a window's layout that catch real faults: a control that sticks
// out of the client area (cut off), or two controls on top of each other.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace mrv::test {

// The controls of `client`: its direct children that are no windows and are
// not hidden on purpose.
inline QList<QWidget*> Controls(const QWidget* client) {
  QList<QWidget*> controls;
  for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || (child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide))) continue;
    controls << child;
  }
  return controls;
}

// Where a control shows something: for a one-line label without a frame, the
// text's own extent (labels are transparent, so their boxes may overlap);
// for every other control its whole box.
inline QRect InkRect(const QWidget* control) {
  const auto* label = qobject_cast<const QLabel*>(control);
  if (!label || label->wordWrap() || label->frameShape() != QFrame::NoFrame || !label->pixmap().isNull()) {
    return control->geometry();
  }
  const QFontMetrics metrics(label->font());
  const int width = std::min(label->width(), metrics.horizontalAdvance(label->text()));
  const int height = std::min(label->height(), metrics.height());
  const int left = label->alignment() & Qt::AlignHCenter ? label->x() + (label->width() - width) / 2 : label->x();
  return QRect(left, label->y(), width, height);
}

// Every control of `client` lies wholly inside it, and no two show something
// in the same place, but for the pairs named in `mayOverlap` (drawn one over
// the other on purpose).
inline void ExpectInsideAndApart(const QWidget* client,
                                 const std::set<std::pair<QString, QString>>& mayOverlap = {}) {
  const QList<QWidget*> controls = Controls(client);
  EXPECT_FALSE(controls.isEmpty()) << client->objectName().toStdString();
  for (const QWidget* control : controls) {
    EXPECT_TRUE(client->rect().contains(control->geometry()))
        << control->objectName().toStdString() << " sticks out of " << client->objectName().toStdString();
  }
  for (qsizetype i = 0; i < controls.size(); ++i) {
    for (qsizetype j = i + 1; j < controls.size(); ++j) {
      const QString a = controls[i]->objectName();
      const QString b = controls[j]->objectName();
      if (mayOverlap.count({a, b}) || mayOverlap.count({b, a})) continue;
      EXPECT_FALSE(InkRect(controls[i]).intersects(InkRect(controls[j])))
          << a.toStdString() << " overlaps " << b.toStdString();
    }
  }
}

// `controls` stand in one column, in this order from the top: the same left
// edge and width, each below the one before.
inline void ExpectColumn(std::initializer_list<const QWidget*> controls) {
  const QWidget* above = nullptr;
  for (const QWidget* control : controls) {
    if (above) {
      EXPECT_EQ(control->x(), above->x()) << control->objectName().toStdString();
      EXPECT_EQ(control->width(), above->width()) << control->objectName().toStdString();
      EXPECT_GE(control->y(), above->geometry().bottom()) << control->objectName().toStdString();
    }
    above = control;
  }
}

}  // namespace mrv::test
