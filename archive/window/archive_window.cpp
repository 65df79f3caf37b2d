#include "archive/window/archive_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "archive/pass_time.h"
#include "archive/trend.h"
#include "archive/window/trend_widget.h"
#include "audio/listen.h"
#include "decode/graph_items.h"

namespace mrv::archive {

namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

bool IsRecording(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return audio::LooksLikeRecording(head);
}

}  // namespace

ArchiveWindow::ArchiveWindow(const QString& archivePath, Chooser chooser, QWidget* parent)
    : QDialog(parent), path_(archivePath), chooser_(std::move(chooser)) {
  setObjectName(QStringLiteral("ArchiveWindow"));
  setWindowTitle(QStringLiteral("パスのアーカイブ"));
  if (!chooser_) {
    chooser_ = [](QWidget& parent) {
      return QFileDialog::getOpenFileNames(&parent, QStringLiteral("アーカイブに追加するファイル"), QString(),
                                           QStringLiteral("テレメトリファイル (*.txt *.TXT);;すべてのファイル (*)"));
    };
  }
  passes_ = new QTableWidget(0, 4, this);
  passes_->setObjectName(QStringLiteral("passes"));
  passes_->setHorizontalHeaderLabels(
      {QStringLiteral("時刻 (UTC)"), QStringLiteral("フレーム"), QStringLiteral("未読グループ"), QStringLiteral("ソース")});
  passes_->horizontalHeader()->setStretchLastSection(true);
  passes_->verticalHeader()->setVisible(false);
  passes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  passes_->setSelectionBehavior(QAbstractItemView::SelectRows);

  item_ = new QComboBox(this);
  item_->setObjectName(QStringLiteral("item"));
  for (const GraphItemDef& def : GraphItems()) item_->addItem(QString::fromUtf8(def.caption));
  item_->setCurrentIndex(4);
  add_ = new QPushButton(QStringLiteral("ファイルを追加(&A)..."), this);
  add_->setObjectName(QStringLiteral("add"));
  auto* whole = new QPushButton(QStringLiteral("全期間(&W)"), this);
  whole->setObjectName(QStringLiteral("whole"));
  auto* close = new QPushButton(QStringLiteral("閉じる(&C)"), this);
  close->setObjectName(QStringLiteral("close"));
  trend_ = new TrendWidget(this);
  trend_->setObjectName(QStringLiteral("trend"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("項目:"), this));
  controls->addWidget(item_);
  controls->addWidget(whole);
  controls->addStretch();
  controls->addWidget(add_);
  controls->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(passes_, 2);
  layout->addLayout(controls);
  layout->addWidget(trend_, 3);
  layout->addWidget(status_);
  resize(820, 640);

  connect(add_, &QPushButton::clicked, this, [this] { AddFiles(chooser_(*this)); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(whole, &QPushButton::clicked, trend_, &TrendWidget::ShowWhole);
  connect(item_, &QComboBox::currentIndexChanged, this, [this] { ShowTrend(); });
  connect(trend_, &TrendWidget::hovered, status_, &QLabel::setText);

  try {
    archive_.emplace(Archive::Open(path_.toStdString(), true));
  } catch (const ArchiveError& e) {
    status_->setText(Text(e.what()));
    add_->setEnabled(false);
  }
  Refresh();
}

ArchiveWindow::~ArchiveWindow() = default;

int ArchiveWindow::AddFiles(const QStringList& paths) {
  if (!archive_) return 0;
  int added = 0;
  QStringList problems;
  for (const QString& path : paths) {
    const std::string name = path.toStdString();
    if (IsRecording(path)) {
      problems << QStringLiteral("%1: 録音は moruvex2-cli archive add で追加してください").arg(path);
      continue;
    }
    Pass pass;
    bool opened = false;
    int readError = 0;
    pass.frames = FramesOfFile(name, opened, readError);
    if (!opened || readError || pass.frames.empty()) {
      problems << QStringLiteral("%1: データが正しくありません。").arg(path);
      continue;
    }
    const std::string fileName = std::filesystem::path(name).filename().string();
    pass.time = TimeFromFileName(fileName).value_or(ModificationTime(name).value_or(PassTime{0, "unknown"}));
    pass.sourceName = name;
    try {
      if (archive_->Add(pass).added) ++added;
    } catch (const ArchiveError& e) {
      problems << Text(e.what());
      break;
    }
  }
  Refresh();
  status_->setText(problems.isEmpty() ? QStringLiteral("%1 パスを追加しました").arg(added) : problems.join('\n'));
  return added;
}

void ArchiveWindow::Refresh() {
  passes_->setRowCount(0);
  if (!archive_) return;
  try {
    const std::vector<Pass> passes = archive_->List();
    passes_->setRowCount(static_cast<int>(passes.size()));
    for (int row = 0; row < static_cast<int>(passes.size()); ++row) {
      const Pass& p = passes[static_cast<std::size_t>(row)];
      auto cell = [&](int column, const QString& text, Qt::Alignment align) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(align | Qt::AlignVCenter);
        passes_->setItem(row, column, item);
      };
      cell(0, Text(FormatUtc(p.time.utcSeconds)), Qt::AlignLeft);
      passes_->item(row, 0)->setToolTip(Text(p.time.origin));
      cell(1, QString::number(p.frameCount), Qt::AlignRight);
      cell(2, QString::number(p.badGroupCount), Qt::AlignRight);
      cell(3, Text(p.sourceName), Qt::AlignLeft);
    }
    passes_->resizeColumnsToContents();
  } catch (const ArchiveError& e) {
    status_->setText(Text(e.what()));
  }
  ShowTrend();
}

void ArchiveWindow::ShowTrend() {
  if (!archive_) return;
  try {
    trend_->SetTrend(item_->currentIndex(), SpreadByPass(Trend(*archive_, item_->currentIndex())));
  } catch (const ArchiveError& e) {
    status_->setText(Text(e.what()));
  }
}

}  // namespace mrv::archive
