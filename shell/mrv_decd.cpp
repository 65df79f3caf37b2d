#include "shell/mrv_decd.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "shell/services/mrv_opsv.h"
#include "shell/raw_marks.h"
#include "shell/services/print_service.h"
#include "shell/ui/controls.h"
#include "shell/ui/messages.h"
#include "shell/ui/window_setup.h"

namespace mrv {

namespace {

const ui::WindowDef kWindow{"MrvDecd", "moruvex2 ＣＷテレメトリ解析", 9885, 7605, 9.75};

const ui::ControlRow kControls[] = {
    {"Label1", ui::ControlKind::Label, "ファイル名：", 540, 360, 1815, 315, 11.25},
    {"TlmFile", ui::ControlKind::BorderLabel, "", 2220, 240, 5835, 555, 0},
    {"Label2", ui::ControlKind::Label, "元データ：", 540, 1020, 1335, 315, 11.25},
    // What a recording gave, on the free line right of "元データ：".
    {"Label4", ui::ControlKind::Label, "", 1920, 1020, 6135, 315, 9},
    {"Text2", ui::ControlKind::TextBox, "", 420, 1380, 7635, 1335, 0},
    {"Label3", ui::ControlKind::Label, "解析結果：", 540, 3000, 1335, 315, 11.25},
    {"Text1", ui::ControlKind::TextBox, "", 420, 3360, 7635, 3855, 0},
    {"SaveComd", ui::ControlKind::Button, "保存", 8460, 3660, 1095, 705, 11.25},
    {"PrntComd", ui::ControlKind::Button, "印刷", 8460, 4380, 1095, 705, 11.25},
    {"GraphComd", ui::ControlKind::Button, "グラフ", 8460, 5100, 1095, 705, 11.25},
    {"NoFile", ui::ControlKind::Button, "戻る", 8460, 5820, 1095, 705, 11.25},
    {"Command2", ui::ControlKind::Button, "終了", 8460, 6540, 1095, 705, 11.25},
};

// The raw-data box's entry that keeps the lines heard in a recording, and the
// caption of the chooser that names their file.
constexpr char kSaveReceived[] = "受信した行を保存…";
constexpr char kSaveReceivedCaption[] = "moruvex2 受信した行に名前を付けて保存";
// The file type of telemetry files, which the chooser of the received lines lists.
constexpr char kTelemetryFilePattern[] = "*.txt";

// Label4's line and its tip for what a recording gave.
QString SummaryText(const audio::ListenSummary& s) {
  return QStringLiteral("受信：%1 フレーム、不明 %2 字、%3→%4 Hz、%5 WPM、SNR %6 dB")
      .arg(s.frames)
      .arg(s.undecided)
      .arg(s.toneStartHz, 0, 'f', 0)
      .arg(s.toneEndHz, 0, 'f', 0)
      .arg(s.wpm, 0, 'f', 1)
      .arg(s.snrDb, 0, 'f', 1);
}
constexpr char kSummaryTip[] =
    "録音から聞き取ったフレームの数、聞き取れずに「?」とした文字の数、最初と最後のフレームの\n"
    "トーンの周波数、電信の速さ（毎分の語数）、信号対雑音比";

}  // namespace

MrvDecd::MrvDecd(ShellContext& context, QWidget* owner) : QDialog(owner), context_(context) {
  setWindowFlags(ui::kFixedDialogFlags);
  setModal(true);
  ui::SetUpWindow(this, kWindow);
  ui::BuildControls(this, kControls);
  Label1 = ui::Control<QLabel>(this, "Label1");
  TlmFile = ui::Control<QLabel>(this, "TlmFile");
  Label2 = ui::Control<QLabel>(this, "Label2");
  Label4 = ui::Control<QLabel>(this, "Label4");
  Text2 = ui::Control<QPlainTextEdit>(this, "Text2");
  Label3 = ui::Control<QLabel>(this, "Label3");
  Text1 = ui::Control<QPlainTextEdit>(this, "Text1");
  SaveComd = ui::Control<QPushButton>(this, "SaveComd");
  PrntComd = ui::Control<QPushButton>(this, "PrntComd");
  GraphComd = ui::Control<QPushButton>(this, "GraphComd");
  NoFile = ui::Control<QPushButton>(this, "NoFile");
  Command2 = ui::Control<QPushButton>(this, "Command2");
  ui::HoldControls(this);

  // The path stands on one line; ShowPath keeps its file name in sight.
  TlmFile->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui::SetColours(Text2, ui::ButtonFaceColour());
  ui::SetColours(Text1, ui::WindowBackgroundColour(), QColor(0, 0, 255));
  ui::SetCancelButton(this, NoFile);
  Label4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label4->hide();
  ui::ShowPath(TlmFile, context_.ResultsPath());
  connect(&context_, &ShellContext::resultsPathChanged, this, [this](const QString& path) { ui::ShowPath(TlmFile, path); });

  Text2->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Text2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = RawTextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Text2->viewport()->mapToGlobal(at));
  });
  connect(SaveComd, &QPushButton::clicked, this, &MrvDecd::OnSave);
  connect(PrntComd, &QPushButton::clicked, this, &MrvDecd::OnPrint);
  connect(GraphComd, &QPushButton::clicked, this, &MrvDecd::OnGraph);
  connect(NoFile, &QPushButton::clicked, this, &MrvDecd::OnBack);
  connect(Command2, &QPushButton::clicked, this, [this] { context_.ui.EndProgram(); });
}

