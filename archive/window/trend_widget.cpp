/*
 * Shows a trend as a picture and turns mouse columns into times. Painting hands the stored spreads
 * and zoom span to DrawTrend, then lays the drag's shade on top. The mouse handlers share TimeAt,
 * which reads the span from the zoom or, without one, from the first and last spread, so the
 * spreads must come in time order. A drag only changes the span on release.
 */
#include "archive/window/trend_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "archive/pass_time.h"
#include "archive/trend_graph.h"
#include "decode/graph_items.h"
#include "render/image_canvas.h"

namespace mrv::archive {

namespace {
// The plot's margins, as DrawTrend leaves them.
constexpr int kLeft = 70, kRight = 16;
}  // namespace

TrendWidget::TrendWidget(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends moves only while a button is held, and hovered() would stay silent
  // otherwise.
  setMouseTracking(true);
  setMinimumSize(400, 240);
}

void TrendWidget::SetTrend(int item, std::vector<PassSpread> spreads) {
  // The zoom is left alone, so a new item appears over the same span.
  item_ = item;
  spreads_ = std::move(spreads);
  update();
}

void TrendWidget::ShowWhole() {
  from_ = to_ = 0;
  update();
}

std::int64_t TrendWidget::SpanFrom() const {
  if (from_ || to_) return from_;
  return spreads_.empty() ? 0 : spreads_.front().passTime;
}

std::int64_t TrendWidget::SpanTo() const {
  if (from_ || to_) return to_;
  return spreads_.empty() ? 0 : spreads_.back().passTime;
}

std::int64_t TrendWidget::TimeAt(int x) const {
  std::int64_t t0 = SpanFrom(), t1 = SpanTo();
  if (t1 <= t0) t0 -= 43200, t1 += 43200;  // as DrawTrend widens a single moment
  const double plot = std::max(1, width() - kLeft - kRight);
  // At a width of 486 the plot is 400 wide: column 170 gives 0.25, a quarter into the span.
  // Columns in the margins give its ends.
  const double f = std::clamp((x - kLeft) / plot, 0.0, 1.0);
  return t0 + static_cast<std::int64_t>(f * static_cast<double>(t1 - t0));
}

void TrendWidget::paintEvent(QPaintEvent*) {
  render::ImageCanvas canvas(size());
  DrawTrend(canvas, TrendView{item_, width(), height(), from_, to_, "この期間のフレームはありません"}, spreads_);
  QPainter painter(this);
  painter.drawImage(0, 0, canvas.Picture());
  if (dragStart_ >= 0 && dragNow_ >= 0) {
    const int left = std::min(dragStart_, dragNow_), right = std::max(dragStart_, dragNow_);
    painter.fillRect(QRect(left, 0, right - left, height()), QColor(0, 0, 255, 40));
  }
}

void TrendWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragStart_ = dragNow_ = static_cast<int>(event->position().x());
}

void TrendWidget::mouseMoveEvent(QMouseEvent* event) {
  const int x = static_cast<int>(event->position().x());
  if (dragStart_ >= 0) {
    dragNow_ = x;
    update();
  }
  // The pass nearest to the cursor's time, among those shown.
  const std::int64_t t = TimeAt(x);
  const PassSpread* nearest = nullptr;
  for (const PassSpread& s : spreads_) {
    if (s.passTime < SpanFrom() || s.passTime > SpanTo()) continue;
    // On a tie the earlier entry stays.
    if (!nearest || std::llabs(s.passTime - t) < std::llabs(nearest->passTime - t)) nearest = &s;
  }
  if (!nearest) return;
  const GraphItemDef& def = GraphItem(item_);
  emit hovered(QStringLiteral("パス %1  %2  平均 %3 (%4 〜 %5)%6  %7 フレーム")
                   .arg(nearest->passId)
                   .arg(QString::fromStdString(FormatUtc(nearest->passTime)))
                   .arg(nearest->mean, 0, 'f', 1)
                   .arg(nearest->min, 0, 'f', 1)
                   .arg(nearest->max, 0, 'f', 1)
                   .arg(QStringLiteral(" ") + QString::fromUtf8(def.unit).trimmed())
                   .arg(nearest->frames));
}

void TrendWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || dragStart_ < 0) return;
  const int a = std::min(dragStart_, dragNow_), b = std::max(dragStart_, dragNow_);
  // Under 4 pixels counts as a click and leaves the span alone.
  if (b - a >= 4) {
    // Both times are read before from_ changes, since TimeAt depends on it.
    const std::int64_t from = TimeAt(a), to = TimeAt(b);
    from_ = from;
    // Two columns can give the same time, as within one margin; the span still gets a length of 1.
    to_ = std::max(to, from + 1);
  }
  dragStart_ = dragNow_ = -1;
  update();
}

// Qt sends this in place of the second press, so no drag begins and the release after it returns
// early.
void TrendWidget::mouseDoubleClickEvent(QMouseEvent*) { ShowWhole(); }

}  // namespace mrv::archive
