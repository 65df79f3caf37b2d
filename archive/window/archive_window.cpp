/*
 * Shows the passes of an archive with a trend below them, and takes new files into it. A file
 * becomes a Pass in PassOfFile, after a listening if it is a recording, and goes from there into
 * the archive; Refresh then rebuilds the table and the trend from what the archive holds. The
 * table keeps each pass's id, by which OpenPass fetches the frames again for the results window.
 * Archive errors end up as text in the status line. AddDecodedFile takes the same road without the
 * window, opening the archive for one pass and telling a failure in a message box.
 */
#include "archive/window/archive_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstring>
#include <vector>

#include "archive/pass_source.h"
#include "archive/pass_time.h"
#include "archive/trend.h"
#include "archive/window/trend_widget.h"
#include "decode/graph_items.h"
#include "shell/listen_run.h"
#include "shell/mrv_indi.h"
#include "shell/open_road.h"
#include "shell/ui/messages.h"

namespace mrv::archive {

namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The pass of the file at `path`: a recording from what its listening heard
// (`heard`), a telemetry text file as the decoder reads it. None, with
// `problem` naming the file and saying why, when it holds no frames.
std::optional<Pass> PassOfFile(const QString& path, const audio::ListenResult* heard, QString& problem) {
  const std::string name = path.toStdString();
  Pass pass;
  if (heard) {
    // A recording that could not be read to its end is refused before its frames are looked at,
    // even if some were heard.
    if (!heard->readable) {
      // The listening names the file before its reason.
      std::string why = heard->error;
      // The message below starts with the path already, so the same prefix is cut from the reason:
      // "a.wav: bad header" leaves "bad header". The 2 is the length of ": ".
      if (why.rfind(name + ": ", 0) == 0) why.erase(0, name.size() + 2);
      problem = QStringLiteral("%1: 録音を最後まで読めませんでした（%2）").arg(path, Text(why));
      return std::nullopt;
    }
    pass = PassOfHeard(name, *heard);
    if (pass.frames.empty()) {
      problem = QStringLiteral("%1: 録音からビーコンのフレームを聞き取れませんでした。").arg(path);
      return std::nullopt;
    }
  } else {
    // Both are filled by PassOfTypedFile. A file that opened but failed while being read is
    // refused too, so that a part of a file is not taken for the whole pass.
    bool opened = false;
    int readError = 0;
    pass = PassOfTypedFile(name, opened, readError);
    if (!opened || readError != 0) {
      problem = QStringLiteral("%1: 読めませんでした（%2）").arg(path, QString::fromLocal8Bit(std::strerror(readError)));
      return std::nullopt;
    }
    if (pass.frames.empty()) {
      problem = QStringLiteral("%1: %2").arg(path, ui::FromUtf8(kRefusalText));
      return std::nullopt;
    }
  }
  // Without the recording-time module the name and the file's time still place it.
  std::string timeProblem;
  pass.time = TimeOfFile(name, heard != nullptr, timeProblem);
  return pass;
}

// While it lives, the window's own controls take no input, so that nothing
// else starts while a recording is listened to; the windows above it (the
// progress indicator and its "中止") still do.
class HoldControls {
 public:
  explicit HoldControls(QWidget& window) {
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Child windows stay usable, as the progress indicator needs its button. A control that is
      // disabled already is not noted, or the destructor would switch on something that was off
      // for its own reason, such as the open button of an empty archive.
      if (child->isWindow() || !child->isEnabled()) continue;
      child->setEnabled(false);
      held_.push_back(child);
    }
  }
  ~HoldControls() {
    for (const QPointer<QWidget>& child : held_) {
      if (child) child->setEnabled(true);
    }
  }
  HoldControls(const HoldControls&) = delete;
  HoldControls& operator=(const HoldControls&) = delete;

 private:
  // Only the controls this object disabled. QPointer turns null when a widget is deleted during
  // the listening, and the destructor then passes over it.
  std::vector<QPointer<QWidget>> held_;
};

}  // namespace

