/*
 * Builds the modal bar graph window and carries out its commands. ShowAllItems and ShowItem make a
 * report from the store and pass it to SetText, which keeps it in text_ for OnSave and OnPrint and
 * shows it in Text1. title_ holds the caption of the chosen item, and ShowLineGraph needs it to go
 * on to MrvOres. InstallGraphWindows puts a callback in the shell context that makes the window on
 * first use and then calls Open on it.
 */
#include "bargraph/window/mrv_grph.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "bargraph/bar_text.h"
#include "linegraph/window/item_menu.h"
#include "linegraph/window/mrv_ores.h"
#include "shell/services/mrv_opsv.h"
#include "shell/services/print_service.h"
#include "shell/ui/controls.h"
#include "shell/ui/messages.h"
#include "shell/ui/window_setup.h"

namespace mrv {

namespace {

const ui::WindowDef kWindow{"MrvGrph", "moruvex2 棒グラフ表示", 9885, 7320, 9.75};

const ui::ControlRow kControls[] = {
    {"TlmFile", ui::ControlKind::BorderLabel, "", 420, 240, 4635, 495, 0},
    {"Label1", ui::ControlKind::Label, "：ファイル名", 5220, 360, 1695, 315, 11.25},
    {"Text1", ui::ControlKind::TextBox, "", 420, 1080, 7515, 5775, 0},
    {"AllComd", ui::ControlKind::Button, "全項目", 8400, 1860, 1095, 705, 11.25},
    {"SeleComd", ui::ControlKind::Button, "項目別", 8400, 2580, 1095, 705, 11.25},
    {"SaveComd", ui::ControlKind::Button, "保存", 8400, 3300, 1095, 705, 11.25},
    {"PrntComd", ui::ControlKind::Button, "印刷", 8400, 4020, 1095, 705, 11.25},
    {"OresenComd", ui::ControlKind::Button, "折れ線", 8400, 4740, 1095, 705, 11.25},
    {"NoFile", ui::ControlKind::Button, "戻る", 8400, 5460, 1095, 705, 11.25},
    {"EndComd", ui::ControlKind::Button, "終了", 8400, 6180, 1095, 705, 11.25},
};

constexpr char kAllCaption[] = "   全項目表示(&A)";
constexpr char kItemsCaption[] = "項目別選択(&S)";
constexpr char kLineCaption[] = "折れ線(&L)";


}  // namespace

MrvGrph::MrvGrph(ShellContext& context, QWidget* owner) : QDialog(owner), context_(context) {
  setWindowFlags(ui::kFixedDialogFlags);
  setModal(true);

  Menu = new QMenuBar(this);
  A = Menu->addAction(QString::fromUtf8(kAllCaption));
  A->setObjectName(QStringLiteral("A"));
  S = Menu->addMenu(QString::fromUtf8(kItemsCaption));
  S->setObjectName(QStringLiteral("S"));
  // The second function keeps this, which holds because S belongs to Menu and Menu to the window.
  FillItemMenu(
      S,
      [](int item) {
        const GraphItemDef& row = GraphItem(item);
        return ItemEntry{row.barMenuName, row.caption};
      },
      [this](int item) { ShowItem(item); });
  Oresen = Menu->addAction(QString::fromUtf8(kLineCaption));
  Oresen->setObjectName(QStringLiteral("Oresen"));
  ui::SetMenuFace(Menu);

  // The controls lie in the client area below the menu bar.
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("Client"));
  // Has to come first: the lookups below find the controls by their names in kControls, so a name
  // changed there must change here too.
  ui::BuildControls(client, kControls);
  TlmFile = ui::Control<QLabel>(client, "TlmFile");
  Label1 = ui::Control<QLabel>(client, "Label1");
  Text1 = ui::Control<QPlainTextEdit>(client, "Text1");
  AllComd = ui::Control<QPushButton>(client, "AllComd");
  SeleComd = ui::Control<QPushButton>(client, "SeleComd");
  SaveComd = ui::Control<QPushButton>(client, "SaveComd");
  PrntComd = ui::Control<QPushButton>(client, "PrntComd");
  OresenComd = ui::Control<QPushButton>(client, "OresenComd");
  NoFile = ui::Control<QPushButton>(client, "NoFile");
  EndComd = ui::Control<QPushButton>(client, "EndComd");
  TlmFile->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui::SetColours(Text1, ui::WindowBackgroundColour(), QColor(0, 0, 255));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(Menu);
  layout->addWidget(client);

  ui::SetUpWindow(this, kWindow);
  // Below the menu bar the lowest controls would be cut off: the window grows
  // to hold them.
  layout->activate();
  ui::HoldControls(this, client);
  ui::SetCancelButton(this, NoFile);

