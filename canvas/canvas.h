// The abstract drawing canvas: a picture with a user coordinate system, a
// pen, a fill colour for circles and a font. Standard C++ only; it sits below
// both the line graph drawing (linegraph/), which draws on it, and the image
// canvas (render/), which implements it on a Qt picture.
#pragma once

#include <cstdint>
#include <string_view>

namespace mrv {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Colours of the classic 16-colour palette that the line graphs use.
inline constexpr Rgb kColorBlack{0, 0, 0};       // colour number 0
inline constexpr Rgb kColorLightRed{255, 0, 0};  // colour number 12
inline constexpr Rgb kColorWhite{255, 255, 255};

// What the owner of a canvas sets before the first drawing.
struct CanvasSettings {
  Rgb background;
  Rgb pen;
  Rgb fill;
  std::string_view fontFace;
  double fontPoints;
  bool fontBold;
};

// The line graph canvas: white background, black pen, solid red fill,
// "ＭＳ ゴシック" at 9.75 points, not bold. Text is drawn on a transparent
// background and a wide circle outline lies inside the circle's edge.
inline constexpr CanvasSettings kLineGraphCanvasSettings{
    kColorWhite, kColorBlack, kColorLightRed, "ＭＳ ゴシック", 9.75, false};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Fills the whole picture with the background colour. Scale, pen and font stay.
  virtual void Clear() = 0;
  // The user coordinates of the picture's edges; y grows upwards when
  // bottom < top. Stays in force until set again.
  virtual void SetScale(double left, double top, double right, double bottom) = 0;
  virtual void SetPenWidth(int pixels) = 0;
  virtual void SetPenColor(Rgb color) = 0;
  virtual void SetFillColor(Rgb color) = 0;
  virtual void SetFontFace(std::string_view face) = 0;
  virtual void SetFontSize(double points) = 0;
  virtual void SetFontBold(bool bold) = 0;

  // A line in the pen's width and colour.
  virtual void DrawLine(double x1, double y1, double x2, double y2) = 0;
  // A circle round (x, y) whose radius is measured in horizontal units and
  // which is circular in pixels; the outline, in the pen's width and colour,
  // lies inside its edge, and the inside is filled with the fill colour.
  virtual void DrawCircle(double x, double y, double radius) = 0;
  // UTF-8 text in the pen colour and the current font, its top left at (x, y).
  virtual void DrawText(double x, double y, std::string_view text) = 0;
};

}  // namespace mrv