// The order matters here: the widgets get their first values before the signals are connected, so
// that filling them neither writes the settings nor draws a trend. The archive is opened after
// that, when the status line exists to take an error, and Refresh fills the window last. An empty
// `chooser` is replaced by the file dialog.
ArchiveWindow::ArchiveWindow(ShellContext& context, const QString& archivePath, ArchiveSettings settings,
                             Chooser chooser, QWidget* parent)
    : QDialog(parent),
      context_(context),
      path_(archivePath),
      settings_(std::move(settings)),
      chooser_(std::move(chooser)) {
  setObjectName(QStringLiteral("ArchiveWindow"));
  setWindowTitle(QStringLiteral("パスのアーカイブ"));
  if (!chooser_) {
    chooser_ = [](QWidget& parent) {
      return QFileDialog::getOpenFileNames(
          &parent, QStringLiteral("アーカイブに追加するファイル"), QString(),
          QStringLiteral("テレメトリファイルと録音 (*.txt *.TXT *.wav *.WAV *.flac *.FLAC *.ogg *.OGG);;"
                         "テレメトリファイル (*.txt *.TXT);;録音 (*.wav *.WAV *.flac *.FLAC *.ogg *.OGG);;"
                         "すべてのファイル (*)"));
    };
  }
  passes_ = new QTableWidget(0, 5, this);
  passes_->setObjectName(QStringLiteral("passes"));
  passes_->setHorizontalHeaderLabels({QStringLiteral("時刻 (UTC)"), QStringLiteral("フレーム"),
                                      QStringLiteral("未読グループ"), QStringLiteral("種類"), QStringLiteral("ソース")});
  // The source takes the room the other columns leave, and no more.
  passes_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
  passes_->verticalHeader()->setVisible(false);
  passes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  passes_->setSelectionBehavior(QAbstractItemView::SelectRows);
  passes_->setSelectionMode(QAbstractItemView::SingleSelection);
  passes_->setContextMenuPolicy(Qt::CustomContextMenu);
  // One line a pass: a long source keeps its file name, its folders cut, whole in its tip.
  passes_->setWordWrap(false);
  passes_->setTextElideMode(Qt::ElideLeft);
  // Key presses in the table go through eventFilter first, which makes Enter open the pass.
  passes_->installEventFilter(this);

  item_ = new QComboBox(this);
  item_->setObjectName(QStringLiteral("item"));
  // ShowTrend uses the index in this box as the item's number, so the captions go in by the order
  // of GraphItems() with none left out or sorted.
  for (const GraphItemDef& def : GraphItems()) item_->addItem(QString::fromUtf8(def.caption));
  item_->setCurrentIndex(4);
  add_ = new QPushButton(QStringLiteral("ファイルを追加(&A)..."), this);
  add_->setObjectName(QStringLiteral("add"));
  open_ = new QPushButton(QStringLiteral("結果を表示(&O)"), this);
  open_->setObjectName(QStringLiteral("open"));
  open_->setToolTip(QStringLiteral("選んだパスのフレームを結果ウィンドウで開きます（ダブルクリック、Enter でも）"));
  // Enter opens the pass chosen in the table, wherever the focus is (a
  // focused button still takes its own Enter), rather than the chooser of the
  // first button.
  open_->setDefault(true);
  everyDecoded_ = new QCheckBox(QStringLiteral("復号したファイルをすべて追加(&D)"), this);
  everyDecoded_->setObjectName(QStringLiteral("everyDecoded"));
  everyDecoded_->setToolTip(QStringLiteral("メインウィンドウで復号したテレメトリファイルと録音を、このアーカイブに自動で追加します"));
  // Set before the toggled signal is connected; otherwise showing a stored "on" would save it
  // again and put its message in the status line.
  everyDecoded_->setChecked(settings_.AddEveryDecoded());
  auto* whole = new QPushButton(QStringLiteral("全期間(&W)"), this);
  whole->setObjectName(QStringLiteral("whole"));
  auto* close = new QPushButton(QStringLiteral("閉じる(&C)"), this);
  close->setObjectName(QStringLiteral("close"));
  trend_ = new TrendWidget(this);
  trend_->setObjectName(QStringLiteral("trend"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);

  auto* passControls = new QHBoxLayout;
  passControls->addWidget(add_);
  passControls->addWidget(open_);
  passControls->addStretch();
  passControls->addWidget(everyDecoded_);
  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("項目:"), this));
  controls->addWidget(item_);
  controls->addWidget(whole);
  controls->addStretch();
  controls->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(passes_, 2);
  layout->addLayout(passControls);
  layout->addLayout(controls);
  layout->addWidget(trend_, 3);
  layout->addWidget(status_);
  resize(820, 660);

  connect(add_, &QPushButton::clicked, this, [this] { AddFiles(chooser_(*this)); });
  connect(open_, &QPushButton::clicked, this, &ArchiveWindow::OpenCurrentPass);
  connect(passes_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenPass(row); });
  connect(passes_, &QWidget::customContextMenuRequested, this, &ArchiveWindow::ShowPassMenu);
  connect(everyDecoded_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.SetAddEveryDecoded(on);
    status_->setText(on ? QStringLiteral("メインウィンドウで復号するファイルを、これからこのアーカイブに追加します")
                        : QStringLiteral("復号したファイルはアーカイブに追加しません"));
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Only the view of the trend changes; the archive is not read again.
  connect(whole, &QPushButton::clicked, trend_, &TrendWidget::ShowWhole);
  connect(item_, &QComboBox::currentIndexChanged, this, [this] {
    status_->clear();  // what the cursor showed was of the item before
    ShowTrend();
  });
  connect(trend_, &TrendWidget::hovered, status_, &QLabel::setText);

  try {
    // If this throws, archive_ stays empty and the window still opens with the reason shown. The
    // methods that use the archive check for that first and do nothing.
    archive_.emplace(Archive::Open(path_.toStdString(), true));
  } catch (const ArchiveError& e) {
    status_->setText(Text(e.what()));
    add_->setEnabled(false);
  }
  Refresh();
}

