#include "shell/mrv_cntr.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "shell/open_road.h"
#include "mrv_version.h"
#include "render/fonts.h"
#include "shell/ui/controls.h"
#include "shell/ui/messages.h"
#include "shell/ui/window_setup.h"

#include "shell/mrv_hlfo.h"
#include "shell/mrv_hlpe.h"
#include "shell/mrv_hlvr.h"

namespace mrv {

namespace {

// The caption ends in the version: "衛星FO-29 ＣＷテレメトリ解析 Ver" + version.
const ui::WindowDef kWindow{"MrvCntr", "衛星FO-29 ＣＷテレメトリ解析 Ver", 6885, 4995, 11.25, true};

const ui::ControlRow kControls[] = {
    {"OpenComd", ui::ControlKind::Button, "データファイルの選択", 420, 600, 2790, 795, 11.25},
    {"EndComd", ui::ControlKind::Button, "終\u3000了", 420, 1440, 2790, 795, 11.25},
    {"HelpComd", ui::ControlKind::Button, "Help", 420, 2280, 2790, 795, 11.25},
    {"Image1", ui::ControlKind::Picture, "", 3660, 600, 2805, 2505, 0},
    {"Label1", ui::ControlKind::Label, "ファイルの種類：", 1140, 3900, 2235, 375, 11.25},
    {"Combo1", ui::ControlKind::EditCombo, "", 3660, 3900, 2835, 315, 9.75},
};

// The last entry lists the recordings of the beacon, which are listened to
// before they are decoded.
const char* const kPatterns[] = {"*.*", "*.txt", "*.wav;*.flac;*.ogg"};

// Four blanks, the product and version, sixty blanks: 80 characters, so that
// "Help" stands far to the right.
QString ProductMenuCaption() {
  return QString(4, QLatin1Char(' ')) + QStringLiteral("moruvex2 Ver") + ui::FromUtf8(kVersionText) + QString(60, QLatin1Char(' '));
}


struct HelpEntry {
  const char* name;
  const char* caption;
};
const HelpEntry kHelpEntries[] = {
    {"Hlpe", "How to use"},
    {"L", "-"},
    {"Info", "Information"},
    {"Ver", "Version"},
};

}  // namespace

MrvCntr::MrvCntr(ShellContext& context) : QMainWindow(nullptr), context_(context) {
  // The window's face before its controls exist, so that setting it up
  // later does not send every control a change of face.
  setFont(render::UiFont(kWindow.points, kWindow.bold));
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);
  ui::BuildControls(client, kControls);
  OpenComd = ui::Control<QPushButton>(client, "OpenComd");
  EndComd = ui::Control<QPushButton>(client, "EndComd");
  HelpComd = ui::Control<QPushButton>(client, "HelpComd");
  Image1 = ui::Control<QLabel>(client, "Image1");
  Label1 = ui::Control<QLabel>(client, "Label1");
  Combo1 = ui::Control<QComboBox>(client, "Combo1");

