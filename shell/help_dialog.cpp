/*
 * Builds small fixed dialogs from rows measured in twips. The constructor sets the font and the
 * outer size first, the Add helpers then create named child widgets at converted positions, and
 * FinishLayout comes last because it measures the children already placed. Every way of closing
 * that reaches reject ends in accept.
 */
#include "shell/help_dialog.h"

#include <QColor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

#include "render/fonts.h"
#include "shell/ui/window_setup.h"

namespace mrv {

namespace {
// Room left below (or beside) a control that the window grows to hold.
constexpr int kMarginTwips = 180;

QWidget* BlackBox(QWidget* parent, const char* name) {
  auto* box = new QWidget(parent);
  box->setObjectName(QString::fromLatin1(name));
  FillBackground(box, Qt::black);
  return box;
}
}  // namespace

// A palette colour alone may not be painted by a plain child widget, so automatic filling is
// switched on with it.
void FillBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

HelpDialog::HelpDialog(QWidget* parent, const QString& caption, int width, int height, double points)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setModal(true);
  setWindowTitle(caption);
  setWindowIcon(ui::AppIcon());
  setFont(render::UiFont(points));
  setSizeGripEnabled(false);
  ui::SetOuterSizeTwips(this, width, height);
}

QLabel* HelpDialog::AddLabel(QWidget* parent, const LabelRow& row) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(row.name));
  label->setTextFormat(Qt::PlainText);  // blanks stay as they are
  label->setText(row.text);
  // With points at 0 the row's bold flag has no effect, as the label keeps the inherited font.
  if (row.points > 0) label->setFont(render::UiFont(row.points, row.bold));
  label->setAlignment((row.align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  label->setWordWrap(row.wrap);
  ui::PlaceTwips(label, row.left, row.top, row.width, row.height);
  return label;
}

QWidget* HelpDialog::AddHorizontalLine(QWidget* parent, const LineRow& row) {
  QWidget* line = BlackBox(parent, row.name);
  const int left = ui::Twips(row.x1);
  // Both ends are converted before subtracting, so lines sharing an x in twips share a pixel. The
  // end pixel is included: ends at 10 and 50 give a width of 41.
  line->setGeometry(left, ui::Twips(row.y), ui::Twips(row.x2) - left + 1, 1);
  line->raise();
  return line;
}

QFrame* HelpDialog::AddFrame(int left, int top, int width, int height) {
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  ui::PlaceTwips(frame, left, top, width, height);
  return frame;
}

QWidget* HelpDialog::AddOutline(QWidget* parent, const char* name, int left, int top, int width,
                                int height) {
  // Four thin black boxes, so that the inside shows what lies beneath.
  auto* outline = new QWidget(parent);
  outline->setObjectName(QString::fromLatin1(name));
  // Clicks pass through to the controls that the outline covers.
  outline->setAttribute(Qt::WA_TransparentForMouseEvents);
  ui::PlaceTwips(outline, left, top, width, height);
  const int w = outline->width();
  const int h = outline->height();
  // For 100 by 40 pixels, the bottom edge lies at y 39 and the right edge at x 99, both still
  // inside the widget.
  const QRect edges[] = {{0, 0, w, 1}, {0, h - 1, w, 1}, {0, 0, 1, h}, {w - 1, 0, 1, h}};
  for (const QRect& edge : edges) BlackBox(outline, "")->setGeometry(edge);
  outline->raise();
  return outline;
}

QPushButton* HelpDialog::AddOkButton(int left, int top, int width, int height, double points) {
  auto* button = new QPushButton(QStringLiteral("ＯＫ"), this);
  button->setObjectName(QStringLiteral("Command1"));
  button->setFont(render::UiFont(points));
  button->setDefault(true);
  button->setAutoDefault(true);
  ui::PlaceTwips(button, left, top, width, height);
  connect(button, &QPushButton::clicked, this, &QDialog::accept);
  button->setFocus();
  return button;
}

void HelpDialog::FinishLayout() {
  int right = 0;
  int bottom = 0;
  // Direct children only: deeper widgets have positions relative to their own parent, not to the
  // window.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    right = std::max(right, child->geometry().right() + 1);
    bottom = std::max(bottom, child->geometry().bottom() + 1);
  }
  // A control that would stick out of the client area gets room round it.
  const int margin = ui::Twips(kMarginTwips);
  // Each direction grows on its own: with a client width of 400, a control ending at 410 gives 410
  // plus the margin, while one ending at exactly 400 changes nothing.
  setFixedSize(right > width() ? right + margin : width(), bottom > height() ? bottom + margin : height());
  ui::CentreOnScreen(this);
}

void HelpDialog::reject() { accept(); }

// QDialog would turn Esc into reject, which here accepts, so the key is consumed before it gets
// there.
void HelpDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {  // no cancel button: Esc does nothing
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace mrv