ArchiveWindow::~ArchiveWindow() = default;

int ArchiveWindow::AddFiles(const QStringList& paths) {
  // Without an open archive no file is read or listened to.
  if (!archive_) return 0;
  int added = 0, known = 0;
  QStringList problems;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QString& path = paths[i];
    std::optional<audio::ListenResult> heard;
    if (IsRecording(path)) {
      status_->setText(QStringLiteral("%1 を聞き取っています…").arg(QFileInfo(path).fileName()));
      // Made for each recording and declared outside the block below, so that the controls are
      // enabled again before the progress is closed.
      MrvIndi indicator(context_.ui, this);
      {
        const HoldControls hold(*this);
        heard = ListenWithIndicator(context_.ui, indicator, path);
      }
      // Leaves at once, without Refresh or a summary; the passes added so far are in the archive
      // already.
      if (!heard) return added;  // the program was ended meanwhile
      indicator.CloseProgress();
      if (heard->stopped) {
        // The count includes the stopped file itself: with 5 files and a stop at index 2, 5 - 2 =
        // 3 were not added. The break still leads to Refresh and the summary, so the passes before
        // it are shown.
        problems << QStringLiteral("中止しました: %1 から後の %2 ファイルは追加していません")
                        .arg(QFileInfo(path).fileName())
                        .arg(paths.size() - i);
        break;
      }
    }
    QString problem;
    const std::optional<Pass> pass = PassOfFile(path, heard ? &*heard : nullptr, problem);
    // A file that gives no pass costs only itself; the loop goes on with the next.
    if (!pass) {
      problems << problem;
      continue;
    }
    try {
      // Add reports whether the pass was new. One that the archive had already is no problem, only
      // counted apart for the summary.
      if (archive_->Add(*pass).added) ++added;
      else ++known;
    } catch (const ArchiveError& e) {
      // The archive's own trouble (locked, full): the files after it would
      // meet it too. What was added before is kept; this pass is not there.
      problems << Text(e.what());
      // Here the failed file is not counted, since the line before tells of it: with 5 files and
      // an error at index 2, 5 - 2 - 1 = 2 remain.
      if (i + 1 < paths.size()) problems << QStringLiteral("残りの %1 ファイルは追加していません").arg(paths.size() - i - 1);
      break;
    }
  }
  Refresh();
  QString summary = QStringLiteral("%1 パスを追加しました").arg(added);
  if (known > 0) summary += QStringLiteral("（%1 パスは追加済み）").arg(known);
  // The counts come first and the problems follow, one to a line.
  problems.prepend(summary);
  status_->setText(problems.join('\n'));
  return added;
}

void ArchiveWindow::OpenPass(int row) {
  // The row can be out of date: the menu's action arrives queued, and the table may have been
  // rebuilt with fewer rows by then.
  if (!archive_ || row < 0 || row >= passes_->rowCount()) return;
  const std::int64_t id = passes_->item(row, 0)->data(Qt::UserRole).toLongLong();
  std::optional<Pass> pass;
  try {
    // Read anew by id, as another program may have removed the pass since the table was filled;
    // the empty result is handled below.
    pass = archive_->Get(id);
  } catch (const ArchiveError& e) {
    status_->setText(Text(e.what()));
    return;
  }
  if (!pass) {
    status_->setText(QStringLiteral("このパスはもうアーカイブにありません（別のプログラムが削除しました）"));
    Refresh();
    return;
  }
  std::optional<audio::ListenSummary> summary;
  // Only a recording whose listening figures were kept gets a summary; for any other pass it stays
  // empty.
  if (pass->kind == SourceKind::Recording && pass->listening) {
    const ListenFigures& l = *pass->listening;
    summary = audio::ListenSummary{l.frames, l.undecided, l.toneStartHz, l.toneEndHz, l.wpm, l.snrDb};
  }
  // The stored frames are written back as telemetry text, so the results window takes them by the
  // same road as lines from a file.
  ShowLinesInResults(context_, this, Text(pass->sourceName), TelemetryTextOf(pass->frames), summary);
}

