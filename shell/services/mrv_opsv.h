// The file chooser MrvOpSv: the one window through which every file of the
// program is named. Its mode (Tag) decides what "ＯＫ" does:
//   "OPEN"   the chosen telemetry file is to be decoded (the opener decodes it
//            once the chooser has closed: Show() returns Confirmed);
//   "SAVE"   the report text is written into the named file;
//   "GRAPH"  the bar graph text is written into the named file;
//   "ORES"   the typed name is what the line graph window saves into (Name()).
// Every "ＯＫ" that gets as far as composing a full path makes it the results
// window's path (ShellContext::SetResultsPath). The opener prepares the
// chooser (Prepare), gives it the text to write in "SAVE" and "GRAPH" mode
// (SetTextToWrite), and shows it (Show).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "shell/services/shell_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace mrv {

namespace chooser {
inline constexpr char kOpen[] = "OPEN";
inline constexpr char kSave[] = "SAVE";
inline constexpr char kGraph[] = "GRAPH";
inline constexpr char kOres[] = "ORES";
}  // namespace chooser

// The caption every opener gives the chooser in `tag` mode.
QString ChooserCaption(const QString& tag);

// The full path of `name` in `directory`: the directory, "/" unless it already
// ends in one, then the name as typed. A name that is itself an absolute path
// stands for itself.
QString ComposeFullPath(const QString& directory, const QString& name);

// Writes `text` and one CR LF to `path` in Shift_JIS, without a byte-order
// mark, replacing an existing file only once the new one is complete.
bool WriteSjisTextFile(const QString& path, const QString& text);

class MrvOpSv final : public QDialog {
  Q_OBJECT

 public:
  enum Outcome { Back = 0, Confirmed = 1 };

  MrvOpSv(ShellContext& context, QWidget* owner);
  ~MrvOpSv() override;

  // Prepares the chooser: mode, caption, empty name box, the file pattern of
  // the main window's file type box, and the colours of the mode.
  void Prepare(const QString& tag);
  void Prepare(const QString& tag, const QString& caption);
  // "SAVE", "GRAPH": the text written into the named file.
  void SetTextToWrite(const QString& text) { text_ = text; }
  // Shows the chooser modally; Confirmed after an "ＯＫ" that closed it.
  Outcome Show();

  const QString& Tag() const { return tag_; }
  const QString& Pattern() const { return pattern_; }
  // After Prepare: a file pattern of the opener's own in place of the main
  // window's (the received lines are saved among telemetry files).
  void SetPattern(const QString& pattern);
  // The directory that Dir1 and File1 show.
  const QString& Directory() const { return directory_; }
  void SetDirectory(const QString& path);
  // The full path composed by the last "ＯＫ", and the name as typed.
  const QString& FullPath() const { return fullPath_; }
  const QString& Name() const { return name_; }

  QComboBox* Drive1 = nullptr;
  QListWidget* Dir1 = nullptr;
  QListWidget* File1 = nullptr;
  QPushButton* OkFile = nullptr;
  QPushButton* NoFile = nullptr;
  QPushButton* EndComd = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* NowFile = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnDriveChosen(int index);
  void OnDirectoryActivated(QListWidgetItem* item);
  void OnFileClick(QListWidgetItem* item);
  void OnOk();
  void FillDriveList();
  void FillDirList();
  void FillFileList();
  QString DriveOf(const QString& path) const;
  QString SelectedFileName() const;

  ShellContext& context_;
  QString text_;
  QString name_;
  QString tag_;
  QString pattern_ = QStringLiteral("*.*");
  QString directory_;
  QString fullPath_;
  QStringList drives_;
  int driveIndex_ = -1;
  bool filling_ = false;
};

}  // namespace mrv
