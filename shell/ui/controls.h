// Windows are laid out from tables: one row per control, with its name, kind,
// text, place and size in twips and its font. The code walks the rows.
#pragma once

#include <QString>
#include <QWidget>

#include <span>

class QDialog;
class QFontMetrics;
class QLabel;
class QPushButton;

namespace mrv::ui {

enum class ControlKind {
  Label,        // plain label
  BorderLabel,  // label with a single-line border
  Button,
  LineEdit,     // one-line text box
  TextBox,      // multi-line, read-only, both scroll bars, no wrap
  EditCombo,    // editable drop-down box
  DropDown,     // drop-down list (the drive list)
  List,         // list box (directory and file lists)
  Picture,      // picture stretched to the box
};

struct ControlRow {
  const char* name;  // objectName: the control's name in the window definition
  ControlKind kind;
  const char* text;  // UTF-8 caption or initial text; may be empty
  int left, top, width, height;  // twips, within the parent
  double points;     // 0: the parent's font
  bool bold = false;
};

// Creates one widget per row as a child of `parent`.
void BuildControls(QWidget* parent, std::span<const ControlRow> rows);

// The control named `name` among the direct children of `parent`.
template <class T>
T* Control(const QWidget* parent, const char* name) {
  return parent->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Esc presses `button` (the cancel button of `dialog`) in place of closing
// the dialog.
void SetCancelButton(QDialog* dialog, QPushButton* button);

// The system's colours: the background of text boxes and lists, and the face
// of buttons.
QColor WindowBackgroundColour();
QColor ButtonFaceColour();
// Background (and, when valid, text) colour of a control.
void SetColours(QWidget* widget, const QColor& background, const QColor& text = QColor());

// Shows `path` in `label` as every path label does: on one line, a path too
// long for the label with its folder part cut in the middle ("…") so that the
// file name stays in sight, and the whole path as its tip.
void ShowPath(QLabel* label, const QString& path);
// The text of `path` that fits `width` pixels in `metrics` that way.
QString FittedPath(const QFontMetrics& metrics, const QString& path, int width);

// What a multi-line text box shows of a text whose lines end with CR LF: the
// lines without their CR, and no empty line after the last one.
QString ShownText(const QString& text);

}  // namespace mrv::ui