void ArchiveWindow::OpenCurrentPass() {
  const int row = passes_->currentRow();
  if (row < 0) {
    status_->setText(QStringLiteral("開くパスを表で選んでください"));
    return;
  }
  OpenPass(row);
}

void ArchiveWindow::ShowPassMenu(const QPoint& at) {
  // `at` is in the coordinates of the table's viewport, which is why the menu's place is mapped
  // from the viewport below. Under the last row rowAt gives -1, and no menu shows.
  const int row = passes_->rowAt(at.y());
  if (row < 0) return;
  passes_->selectRow(row);
  // popup returns while the menu is still open, so the menu cannot live on the stack; it deletes
  // itself when it closes.
  auto* menu = new QMenu(passes_);
  menu->setObjectName(QStringLiteral("passMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* open = menu->addAction(QStringLiteral("結果ウィンドウで開く(&O)"));
  // Queued, so that the menu has closed before the results window shows.
  connect(open, &QAction::triggered, this, [this, row] { OpenPass(row); }, Qt::QueuedConnection);
  menu->popup(passes_->viewport()->mapToGlobal(at));
}

bool ArchiveWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == passes_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenCurrentPass();
      // The key ends here. Passed on, it could reach the dialog's default button, which opens the
      // pass as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ArchiveWindow::Refresh() {
  // Empties the table first, so that no row of an earlier state stays when the archive is missing
  // or the listing fails; the open button comes back only once there are passes.
  passes_->setRowCount(0);
  open_->setEnabled(false);
  if (!archive_) return;
  try {
    const std::vector<Pass> passes = archive_->List();
    passes_->setRowCount(static_cast<int>(passes.size()));
    for (int row = 0; row < static_cast<int>(passes.size()); ++row) {
      const Pass& p = passes[static_cast<std::size_t>(row)];
      auto cell = [&](int column, const QString& text, Qt::Alignment align) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(align | Qt::AlignVCenter);
        // The table owns the item from here on and deletes it when the rows are cleared.
        passes_->setItem(row, column, item);
      };
      cell(0, Text(FormatUtc(p.time.utcSeconds)), Qt::AlignLeft);
      passes_->item(row, 0)->setToolTip(Text(p.time.origin));
      // OpenPass reads the id from this cell, so it has to stay in column 0 whatever text is shown
      // there.
      passes_->item(row, 0)->setData(Qt::UserRole, static_cast<qlonglong>(p.id));
      cell(1, QString::number(p.frameCount), Qt::AlignRight);
      cell(2, QString::number(p.badGroupCount), Qt::AlignRight);
      cell(3, p.kind == SourceKind::Recording ? QStringLiteral("録音") : QStringLiteral("テキスト"), Qt::AlignLeft);
      cell(4, Text(p.sourceName), Qt::AlignLeft);
      passes_->item(row, 4)->setToolTip(Text(p.sourceName));
    }
    // The source column stretches over what the others leave.
    for (int column = 0; column < 4; ++column) passes_->resizeColumnToContents(column);
    open_->setEnabled(!passes.empty());
  } catch (const ArchiveError& e) {
    status_->setText(Text(e.what()));
  }
  // Runs after a failed listing too, and reports an error of its own in the same status line.
  ShowTrend();
}

void ArchiveWindow::ShowTrend() {
  if (!archive_) return;
  try {
    // No range is given, so the points cover the whole archive; choosing a span is left to the
    // widget.
    trend_->SetTrend(item_->currentIndex(), SpreadByPass(Trend(*archive_, item_->currentIndex())));
  } catch (const ArchiveError& e) {
    status_->setText(Text(e.what()));
  }
}

bool AddDecodedFile(ShellContext& context, QWidget* owner, const QString& archivePath,
                    const ArchiveSettings& settings, const DecodedFile& file) {
  if (!settings.AddEveryDecoded()) return false;
  (void)owner;  // the message boxes of the services show above the active window
  QString problem;
  // A recording comes with what was heard when it was decoded, so it is not listened to a second
  // time.
  const std::optional<Pass> pass = PassOfFile(file.path, file.heard ? &*file.heard : nullptr, problem);
  if (pass) {
    try {
      Archive archive = Archive::Open(archivePath.toStdString(), true);
      // The result of Add is not looked at: a pass the archive had already counts as success,
      // since it is there either way. The archive is closed when this block ends.
      archive.Add(*pass);
      return true;
    } catch (const ArchiveError& e) {
      problem = Text(e.what());
    }
  }
  // Reached when the file gave no pass or the archive threw; `problem` holds the reason of
  // whichever it was.
  ui::Tell(context.ui, ui::msg::kTitle,
           (QStringLiteral("このファイルをアーカイブに追加できませんでした:\n") + problem).toStdString());
  return false;
}

}  // namespace mrv::archive
