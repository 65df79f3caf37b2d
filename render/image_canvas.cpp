/*
 * Draws lines, circles and text given in user coordinates onto a QImage. Map turns those
 * coordinates into pixels through the current scale, and what lies too far out is cut or dropped
 * before it reaches Qt. One QPainter is opened at the first drawing call and shared by those that
 * follow; it must be ended before the image is replaced or handed out. A canvas without a valid
 * size holds a null image, on which the drawing methods do nothing.
 */
#include "render/image_canvas.h"

#include <QFontMetricsF>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cmath>

#include "render/fonts.h"

namespace mrv::render {

namespace {

// 96 dots per inch: point sizes map to pixels as on the screen.
constexpr int kDotsPerMeter96Dpi = 3780;
// Farther out than this (in pixels) nothing is visible; it is not drawn.
constexpr double kFarAway = 1.0e6;

QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

QImage BlankImage(QSize size, const QColor& background) {
  if (size.width() <= 0 || size.height() <= 0) return QImage();
  QImage image(size, QImage::Format_RGB32);
  // The resolution decides how point sizes become pixels: at 96 dpi, 12 points are 16 pixels.
  image.setDotsPerMeterX(kDotsPerMeter96Dpi);
  image.setDotsPerMeterY(kDotsPerMeter96Dpi);
  image.fill(background);
  return image;
}

// Cuts the segment p-q to the rectangle [x0, x1] x [y0, y1] (Liang-Barsky).
// False when nothing of it lies inside.
bool ClipSegment(QPointF& p, QPointF& q, double x0, double y0, double x1, double y1) {
  const double dx = q.x() - p.x();
  const double dy = q.y() - p.y();
  double t0 = 0.0;
  double t1 = 1.0;
  // Each row is one edge, as the condition t * step <= room for the point p + t * (q - p). The
  // range t0 to t1 is what satisfies the rows so far. From (-10, 5) to (10, 5) with x0 = 0, the
  // first row is {-20, -10}, so t0 becomes 0.5 and p moves to (0, 5).
  const double edges[4][2] = {
      {-dx, p.x() - x0}, {dx, x1 - p.x()}, {-dy, p.y() - y0}, {dy, y1 - p.y()}};
  for (const auto& [step, room] : edges) {
    // The segment runs parallel to this edge: it is either wholly outside it or not limited by it.
    if (step == 0.0) {
      if (room < 0.0) return false;
      continue;
    }
    const double t = room / step;
    // A negative step enters across the edge and can only raise t0; a positive one leaves and can
    // only lower t1. The segment misses the rectangle once the two would cross.
    if (step < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // Both ends are computed from the old p, so it is kept before p is overwritten.
  const QPointF start = p;
  p = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  q = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  return true;
}

}  // namespace

ImageCanvas::ImageCanvas(QSize size, const CanvasSettings& settings)
    : background_(ToQColor(settings.background)),
      pen_(ToQColor(settings.pen)),
      fill_(ToQColor(settings.fill)),
      face_(QString::fromUtf8(settings.fontFace.data(),
                              static_cast<qsizetype>(settings.fontFace.size()))),
      points_(settings.fontPoints),
      bold_(settings.fontBold) {
  image_ = BlankImage(size, background_);
  right_ = image_.width();
  bottom_ = image_.height();
  // ResolveFace must run first, because UpdateFont reads the family it chooses.
  ResolveFace();
  UpdateFont();
}

ImageCanvas::~ImageCanvas() { EndPainting(); }

void ImageCanvas::Resize(QSize size) {
  EndPainting();
  // Decided before the image is replaced, since it compares the scale with the old size. Going
  // from 200 to 300 pixels wide moves right_ from 200 to 300 on the pixel grid, while a scale of 0
  // to 10 stays as it is.
  const bool pixelScale =
      left_ == 0 && top_ == 0 && right_ == image_.width() && bottom_ == image_.height();
  QImage resized = BlankImage(size, background_);
  if (!resized.isNull() && !image_.isNull()) {
    QPainter copy(&resized);
    copy.drawImage(0, 0, image_);
  }
  image_ = std::move(resized);
  if (pixelScale) {
    right_ = image_.width();
    bottom_ = image_.height();
  }
  UpdateFont();
}

const QImage& ImageCanvas::Picture() {
  // Ending the painter completes the drawing; the next drawing call opens a new one.
  EndPainting();
  return image_;
}

QPainter& ImageCanvas::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    // A new painter knows nothing of earlier settings. The font is set here, while pen and brush
    // are set by the drawing methods themselves.
    painter_->setFont(font_);
  }
  return *painter_;
}

void ImageCanvas::EndPainting() { painter_.reset(); }

void ImageCanvas::ResolveFace() {
  // A face that is not installed falls back to the program's face.
  family_ = !face_.isEmpty() && face_ != UiFontFamily() && FaceInstalled(face_)
                ? face_
                : QString();
}

void ImageCanvas::UpdateFont() {
  font_ = UiFont(points_, bold_);
  if (!family_.isEmpty()) font_.setFamily(family_);
  // Measured against the image, so that the ascent is in the image's own pixels, as DrawText needs
  // it.
  if (!image_.isNull()) ascent_ = QFontMetricsF(font_, &image_).ascent();
  if (painter_) painter_->setFont(font_);
}

QPointF ImageCanvas::Map(double x, double y) const {
  // With 0 to 10 across 200 pixels, x = 2.5 gives 50. A top greater than the bottom makes y grow
  // upward: top 100, bottom 0 and a height of 50 put y = 75 at 12.5. SetScale keeps both divisors
  // from being zero on a canvas with an image.
  return QPointF((x - left_) / (right_ - left_) * image_.width(),
                 (y - top_) / (bottom_ - top_) * image_.height());
}

void ImageCanvas::Clear() {
  if (image_.isNull()) return;
  if (painter_) {
    // While a painter is open the image is cleared through it, not behind its back.
    painter_->fillRect(image_.rect(), background_);
  } else {
    image_.fill(background_);
  }
}

void ImageCanvas::SetScale(double left, double top, double right, double bottom) {
  // A scale without width or height maps nothing; the last one stays.
  if (!(right != left) || !(bottom != top) || !std::isfinite(right - left) ||
      !std::isfinite(bottom - top)) {
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
}

void ImageCanvas::SetPenWidth(int pixels) { penWidth_ = std::max(1, pixels); }

void ImageCanvas::SetPenColor(Rgb color) { pen_ = ToQColor(color); }

void ImageCanvas::SetFillColor(Rgb color) { fill_ = ToQColor(color); }

void ImageCanvas::SetFontFace(std::string_view face) {
  face_ = QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size()));
  ResolveFace();
  UpdateFont();
}

