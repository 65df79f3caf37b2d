// The main window MrvCntr: the satellite picture, "データファイルの選択",
// "終　了", "Help" and the file type box Combo1, whose text every file
// chooser of the program takes as its pattern.
#pragma once

#include <QMainWindow>
#include <QString>

#include "shell/services/shell_context.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace mrv {

class MrvCntr final : public QMainWindow {
  Q_OBJECT

 public:
  // Puts its file type box into `context.filePattern`.
  explicit MrvCntr(ShellContext& context);
  ~MrvCntr() override;

  QString FilePattern() const;

  // Decodes `path` as if it had been chosen in the chooser opened by
  // "データファイルの選択", and goes on from there as that road does.
  void OpenFile(const QString& path);
  // The same, once the window has been painted for the first time: the
  // program started with a file shows its main window first.
  void OpenFileWhenShown(const QString& path);

  QPushButton* OpenComd = nullptr;
  QPushButton* EndComd = nullptr;
  QPushButton* HelpComd = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* Combo1 = nullptr;

  QMenu* S = nullptr;  // the product entry, disabled
  QMenu* H = nullptr;  // "Help"
  QAction* Hlpe = nullptr;
  QAction* L = nullptr;
  QAction* Info = nullptr;
  QAction* Ver = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void RunRoad(const QString& chosen);
  void OnHelpButton();
  template <class Window>
  void ShowHelpWindow();

  ShellContext& context_;
  bool roadRunning_ = false;
  QString openWhenShown_;
};

}  // namespace mrv
