/*
 * Turns tables of control rows into child widgets and supplies the colour, path and text helpers
 * that go with them. BuildControls has MakeControl create a widget by its kind, then names it,
 * sets its font and places it; that name is what Control searches for later. Esc handling sits
 * apart, in an event filter installed on the dialog. ShowPath measures the label as it stands, so
 * the label needs its final font and size first.
 */
#include "shell/ui/controls.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

#include "render/fonts.h"
#include "shell/ui/window_setup.h"

namespace mrv::ui {

namespace {

QWidget* MakeControl(QWidget* parent, const ControlRow& row) {
  const QString text = QString::fromUtf8(row.text);
  switch (row.kind) {
    case ControlKind::Label:
    case ControlKind::BorderLabel: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setText(text);
      if (row.kind == ControlKind::BorderLabel) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return label;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(text, parent);
      // Buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
      // press the one that has the focus.
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::LineEdit: {
      auto* edit = new QLineEdit(text, parent);
      return edit;
    }
    case ControlKind::TextBox: {
      auto* box = new QPlainTextEdit(parent);
      box->setReadOnly(true);
      box->setLineWrapMode(QPlainTextEdit::NoWrap);
      box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      box->setPlainText(text);
      return box;
    }
    case ControlKind::EditCombo:
    case ControlKind::DropDown: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(row.kind == ControlKind::EditCombo);
      // Only an editable box has a line edit to take this text; for a drop-down list the call has
      // no effect.
      if (!text.isEmpty()) combo->setEditText(text);
      return combo;
    }
    case ControlKind::List:
      return new QListWidget(parent);
    case ControlKind::Picture: {
      auto* picture = new QLabel(parent);
      picture->setScaledContents(true);
      return picture;
    }
  }
  return nullptr;
}

class CancelButtonFilter final : public QObject {
 public:
  CancelButtonFilter(QObject* parent, QPushButton* button) : QObject(parent), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Esc with a modifier is passed on. A plain Esc is swallowed even while the button is
      // disabled, so it never reaches the dialog's own handling, which would close it.
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        if (button_->isEnabled()) button_->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPushButton* button_;
};

}  // namespace

void BuildControls(QWidget* parent, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) {
    QWidget* control = MakeControl(parent, row);
    control->setObjectName(QString::fromLatin1(row.name));
    if (row.points > 0) control->setFont(render::UiFont(row.points, row.bold));
    PlaceTwips(control, row.left, row.top, row.width, row.height);
  }
}

void SetCancelButton(QDialog* dialog, QPushButton* button) {
  // The dialog is both the watched object and the parent, so the filter is deleted along with it.
  dialog->installEventFilter(new CancelButtonFilter(dialog, button));
}

QColor WindowBackgroundColour() { return QApplication::palette().color(QPalette::Base); }

QColor ButtonFaceColour() { return QApplication::palette().color(QPalette::Button); }

void SetColours(QWidget* widget, const QColor& background, const QColor& text) {
  QPalette palette = widget->palette();
  // Text boxes and lists fill with Base, labels with Window and buttons with Button; setting all
  // three lets one call serve these kinds alike.
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::Button, background);
  if (text.isValid()) {
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
  }
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QString ShownText(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Only one line end goes: "a\r\nb\r\n" becomes "a\nb", while "a\r\n\r\n" becomes "a\n" and so
  // keeps its empty line.
  if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  return shown;
}

QString FittedPath(const QFontMetrics& metrics, const QString& path, int width) {
  if (metrics.horizontalAdvance(path) <= width) return path;
  // For "/home/u/a.wav" the cut is 7, giving the name "/a.wav" and the folder "/home/u". A cut of
  // 0, as in "/a.wav", or no "/" at all leaves the folder empty, and the path is then shortened as
  // a whole.
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  const QString name = cut < 0 ? QString() : path.mid(cut);  // with its "/"
  const QString folder =
      cut <= 0 ? QString() : metrics.elidedText(path.left(cut), Qt::ElideMiddle, width - metrics.horizontalAdvance(name));
  // A name that leaves no room for its folder is itself cut in the middle.
  if (folder.isEmpty()) return metrics.elidedText(path, Qt::ElideMiddle, width);
  return folder + name;
}

// The text is fitted once, to the present width; after a resize this must be called again with the
// full path, as the label's text may be the shortened one.
void ShowPath(QLabel* label, const QString& path) {
  label->setWordWrap(false);
  // The room inside the border, less the indent that a framed label keeps.
  const int width = label->contentsRect().width() - 2 * label->margin() -
                    (label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) : 0);
  label->setText(FittedPath(label->fontMetrics(), path, width));
  label->setToolTip(path);
}

}  // namespace mrv::ui
