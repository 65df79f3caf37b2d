// A canvas that only records what is asked of it, together with the pen and
// font in force at each drawing, for tests of the line graph drawing.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"

namespace mrv::testing_canvas {

struct Op {
  enum Kind { Clear, Scale, PenWidth, PenColor, FillColor, FontFace, FontSize, FontBold,
              Line, Circle, Text };
  Kind kind;
  double a[4] = {0, 0, 0, 0};  // scale edges, line ends, circle centre and radius, text point
  std::string text;            // text drawn or face set
  // State in force when the operation ran (after it, for the setters).
  int penWidth;
  Rgb pen;
  Rgb fill;
  double fontPoints;
  bool fontBold;
};

class RecordingCanvas final : public Canvas {
 public:
  explicit RecordingCanvas(const CanvasSettings& s = kLineGraphCanvasSettings)
      : pen_(s.pen), fill_(s.fill), points_(s.fontPoints), bold_(s.fontBold) {}

  std::vector<Op> ops;

  void Clear() override { Add(Op::Clear); }
  void SetScale(double l, double t, double r, double b) override { Add(Op::Scale, {l, t, r, b}); }
  void SetPenWidth(int pixels) override { width_ = pixels; Add(Op::PenWidth); }
  void SetPenColor(Rgb c) override { pen_ = c; Add(Op::PenColor); }
  void SetFillColor(Rgb c) override { fill_ = c; Add(Op::FillColor); }
  void SetFontFace(std::string_view face) override { Add(Op::FontFace, {}, std::string(face)); }
  void SetFontSize(double points) override { points_ = points; Add(Op::FontSize); }
  void SetFontBold(bool bold) override { bold_ = bold; Add(Op::FontBold); }
  void DrawLine(double x1, double y1, double x2, double y2) override {
    Add(Op::Line, {x1, y1, x2, y2});
  }
  void DrawCircle(double x, double y, double r) override { Add(Op::Circle, {x, y, r, 0}); }
  void DrawText(double x, double y, std::string_view text) override {
    Add(Op::Text, {x, y, 0, 0}, std::string(text));
  }

  std::vector<Op> Of(Op::Kind kind) const {
    std::vector<Op> found;
    for (const Op& op : ops) {
      if (op.kind == kind) found.push_back(op);
    }
    return found;
  }

  // One letter per operation: C clear, S scale, W pen width, P pen colour,
  // F fill, N face, Z size, B bold, L line, O circle, T text.
  std::string Signature() const {
    static constexpr char kLetters[] = "CSWPFNZBLOT";
    std::string s;
    for (const Op& op : ops) s += kLetters[op.kind];
    return s;
  }

  int penWidth() const { return width_; }
  Rgb pen() const { return pen_; }
  double fontPoints() const { return points_; }
  bool fontBold() const { return bold_; }

 private:
  void Add(Op::Kind kind, std::initializer_list<double> a = {}, std::string text = {}) {
    Op op{kind, {0, 0, 0, 0}, std::move(text), width_, pen_, fill_, points_, bold_};
    int i = 0;
    for (double v : a) op.a[i++] = v;
    ops.push_back(std::move(op));
  }

  int width_ = 1;
  Rgb pen_;
  Rgb fill_;
  double points_;
  bool bold_;
};

}  // namespace mrv::testing_canvas