MrvDecd::~MrvDecd() = default;

MrvDecd::Outcome MrvDecd::Show() {
  return context_.ui.ShowModal(*this) == BackToChooser ? BackToChooser : Closed;
}

void MrvDecd::SetRawText(const QString& text, const ReadNotes& notes) {
  raw_ = text;
  Text2->setPlainText(ui::ShownText(text));
  MarkRawText(*Text2, notes);
}

void MrvDecd::SetReport(const QString& text) {
  report_ = text;
  Text1->setPlainText(ui::ShownText(text));
}

void MrvDecd::SetListenSummary(const std::optional<audio::ListenSummary>& summary) {
  Label4->setVisible(summary.has_value());
  const QString text = summary ? SummaryText(*summary) : QString();
  // A line too long for its place ends in "…"; the tip holds it whole.
  Label4->setText(Label4->fontMetrics().elidedText(text, Qt::ElideRight, Label4->width()));
  Label4->setToolTip(summary ? text + QLatin1Char('\n') + QString::fromUtf8(kSummaryTip) : QString());
}

QMenu* MrvDecd::RawTextMenu() {
  QMenu* menu = Text2->createStandardContextMenu();
  menu->setObjectName(QStringLiteral("RawTextMenu"));
  menu->addSeparator();
  QAction* save = menu->addAction(QString::fromUtf8(kSaveReceived), this, &MrvDecd::OnSaveReceived);
  save->setObjectName(QStringLiteral("SaveReceived"));
  save->setEnabled(!received_.isEmpty());
  return menu;
}

bool MrvDecd::HasReport() {
  if (context_.ui.Ending()) return false;
  if (!report_.isEmpty()) return true;
  ui::Refuse(context_.ui, ui::msg::kTitle, ui::msg::kNoReport);
  return false;
}

void MrvDecd::OnSave() {
  if (!HasReport()) return;
  MrvOpSv chooser(context_, this);
  chooser.Prepare(QString::fromLatin1(chooser::kSave));
  chooser.SetTextToWrite(report_);
  chooser.Show();
}

// The received lines as a telemetry file: the chooser in "SAVE" mode writes
// the text and one CR LF, so the lines go without their last line end and
// the file holds every line with its CR LF (ASCII: Shift_JIS leaves it as is).
void MrvDecd::OnSaveReceived() {
  if (context_.ui.Ending() || received_.isEmpty()) return;
  MrvOpSv chooser(context_, this);
  chooser.Prepare(QString::fromLatin1(chooser::kSave), QString::fromUtf8(kSaveReceivedCaption));
  chooser.SetPattern(QString::fromLatin1(kTelemetryFilePattern));
  QString text = received_;
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  chooser.SetTextToWrite(text);
  chooser.Show();
}

void MrvDecd::OnPrint() {
  if (!HasReport()) return;
  if (ShowPrintDialog(context_.ui)) PrintText(context_.ui, report_);
}

void MrvDecd::OnGraph() {
  if (!HasReport()) return;
  if (context_.showGraph) {
    context_.showGraph();
  } else {
    context_.ui.Beep();
  }
}

void MrvDecd::OnBack() {
  if (context_.ui.Ending()) return;
  ClearTlmTables(context_.store);
  done(BackToChooser);
}

}  // namespace mrv
