/*
 * Lets the user pick a drive, a directory and a file name, and carries out what the mode asks for
 * when the choice is confirmed. SetDirectory is the centre of the browsing: it stores the cleaned
 * path and refills the three lists from it. Choosing a file only copies its name into NowFile, and
 * OnOk works from that box, so typed and clicked names take the same way. The mode is set by
 * Prepare, which has to run before Show; the text to write has to be set before the user confirms.
 * The flag filling_ keeps list refills from being taken for choices of the user.
 */
#include "shell/services/mrv_opsv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "render/save_file.h"
#include "render/sjis_text.h"
#include "shell/ui/controls.h"
#include "shell/ui/messages.h"
#include "shell/ui/window_setup.h"

namespace mrv {

namespace {

const ui::WindowDef kWindow{"MrvOpSv", "moruvex2 ファイル OPEN / SAVE", 7590, 5595, 11.25, true};

const ui::ControlRow kControls[] = {
    {"Drive1", ui::ControlKind::DropDown, "", 240, 360, 2715, 315, 0},
    {"Dir1", ui::ControlKind::List, "", 255, 960, 2670, 3240, 0},
    {"File1", ui::ControlKind::List, "", 3180, 360, 2655, 3795, 9.75},
    {"OkFile", ui::ControlKind::Button, "ＯＫ", 6180, 1980, 1095, 705, 11.25},
    {"NoFile", ui::ControlKind::Button, "戻る", 6180, 2700, 1095, 705, 11.25},
    {"EndComd", ui::ControlKind::Button, "終了", 6180, 3420, 1095, 705, 11.25},
    {"Label1", ui::ControlKind::Label, "ファイル名：", 1440, 4740, 1575, 315, 11.25},
    {"NowFile", ui::ControlKind::LineEdit, "", 3180, 4560, 4095, 615, 9.75},
};

// Every mode, the caption its openers give the chooser, and whether the name
// box takes the button-face colour (and the file list the window colour).
struct ModeRow {
  const char* tag;
  const char* caption;
  bool nameBoxButtonFace;
};
const ModeRow kModes[] = {
    {chooser::kOpen, "moruvex2 データ加工ファイルの選択", true},
    {chooser::kSave, "moruvex2 解析ファイルに名前を付けて保存", false},
    {chooser::kGraph, "moruvex2 グラフに名前を付けて保存", false},
    {chooser::kOres, "moruVex2 グラフに名前を付けて保存", false},
};

// Compares the tag exactly, case included. An unknown tag gives nullptr, for which ChooserCaption
// falls back to the window's own caption.
const ModeRow* FindMode(const QString& tag) {
  for (const ModeRow& row : kModes) {
    if (tag == QLatin1String(row.tag)) return &row;
  }
  return nullptr;
}


// A file pattern as the file list understands it: patterns separated by ";",
// letters of either case, and "*.*" for every file, with or without a dot.
QStringList NameFilters(const QString& pattern) {
  QStringList filters;
  for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString filter = part.trimmed();
    if (filter.isEmpty()) continue;
    filters << (filter == QLatin1String("*.*") ? QStringLiteral("*") : filter);
  }
  // A pattern such as " ; " leaves no usable part and counts as every file; "*.txt; *.*" gives the
  // two filters "*.txt" and "*".
  if (filters.isEmpty()) filters << QStringLiteral("*");
  return filters;
}

bool Readable(const QString& directory) {
  const QFileInfo info(directory);
  // For a directory the execute permission is the right to enter it, so being readable alone is
  // not enough.
  return info.isDir() && info.isReadable() && info.isExecutable();
}

// The rows of Dir1 show an indented short name, so the full path is kept in the item under this
// role.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

QString ChooserCaption(const QString& tag) {
  const ModeRow* mode = FindMode(tag);
  return mode ? QString::fromUtf8(mode->caption) : QString::fromUtf8(kWindow.caption);
}

QString ComposeFullPath(const QString& directory, const QString& name) {
  if (QDir::isAbsolutePath(name)) return name;
  if (directory.endsWith(QLatin1Char('/'))) return directory + name;
  return directory + QLatin1Char('/') + name;
}

bool WriteSjisTextFile(const QString& path, const QString& text) {
  // When the text yields no bytes the path is not touched at all, and the caller gets the same
  // false as for a failed save.
  const std::optional<QByteArray> bytes = render::SjisFileBytes(text);
  return bytes && render::SaveFileAtomically(path, *bytes);
}

MrvOpSv::MrvOpSv(ShellContext& context, QWidget* owner) : QDialog(owner), context_(context) {
  setWindowFlags(ui::kFixedDialogFlags);
  setModal(true);
  ui::SetUpWindow(this, kWindow);
  ui::BuildControls(this, kControls);
  Drive1 = ui::Control<QComboBox>(this, "Drive1");
  Dir1 = ui::Control<QListWidget>(this, "Dir1");
  File1 = ui::Control<QListWidget>(this, "File1");
  OkFile = ui::Control<QPushButton>(this, "OkFile");
  NoFile = ui::Control<QPushButton>(this, "NoFile");
  EndComd = ui::Control<QPushButton>(this, "EndComd");
  Label1 = ui::Control<QLabel>(this, "Label1");
  NowFile = ui::Control<QLineEdit>(this, "NowFile");
  ui::HoldControls(this);

  // Enter presses the focused button, else "ＯＫ"; Esc presses "戻る".
  for (QPushButton* button : {OkFile, NoFile, EndComd}) button->setAutoDefault(true);
  OkFile->setDefault(true);
  ui::SetCancelButton(this, NoFile);
  Dir1->installEventFilter(this);
  File1->installEventFilter(this);

  connect(Drive1, &QComboBox::activated, this, &MrvOpSv::OnDriveChosen);
  connect(Dir1, &QListWidget::itemDoubleClicked, this, &MrvOpSv::OnDirectoryActivated);
  connect(File1, &QListWidget::itemClicked, this, &MrvOpSv::OnFileClick);
  // The arrow keys choose a file as a click does. Focus alone does not: Tab
  // into the list makes its first file current without selecting it.
  connect(File1, &QListWidget::itemSelectionChanged, this, [this] {
    QListWidgetItem* item = File1->currentItem();
    if (item && item->isSelected()) OnFileClick(item);
  });
  // The name is copied again before the button is pressed, so that OnOk takes the double-clicked
  // file even if the name box was edited in between.
  connect(File1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    OnFileClick(item);
    OkFile->click();
  });
  connect(OkFile, &QPushButton::clicked, this, &MrvOpSv::OnOk);
  connect(NoFile, &QPushButton::clicked, this, [this] {
    if (!context_.ui.Ending()) done(Back);
  });
  connect(EndComd, &QPushButton::clicked, this, [this] { context_.ui.EndProgram(); });

