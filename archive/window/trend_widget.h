// The trend picture of the archive window: DrawTrend on an image canvas the
// size of the widget. A drag with the left button zooms to the span of time it
// covers, a double click shows the whole period again, and the pass and value
// under the cursor are told through hovered().
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "archive/trend.h"

namespace mrv::archive {

class TrendWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TrendWidget(QWidget* parent = nullptr);
  void SetTrend(int item, std::vector<PassSpread> spreads);
  // The span shown; both 0 while the whole period is.
  std::int64_t From() const { return from_; }
  std::int64_t To() const { return to_; }
  void ShowWhole();

 signals:
  void hovered(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The time at pixel column x, in the span shown.
  std::int64_t TimeAt(int x) const;
  std::int64_t SpanFrom() const;
  std::int64_t SpanTo() const;

  int item_ = 0;
  std::vector<PassSpread> spreads_;
  std::int64_t from_ = 0, to_ = 0;
  int dragStart_ = -1, dragNow_ = -1;
};

}  // namespace mrv::archive
