// The bar graph window MrvGrph: the text bar graph of one graph item or of all
// thirteen, saved as a text file through the file chooser, printed, and the
// way to the line graph window. One window object lives for the whole run:
// its Title, the caption of the item last chosen, outlives every closing.
#pragma once

#include <QDialog>
#include <QString>

#include <string_view>

#include "shell/services/shell_context.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace mrv {

class MrvGrph final : public QDialog {
  Q_OBJECT

 public:
  MrvGrph(ShellContext& context, QWidget* owner);
  ~MrvGrph() override;

  // The results window's "グラフ": empties Text1, shows the results window's
  // path in TlmFile and shows the window modally; returns when it has closed.
  void Open();

  // The caption of the item last chosen here, or empty; the line graph window
  // draws the item it names.
  const QString& Title() const { return title_; }
  // The graph on show, with its CR LF: what "保存" writes and "印刷" prints.
  const QString& Text() const { return text_; }

  // The commands, as the controls and menu entries call them.
  void ShowAllItems();
  void ShowItem(int item);
  void ShowLineGraph();

  QLabel* TlmFile = nullptr;
  QLabel* Label1 = nullptr;
  QPlainTextEdit* Text1 = nullptr;
  QPushButton* AllComd = nullptr;
  QPushButton* SeleComd = nullptr;
  QPushButton* SaveComd = nullptr;
  QPushButton* PrntComd = nullptr;
  QPushButton* OresenComd = nullptr;
  QPushButton* NoFile = nullptr;
  QPushButton* EndComd = nullptr;

  QMenuBar* Menu = nullptr;
  QAction* A = nullptr;
  QMenu* S = nullptr;
  QAction* Oresen = nullptr;

 private:
  void SetText(const QString& text);
  void Refuse(std::string_view message);
  void OnSave();
  void OnPrint();
  void OnBack();

  ShellContext& context_;
  QString title_;
  QString text_;
};

// Lets the results window's "グラフ" open the one bar graph window of the run,
// made at the first "グラフ" and owned from then on by `owner` (the main
// window), so that its Title lasts from one opening to the next.
void InstallGraphWindows(ShellContext& context, QWidget* owner);

}  // namespace mrv