  // The drive roots have to be there before SetDirectory, since DriveOf searches them to select
  // the drive and to find the top of the directory list.
  drives_ = context_.ui.DriveRoots();
  SetDirectory(context_.ui.CurrentDirectory());
}

MrvOpSv::~MrvOpSv() = default;

void MrvOpSv::Prepare(const QString& tag) { Prepare(tag, ChooserCaption(tag)); }

// Only the mode, caption, name, pattern and colours are renewed. The directory and the text to
// write stay as they were, so a chooser shown again opens in the folder last viewed.
void MrvOpSv::Prepare(const QString& tag, const QString& caption) {
  tag_ = tag;
  setWindowTitle(caption);
  NowFile->clear();
  pattern_ = context_.filePattern ? context_.filePattern() : QStringLiteral("*.*");
  FillFileList();
  const ModeRow* mode = FindMode(tag);
  // A tag not found in kModes is treated like a writing mode: the name box gets the window colour
  // and the focus.
  const bool nameBoxButtonFace = mode && mode->nameBoxButtonFace;
  ui::SetColours(Drive1, ui::WindowBackgroundColour());
  ui::SetColours(Dir1, ui::WindowBackgroundColour());
  ui::SetColours(NowFile, nameBoxButtonFace ? ui::ButtonFaceColour() : ui::WindowBackgroundColour());
  ui::SetColours(File1, nameBoxButtonFace ? ui::WindowBackgroundColour() : ui::ButtonFaceColour());
  // The modes that write a file ask for its name: the name box takes the
  // first keys typed.
  if (!nameBoxButtonFace) NowFile->setFocus();
}

