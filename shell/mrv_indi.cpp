#include "shell/mrv_indi.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPalette>
#include <QThread>
#include <QWindow>

#include <cmath>

#include "shell/ui/controls.h"
#include "shell/ui/window_setup.h"

namespace mrv {

namespace {
// How long the first showing waits for the window system to map the window.
constexpr qint64 kExposeWaitMs = 250;
const ui::WindowDef kWindow{"MrvIndi", "Indicator", 3480, 1395, 9};

// Label4's width is set by the run; its table width is the full bar.
const ui::ControlRow kControls[] = {
    {"Label1", ui::ControlKind::Label, "解析中。しばらくお待ち下さい。", 300, 180, 3000, 255, 0},
    {"Label2", ui::ControlKind::Label, "", 1550, 600, 795, 255, 0},
    {"Label3", ui::ControlKind::BorderLabel, "", 240, 960, 3000, 255, 0},
    {"Label4", ui::ControlKind::Label, "", 260, 980, 0, 215, 0},
    // Shown only while a recording is listened to: right of the percentage,
    // between the caption and the bar.
    {"StopComd", ui::ControlKind::Button, "中止", 2520, 540, 780, 360, 0},
};

// Label1 while a recording is read, before the decode run.
constexpr char kListening[] = "録音を読み取っています…";
}  // namespace

MrvIndi::MrvIndi(ui::UiServices& ui, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      ui_(ui) {
  ui::SetUpWindow(this, kWindow);
  ui::BuildControls(this, kControls);
  Label1 = ui::Control<QLabel>(this, "Label1");
  Label2 = ui::Control<QLabel>(this, "Label2");
  Label3 = ui::Control<QLabel>(this, "Label3");
  Label4 = ui::Control<QLabel>(this, "Label4");
  StopComd = ui::Control<QPushButton>(this, "StopComd");
  ui::HoldControls(this);
  StopComd->hide();
  StopComd->setToolTip(QStringLiteral("録音の読み取りをやめて、ファイルの選択に戻ります (Esc)"));
  connect(StopComd, &QPushButton::clicked, this, [this] { stopAsked_ = true; });
  Label3->setFrameStyle(QFrame::Box | QFrame::Plain);
  ui::SetColours(Label3, Qt::white);
  ui::SetColours(Label4, QColor(0, 0, 64));
  Label4->raise();
  // The run disables the indicator's owner so that it takes no input, and
  // the indicator with it; its texts keep their colours all the same.
  QPalette look = palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::Window}) {
    look.setColor(QPalette::Disabled, role, look.color(QPalette::Active, role));
  }
  setPalette(look);
}

void MrvIndi::Load() {
  ui::CentreOnScreen(this);
  Label2->clear();
  Label4->resize(0, Label4->height());
  loaded_ = true;
}

void MrvIndi::ShowProgress(int done, int total) {
  StopComd->hide();
  Show(QString::fromUtf8(kControls[0].text), ProgressPercent(done, total),
       total > 0 ? static_cast<double>(done) / total : 0.0);
}

void MrvIndi::ShowListening(int percent) {
  const bool appearing = !loaded_ || !isVisible();
  StopComd->show();
  Show(QString::fromUtf8(kListening), percent, percent / 100.0);
  // Esc reaches the indicator only while it has the focus: it takes it
  // whenever it appears.
  if (appearing && !ui_.Ending()) {
    activateWindow();
    StopComd->setFocus();
  }
}

void MrvIndi::Show(const QString& text, int percent, double share) {
  if (ui_.Ending()) return;
  const bool appearing = !loaded_;
  if (appearing) Load();
  // The texts and the bar first, so that the window never shows up empty.
  if (Label1->text() != text) Label1->setText(text);
  Label2->setText(QString::number(percent) + QStringLiteral(" %"));
  Label4->resize(static_cast<int>(std::lround(Label3->width() * share)), Label4->height());
  ui_.ShowModeless(*this);
  if (appearing) PaintOnceExposed();
  ui_.ProcessEvents();
}

void MrvIndi::PaintOnceExposed() {
  // The window system maps a new window a moment after it is shown, and what
  // is painted before that never reaches the screen: wait for it (a short
  // while at most), then paint at once rather than when events next run.
  QElapsedTimer waited;
  waited.start();
  while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs && !ui_.Ending()) {
    ui_.ProcessEvents();
    QThread::msleep(1);
  }
  repaint();
}

void MrvIndi::CloseProgress() {
  hide();
  StopComd->hide();
  loaded_ = false;
}

void MrvIndi::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && StopComd->isVisible()) {
    stopAsked_ = true;
    return;
  }
  QWidget::keyPressEvent(event);
}

void MrvIndi::closeEvent(QCloseEvent* event) {
  // Closed by the user during the run: the next frame loads it anew.
  loaded_ = false;
  event->accept();
}

}  // namespace mrv