  connect(A, &QAction::triggered, this, &MrvGrph::ShowAllItems);
  connect(AllComd, &QPushButton::clicked, this, &MrvGrph::ShowAllItems);
  // popup returns at once; the choice arrives later through the ShowItem function given to
  // FillItemMenu.
  connect(SeleComd, &QPushButton::clicked, this, [this] { S->popup(QCursor::pos()); });
  connect(SaveComd, &QPushButton::clicked, this, &MrvGrph::OnSave);
  connect(PrntComd, &QPushButton::clicked, this, &MrvGrph::OnPrint);
  connect(OresenComd, &QPushButton::clicked, this, &MrvGrph::ShowLineGraph);
  connect(Oresen, &QAction::triggered, this, &MrvGrph::ShowLineGraph);
  connect(NoFile, &QPushButton::clicked, this, &MrvGrph::OnBack);
  connect(EndComd, &QPushButton::clicked, this, [this] { context_.ui.EndProgram(); });
}

MrvGrph::~MrvGrph() = default;

// Empties the text but leaves title_ alone, so saving and printing are refused until a new graph
// is made.
void MrvGrph::Open() {
  SetText(QString());
  ui::ShowPath(TlmFile, context_.ResultsPath());
  context_.ui.ShowModal(*this);
}

// text_ keeps the report as made, CR LF included. Text1 is for display and is not read back, since
// a QPlainTextEdit returns its text with bare line feeds.
void MrvGrph::SetText(const QString& text) {
  text_ = text;
  Text1->setPlainText(ui::ShownText(text));
}

void MrvGrph::Refuse(std::string_view message) {
  ui::Refuse(context_.ui, ui::msg::kTitle, message);
}

void MrvGrph::ShowAllItems() {
  // An all-items report names no single item, so ShowLineGraph refuses until ShowItem sets a
  // caption again.
  title_.clear();
  context_.ui.SetBusy(*this, true);
  SetText(QString());
  SetText(ui::FromUtf8(GphAllText(context_.store)));
  context_.ui.SetBusy(*this, false);
}

void MrvGrph::ShowItem(int item) {
  if (item < 0 || item >= kItems) return;
  title_ = QString::fromUtf8(GraphItem(item).caption);
  context_.ui.SetBusy(*this, true);
  SetText(QString());
  SetText(ui::FromUtf8(GphItemText(context_.store, item)));
  context_.ui.SetBusy(*this, false);
  // ShowLineGraph refuses this case with a message; here the bar graph just stays on show, without
  // the question.
  if (context_.store.DataLast == 0) return;
  const ui::Answer answer =
      ui::Tell(context_.ui, ui::msg::kTitle, ui::msg::kAskLineGraph, ui::Buttons::YesNo);
  // The program may have begun to end while the question was open, and then no further window is
  // opened.
  if (answer == ui::Answer::No || context_.ui.Ending()) return;
  MrvOres(context_, title_, this).Show();
}

void MrvGrph::ShowLineGraph() {
  if (context_.store.DataLast == 0) {
    Refuse(ui::msg::kNeedTwoFrames);
    return;
  }
  // Empty before the first choice, after an all-items report and after OnBack.
  if (title_.isEmpty()) {
    Refuse(ui::msg::kChooseItemFirst);
    return;
  }
  MrvOres(context_, title_, this).Show();
}

void MrvGrph::OnSave() {
  if (text_.isEmpty()) {
    Refuse(ui::msg::kChooseGraph);
    return;
  }
  MrvOpSv chooser(context_, this);
  // Before :: only namespaces and types are looked up, so chooser::kGraph is found although a
  // local variable has the same name.
  chooser.Prepare(QString::fromLatin1(chooser::kGraph));
  chooser.SetTextToWrite(text_);
  chooser.Show();
}

void MrvGrph::OnPrint() {
  if (text_.isEmpty()) {
    Refuse(ui::msg::kChooseGraph);
    return;
  }
  if (ShowPrintDialog(context_.ui)) PrintText(context_.ui, text_);
}

void MrvGrph::OnBack() {
  title_.clear();
  reject();
}

void InstallGraphWindows(ShellContext& context, QWidget* owner) {
  // Made at the first "グラフ", not at start-up: the main window does not show it.
  auto graph = std::make_shared<QPointer<MrvGrph>>();
  // The shared pointer lets copies of the callback agree on one window. Both QPointers turn null
  // when their object is destroyed, so a window deleted with its owner is not used again, and none
  // is made once the owner is gone. context is held by reference and must outlive the callback.
  context.showGraph = [&context, home = QPointer<QWidget>(owner), graph] {
    if (!*graph) {
      if (!home) return;
      *graph = new MrvGrph(context, home);
    }
    (*graph)->Open();
  };
}

}  // namespace mrv