void MrvOpSv::SetPattern(const QString& pattern) {
  pattern_ = pattern;
  FillFileList();
}

MrvOpSv::Outcome MrvOpSv::Show() {
  // Closing the window in another way than by a confirmed "ＯＫ" counts as Back, whatever result
  // ShowModal hands over.
  return context_.ui.ShowModal(*this) == Confirmed ? Confirmed : Back;
}

// The longest matching root wins, so with "/" and "/media/usb" the path "/media/usb/log" belongs
// to the second. The slash added to the prefix keeps "/media/usb2" from matching it. The result is
// empty when no root holds the path.
QString MrvOpSv::DriveOf(const QString& path) const {
  QString best;
  for (const QString& root : drives_) {
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if ((path == root || path.startsWith(prefix)) && root.size() > best.size()) best = root;
  }
  return best;
}

void MrvOpSv::SetDirectory(const QString& path) {
  // DriveOf and OnDirectoryActivated compare paths as plain text, so the stored one has to be
  // absolute and free of "..", doubled slashes and a trailing slash.
  directory_ = QDir::cleanPath(QDir(path).absolutePath());
  FillDriveList();
  FillDirList();
  FillFileList();
}

void MrvOpSv::FillDriveList() {
  filling_ = true;
  Drive1->clear();
  Drive1->addItems(drives_);
  const QString drive = DriveOf(directory_);
  // Without a matching root this is -1, and the box then shows no drive as selected.
  driveIndex_ = static_cast<int>(drives_.indexOf(drive));
  if (driveIndex_ < 0 && !drive.isEmpty()) {
    drives_ << drive;
    Drive1->addItem(drive);
    driveIndex_ = static_cast<int>(drives_.size()) - 1;
  }
  Drive1->setCurrentIndex(driveIndex_);
  filling_ = false;
}

void MrvOpSv::OnDriveChosen(int index) {
  if (filling_ || context_.ui.Ending() || index < 0 || index >= drives_.size() || index == driveIndex_) return;
  const QString root = drives_.at(index);
  if (!Readable(root)) {
    // A drive that cannot be read: the previous one stays selected.
    context_.ui.Beep();
    Drive1->setCurrentIndex(driveIndex_);
    return;
  }
  // The drive's own current directory: the program's, when it lies there.
  const QString current = QDir::cleanPath(context_.ui.CurrentDirectory());
  // With the program in "/media/usb/logs", choosing "/media/usb" opens "logs" directly; choosing
  // another drive opens that drive's root.
  SetDirectory(DriveOf(current) == root ? current : root);
}

void MrvOpSv::FillDirList() {
  filling_ = true;
  Dir1->clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // The way down from the drive's root to the directory, then its
  // subdirectories one step further in.
  const QString root = DriveOf(directory_).isEmpty() ? QStringLiteral("/") : DriveOf(directory_);
  // Climbs from the directory to the root and prepends each step. For root "/" and directory
  // "/home/log" the chain is "/", "/home", "/home/log" at levels 0 to 2, and the subdirectories
  // follow at level 3, indented by six spaces. The length test ends the climb even if the root is
  // never met exactly.
  QStringList chain;
  for (QString path = directory_; ; path = QFileInfo(path).path()) {
    chain.prepend(path);
    if (path == root || path.size() <= root.size() || path == QLatin1String("/")) break;
  }
  int level = 0;
  QListWidgetItem* current = nullptr;
  auto add = [&](const QString& path, const QIcon& icon, int depth) {
    // The root is shown as its whole path, because fileName() of "/" is empty.
    const QString name = path == root ? path : QFileInfo(path).fileName();
    auto* item = new QListWidgetItem(icon, QString(depth * 2, QLatin1Char(' ')) + name, Dir1);
    item->setData(kPathRole, path);
    return item;
  };
  for (const QString& path : chain) current = add(path, open, level++);
  const QFileInfoList subdirectories =
      QDir(directory_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& info : subdirectories) add(info.absoluteFilePath(), closed, level);
  Dir1->setCurrentItem(current);
  filling_ = false;
}

