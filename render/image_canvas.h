// The line graph canvas painted with QPainter on a QImage: the persistent
// picture of the line graph window and of the command-line plot. A window owns
// one of its client size, clears it, draws on it and paints, prints or saves
// Picture().
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <memory>

#include "canvas/canvas.h"

namespace mrv::render {

class ImageCanvas final : public mrv::Canvas {
 public:
  // A fresh picture of `size` pixels at 96 dpi, cleared to the background of
  // `settings`, with its pen, fill and font; the scale is the pixel grid.
  explicit ImageCanvas(QSize size, const CanvasSettings& settings = kLineGraphCanvasSettings);
  ~ImageCanvas() override;
  ImageCanvas(const ImageCanvas&) = delete;
  ImageCanvas& operator=(const ImageCanvas&) = delete;

  QSize Size() const { return image_.size(); }
  // A picture of the new size holding the old one at its top left; the rest is
  // background. A scale set with SetScale keeps its user coordinates and now
  // spans the new size; the pixel grid of a fresh canvas follows the size.
  void Resize(QSize size);
  // The picture with everything drawn so far.
  const QImage& Picture();

  void Clear() override;
  void SetScale(double left, double top, double right, double bottom) override;
  void SetPenWidth(int pixels) override;
  void SetPenColor(Rgb color) override;
  void SetFillColor(Rgb color) override;
  void SetFontFace(std::string_view face) override;
  void SetFontSize(double points) override;
  void SetFontBold(bool bold) override;
  void DrawLine(double x1, double y1, double x2, double y2) override;
  void DrawCircle(double x, double y, double radius) override;
  void DrawText(double x, double y, std::string_view text) override;

 private:
  QPointF Map(double x, double y) const;
  QPainter& Painter();
  void EndPainting();
  void ResolveFace();
  void UpdateFont();

  QImage image_;
  std::unique_ptr<QPainter> painter_;
  QColor background_;
  QColor pen_;
  QColor fill_;
  int penWidth_ = 1;
  QString face_;
  QString family_;  // face_ when installed, else empty: the program's face
  double points_ = 0;
  bool bold_ = false;
  QFont font_;
  double ascent_ = 0;
  double left_ = 0, top_ = 0, right_ = 1, bottom_ = 1;
};

}  // namespace mrv::render