  Image1->setPixmap(ui::ResourcePicture(QStringLiteral(":/moruvex2/satellite.pix")));
  for (const char* pattern : kPatterns) Combo1->addItem(QString::fromLatin1(pattern));
  Combo1->setInsertPolicy(QComboBox::NoInsert);

  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("menuBar"));
  // The bar's face before its entries, so that it measures them once.
  ui::SetMenuFace(bar);
  S = bar->addMenu(ProductMenuCaption());
  S->setObjectName(QStringLiteral("S"));
  // Disabled as a widget too: a menu that only its action disables is
  // enabled again with its window, for instance after a decode run.
  S->setEnabled(false);
  S->menuAction()->setEnabled(false);
  H = bar->addMenu(QStringLiteral("Help"));
  H->setObjectName(QStringLiteral("H"));
  for (const HelpEntry& entry : kHelpEntries) {
    const QString caption = QString::fromLatin1(entry.caption);
    QAction* action = caption == QLatin1String("-") ? H->addSeparator() : H->addAction(caption);
    action->setObjectName(QString::fromLatin1(entry.name));
  }
  Hlpe = H->findChild<QAction*>(QStringLiteral("Hlpe"));
  L = H->findChild<QAction*>(QStringLiteral("L"));
  Info = H->findChild<QAction*>(QStringLiteral("Info"));
  Ver = H->findChild<QAction*>(QStringLiteral("Ver"));
  if (context_.showArchive) {
    QMenu* archive = bar->addMenu(QStringLiteral("Archive"));
    archive->setObjectName(QStringLiteral("A"));
    QAction* open = archive->addAction(QStringLiteral("パスのアーカイブ..."));
    open->setObjectName(QStringLiteral("ArchiveOpen"));
    connect(open, &QAction::triggered, this, [this] { context_.showArchive(*this); });
  }
  ui::SetMenuFace(bar);

  // The window takes its size with the menu bar in place.
  ui::SetUpWindow(this, kWindow);
  setWindowTitle(windowTitle() + ui::FromUtf8(kVersionText));
  // Where the face is wider than expected, the product entry gives up
  // trailing blanks rather than pushing "Help" out of the bar.
  // The blanks to give up are counted from the width of one, then checked.
  const QFontMetrics metrics(bar->font());
  QString caption = ProductMenuCaption();
  int others = metrics.horizontalAdvance(H->title());
  if (auto* archive = bar->findChild<QMenu*>(QStringLiteral("A"))) others += metrics.horizontalAdvance(archive->title()) + 2 * metrics.height();
  const int room = width() - others - 6 * metrics.height();
  const int excess = metrics.horizontalAdvance(caption) - room;
  const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
  if (excess > 0 && blank > 0) {
    qsizetype trailing = 0;
    while (trailing < caption.size() && caption[caption.size() - 1 - trailing] == QLatin1Char(' ')) ++trailing;
    caption.chop(std::min<qsizetype>(trailing, (excess + blank - 1) / blank));
    while (caption.endsWith(QLatin1Char(' ')) && metrics.horizontalAdvance(caption) > room) caption.chop(1);
  }
  S->setTitle(caption);
  ui::HoldControls(this, client);
  Combo1->setCurrentIndex(0);
  context_.filePattern = [this] { return FilePattern(); };

  connect(OpenComd, &QPushButton::clicked, this, [this] { RunRoad(QString()); });
  connect(EndComd, &QPushButton::clicked, this, [this] { context_.ui.EndProgram(); });
  connect(HelpComd, &QPushButton::clicked, this, &MrvCntr::OnHelpButton);
  connect(Hlpe, &QAction::triggered, this, [this] { ShowHelpWindow<MrvHlpe>(); });
  connect(Info, &QAction::triggered, this, [this] { ShowHelpWindow<MrvHlfo>(); });
  connect(Ver, &QAction::triggered, this, [this] { ShowHelpWindow<MrvHlvr>(); });
}

MrvCntr::~MrvCntr() {
  context_.filePattern = [] { return QStringLiteral("*.*"); };
}

QString MrvCntr::FilePattern() const { return Combo1->currentText(); }

void MrvCntr::OpenFile(const QString& path) { RunRoad(path); }

void MrvCntr::OpenFileWhenShown(const QString& path) { openWhenShown_ = path; }

void MrvCntr::RunRoad(const QString& chosen) {
  if (roadRunning_ || context_.ui.Ending()) return;
  roadRunning_ = true;
  RunOpenRoad(context_, this, chosen);
  roadRunning_ = false;
}

bool MrvCntr::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  if (event->type() == QEvent::Paint && !openWhenShown_.isEmpty()) {
    // After this paint has reached the screen, not inside it.
    QTimer::singleShot(0, this, [this, path = std::exchange(openWhenShown_, QString())] { OpenFile(path); });
  }
  return handled;
}

void MrvCntr::OnHelpButton() { H->popup(QCursor::pos()); }

template <class Window>
void MrvCntr::ShowHelpWindow() {
  if (context_.ui.Ending()) return;
  Window window(this);
  context_.ui.ShowModal(window);
}

void MrvCntr::closeEvent(QCloseEvent* event) {
  event->accept();
  context_.ui.EndProgram();
}

}  // namespace mrv