void MrvOpSv::OnDirectoryActivated(QListWidgetItem* item) {
  if (!item || context_.ui.Ending()) return;
  // The path is copied out first: SetDirectory clears Dir1 and thereby deletes the item.
  const QString path = item->data(kPathRole).toString();
  if (path != directory_) SetDirectory(path);
}

void MrvOpSv::FillFileList() {
  // Refilling can emit itemSelectionChanged, whose handler ends in OnFileClick; the flag makes
  // that return early, so the name box keeps its text.
  filling_ = true;
  File1->clear();
  const QStringList files = QDir(directory_).entryList(NameFilters(pattern_), QDir::Files | QDir::NoDotAndDotDot,
                                                       QDir::Name | QDir::IgnoreCase);
  File1->addItems(files);
  filling_ = false;
}

// The current item alone does not count, since Tab into the list makes a file current without
// selecting it.
QString MrvOpSv::SelectedFileName() const {
  const QListWidgetItem* item = File1->currentItem();
  return item && item->isSelected() ? item->text() : QString();
}

void MrvOpSv::OnFileClick(QListWidgetItem* item) {
  if (filling_ || !item || context_.ui.Ending()) return;
  NowFile->setText(item->text());
  if (!NowFile->text().isEmpty()) context_.ui.SetCurrentDirectory(directory_);
}

void MrvOpSv::OnOk() {
  if (context_.ui.Ending()) return;
  const QString name = NowFile->text();
  if (name.isEmpty()) {
    context_.ui.Beep();
    return;
  }
  context_.ui.SetCurrentDirectory(directory_);
  // A name beginning with "*" names no single file: the chooser stays open and the results
  // window's path is left alone.
  if (name.startsWith(QLatin1Char('*'))) return;
  fullPath_ = ComposeFullPath(directory_, name);
  name_ = name;
  context_.SetResultsPath(fullPath_);

  if (tag_ == QLatin1String(chooser::kOpen)) {
    done(Confirmed);
    return;
  }
  // "SAVE" and "GRAPH" write the file here, before the chooser closes. "ORES" writes nothing and
  // leaves the name and path for the opener to read.
  const bool writes = tag_ == QLatin1String(chooser::kSave) || tag_ == QLatin1String(chooser::kGraph);
  const bool hands = tag_ == QLatin1String(chooser::kOres);
  if (!writes && !hands) return;
  if (name == SelectedFileName()) {
    const ui::Answer answer = ui::Tell(context_.ui, ui::msg::kTitle, ui::msg::kOverwrite, ui::Buttons::YesNo);
    // The program may have begun to end while the question was showing, so this is asked again
    // before anything is written.
    if (context_.ui.Ending() || answer == ui::Answer::No) return;
  }
  if (writes) {
    if (!WriteSjisTextFile(fullPath_, text_)) {
      // The chooser stays open with the name as typed, so that another
      // folder or name can be tried; the old file is untouched.
      ui::Refuse(context_.ui, ui::msg::kTitle, ui::msg::kSaveFailed);
      return;
    }
  }
  done(Confirmed);
}

bool MrvOpSv::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Dir1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter in the directory list opens the highlighted directory.
      OnDirectoryActivated(Dir1->currentItem());
      // Passed on, the key would reach the dialog and press its default button, "ＯＫ".
      return true;
    }
  }
  if (watched == File1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    QListWidgetItem* current = File1->currentItem();
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && current && !current->isSelected()) {
      // Tab into the list makes its first file current without choosing it:
      // the first arrow chooses that file rather than the next one.
      File1->setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace mrv
