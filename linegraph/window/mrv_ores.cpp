/*
 * Shows one persistent picture in a modal dialog and lets the menu redraw, save or print it. The
 * constructor builds the menu, the area and the layout first, because the canvas takes its size
 * from the laid-out area, and then draws the first item. After that a menu choice runs through
 * DrawItem, which changes the canvas and asks for a repaint, while painting, saving and printing
 * read the same image through Picture. The context is held by reference and must outlive the
 * window.
 */
#include "linegraph/window/mrv_ores.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

#include "linegraph/window/item_menu.h"
#include "linegraph/line_graph.h"
#include "shell/services/mrv_opsv.h"
#include "shell/services/print_service.h"
#include "render/bmp_file.h"
#include "render/image_canvas.h"
#include "shell/ui/controls.h"
#include "shell/ui/messages.h"
#include "shell/ui/window_setup.h"

namespace mrv {

namespace {

const ui::WindowDef kWindow{"MrvOres", "moruvex2 折れ線グラフ表示", 9885, 7320, 9.75, false, true};

// The commands of the menu bar after the item menu.
struct CommandRow {
  const char* name;
  const char* caption;
  // A pointer to member, so that the constructor's loop can store each new action in its own
  // field; the connects after the loop rely on those fields being set.
  QAction* MrvOres::*action;
};
const CommandRow kCommands[] = {
    {"Save", "保存(&S)", &MrvOres::Save},
    {"Print", "印刷(&P)", &MrvOres::Print},
    {"Back", "戻る(&C)", &MrvOres::Back},
    {"End", "終了(&E)", &MrvOres::End},
};

constexpr char kItemMenuCaption[] = "折れ線項目選択(&L)";

// The client area: paints the picture at its top left, white beyond it.
class PictureArea final : public QWidget {
 public:
  PictureArea(QWidget* parent, std::function<const QImage&()> picture)
      : QWidget(parent), picture_(std::move(picture)) {
    // Qt does not clear the area before painting, so paintEvent must cover the whole exposed
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.drawImage(0, 0, picture_());
  }

 private:
  // Asked at every paint, so it can be set up before the canvas exists and follows later changes
  // of it.
  std::function<const QImage&()> picture_;
};

}  // namespace

MrvOres::MrvOres(ShellContext& context, const QString& title, QWidget* owner)
    : QDialog(owner), context_(context) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setModal(true);

  Menu = new QMenuBar(this);
  Oresen = Menu->addMenu(QString::fromUtf8(kItemMenuCaption));
  Oresen->setObjectName(QStringLiteral("Oresen"));
  FillItemMenu(
      Oresen,
      [](int item) {
        const GraphItemDef& row = GraphItem(item);
        return ItemEntry{row.lineMenuName, LineMenuCaption(row)};
      },
      [this](int item) { DrawItem(item); });
  for (const CommandRow& row : kCommands) {
    QAction* action = Menu->addAction(QString::fromUtf8(row.caption));
    action->setObjectName(QString::fromLatin1(row.name));
    this->*row.action = action;
  }
  ui::SetMenuFace(Menu);
  connect(Save, &QAction::triggered, this, &MrvOres::OnSave);
  connect(Print, &QAction::triggered, this, &MrvOres::OnPrint);
  connect(Back, &QAction::triggered, this, &QDialog::reject);
  connect(End, &QAction::triggered, this, [this] { context_.ui.EndProgram(); });

  Picture1 = new PictureArea(this, [this]() -> const QImage& { return Picture(); });
  Picture1->setObjectName(QStringLiteral("Picture1"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(Menu);
  layout->addWidget(Picture1);

  ui::SetUpWindow(this, kWindow);

  // The picture of the client area, as large as the window makes it before
  // it is first shown.
  layout->activate();
  QSize client = Picture1->size();
  // An area without a size falls back to the window less its menu bar; the minimum of 1 by 1 below
  // keeps the canvas from holding a null image.
  if (client.isEmpty()) client = size() - QSize(0, Menu->sizeHint().height());
  canvas_ = std::make_unique<render::ImageCanvas>(client.expandedTo(QSize(1, 1)));

  const int n = context_.store.DataLast;
  // A title that is no item's caption yields the frame without a curve.
  if (const std::optional<int> item = FindGraphItemByCaption(title.toStdString())) {
    DrawLineGraph(*canvas_, *item, n, context_.store);
  } else {
    DrawGraphFrame(*canvas_, n);
  }
}

// Defined here because unique_ptr needs the full ImageCanvas type to delete it, and the header
// only declares that type.
MrvOres::~MrvOres() = default;

void MrvOres::Show() { context_.ui.ShowModal(*this); }

const QImage& MrvOres::Picture() { return canvas_->Picture(); }

void MrvOres::DrawItem(int item) {
  const QSize client = Picture1->size().expandedTo(QSize(1, 1));
  // Clear has to follow Resize, since Resize carries the old drawing over.
  if (canvas_->Size() != client) canvas_->Resize(client);
  canvas_->Clear();
  const int n = context_.store.DataLast;
  DrawLineGraph(*canvas_, item, n, context_.store);
  Picture1->update();
}

void MrvOres::OnSave() {
  ui::UiServices& ui = context_.ui;
  ui::Tell(ui, ui::msg::kLineGraphTitle, ui::msg::kBmpNotice);
  // Ending is tested after each dialog, so that no further step starts once the program is
  // closing.
  if (ui.Ending()) return;
  QString name;
  {
    // The inner block destroys the chooser before the file is written or a failure is told.
    // Without a confirmed name nothing is saved.
    MrvOpSv chooser(context_, this);
    chooser.Prepare(QString::fromLatin1(chooser::kOres));
    if (chooser.Show() == MrvOpSv::Confirmed) name = chooser.Name();
  }
  if (ui.Ending() || name.isEmpty()) return;
  if (!render::WriteBmpFile(Picture(), name)) {
    // The window stays as it was; an existing file is left untouched.
    ui::Refuse(ui, ui::msg::kLineGraphTitle, ui::msg::kSaveFailed);
  }
}

void MrvOres::OnPrint() {
  if (ShowPrintDialog(context_.ui)) PrintPicture(context_.ui, Picture());
}

}  // namespace mrv