void ImageCanvas::SetFontSize(double points) {
  // Written as a negation so that NaN is refused too; the last size stays.
  if (!(points > 0)) return;
  points_ = points;
  UpdateFont();
}

void ImageCanvas::SetFontBold(bool bold) {
  bold_ = bold;
  UpdateFont();
}

void ImageCanvas::DrawLine(double x1, double y1, double x2, double y2) {
  if (image_.isNull()) return;
  QPointF p = Map(x1, y1);
  QPointF q = Map(x2, y2);
  // The cut ends lie beyond the image by more than the pen's width, so their round caps do not
  // show at the border. Cutting also keeps very large coordinates away from the painter.
  const double margin = penWidth_ + 2.0;
  if (!ClipSegment(p, q, -margin, -margin, image_.width() + margin,
                   image_.height() + margin)) {
    return;
  }
  QPainter& painter = Painter();
  painter.setPen(QPen(pen_, penWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawLine(p, q);
}

void ImageCanvas::DrawCircle(double x, double y, double radius) {
  if (image_.isNull()) return;
  const QPointF centre = Map(x, y);
  // The radius follows the horizontal scale alone, so a circle stays round when x and y are scaled
  // differently. With 10 units across 200 pixels, 0.5 becomes 10 pixels. The absolute value serves
  // a scale that runs from right to left.
  const double r = std::fabs(radius * image_.width() / (right_ - left_));
  if (!std::isfinite(r) || r <= 0.0 || r > kFarAway) return;
  if (!std::isfinite(centre.x()) || !std::isfinite(centre.y())) return;
  if (centre.x() + r < 0 || centre.y() + r < 0 || centre.x() - r > image_.width() ||
      centre.y() - r > image_.height()) {
    return;
  }
  QPainter& painter = Painter();
  const double outline = penWidth_;
  if (r <= outline / 2.0) {
    // The outline covers the whole circle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen_);
    painter.drawEllipse(centre, r, r);
  } else {
    // The outline's centre line runs half its width inside the edge.
    painter.setPen(QPen(pen_, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill_);
    // For r = 10 and a pen of 4 the centre line is at 8, so the outline covers 8 to 12 less its
    // half width on each side: 6 to 10, ending exactly at r.
    const double inner = r - outline / 2.0;
    painter.drawEllipse(centre, inner, inner);
  }
  painter.setBrush(Qt::NoBrush);
}

void ImageCanvas::DrawText(double x, double y, std::string_view text) {
  if (image_.isNull() || text.empty()) return;
  const QPointF at = Map(x, y);
  // The comparison is false for NaN as well, so such a position is dropped.
  if (!(std::fabs(at.x()) < kFarAway && std::fabs(at.y()) < kFarAway)) return;
  QPainter& painter = Painter();
  painter.setPen(pen_);
  // Qt places text by its baseline, whereas y here is the top of the text; the ascent makes up the
  // difference.
  painter.drawText(QPointF(at.x(), at.y() + ascent_),
                   QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace mrv::render
