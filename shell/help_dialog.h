// What the help, information and version windows have in common: a fixed,
// modal dialog laid out in twips, with one default button "ＯＫ" (Command1)
// that closes it. There is no cancel button, so Esc does nothing; the close
// box of the title bar does what "ＯＫ" does.
#pragma once

#include <QDialog>
#include <QString>

class QColor;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace mrv {

class HelpDialog : public QDialog {
  Q_OBJECT

 public:
  // What the windows' tables describe; places and sizes in twips.
  enum class Align { Left, Centre };
  struct LabelRow {
    const char* name;
    QString text;
    int left, top, width, height;  // within the label's parent
    double points;                 // 0: the font of the parent
    bool bold = false;
    Align align = Align::Left;
    bool wrap = false;
  };
  struct LineRow {
    const char* name;
    int x1, x2, y;  // from x1 to x2 at y, within the line's parent
  };

  // Closing the window from the title bar (or any other reject) is "ＯＫ".
  void reject() override;

 protected:
  // A window of `width` × `height` twips (outer size) with `caption`, the
  // program's icon and the window font "ＭＳ ゴシック" at `points`.
  HelpDialog(QWidget* parent, const QString& caption, int width, int height, double points);

  QLabel* AddLabel(QWidget* parent, const LabelRow& row);

  // A straight 1-pixel black line from x1 to x2 at y (twips, within its
  // parent), drawn over the labels it touches.
  QWidget* AddHorizontalLine(QWidget* parent, const LineRow& row);

  // An etched frame without caption (Frame1), at twips in the window.
  QFrame* AddFrame(int left, int top, int width, int height);

  // A 1-pixel black rectangle outline, drawn over what lies under it.
  QWidget* AddOutline(QWidget* parent, const char* name, int left, int top, int width, int height);

  // Command1 "ＯＫ", the default button, at twips in the window.
  QPushButton* AddOkButton(int left, int top, int width, int height, double points);

  // Fixes the size once every control is placed and centres the window on the
  // screen. Where a control would stick out of the client area, the area grows
  // to hold it with a small margin.
  void FinishLayout();

  void keyPressEvent(QKeyEvent* event) override;
};

// A background colour for a widget and, through inheritance, its labels.
void FillBackground(QWidget* widget, const QColor& colour);

}  // namespace mrv
