// A stand-in for the user-interface services in tests: the real widgets and
// modal loops run (it is a QtUi), but message boxes, beeps and the print
// dialog are recorded and answered from queues instead of being shown, and
// every modal showing hands the window to a test-supplied scene.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "shell/ui/qt_ui.h"

namespace mrv::ui {

class RecordingUi : public QtUi {
 public:
  struct Message {
    QString title;
    QString text;
    Buttons buttons;
    Answer answer;
  };

  RecordingUi();
  ~RecordingUi() override;

  Answer MessageBox(const QString& title, const QString& text, Buttons buttons) override;
  void Beep() override;
  int ShowModal(QDialog& window) override;
  void EndProgram() override;
  QStringList DriveRoots() override;
  bool ShowPrintDialog(QPrinter& printer, const PrintDialogSetup& setup) override;

  // Everything that happened, in order: "beep", "message:TEXT",
  // "show:OBJECTNAME", "print-dialog", "end".
  std::vector<QString> events;
  std::vector<Message> messages;
  // When set, runs as each message box would appear (after it is recorded),
  // to look at what is on the screen beneath it.
  std::function<void()> onMessage;
  int beeps = 0;
  // Answers of Yes/No boxes, taken from the front; when empty: No.
  std::deque<Answer> answers;

  std::vector<PrintDialogSetup> printDialogs;
  // Answers of the print dialog, taken from the front; when empty: cancelled.
  std::deque<bool> printAnswers;
  // When set, a confirmed print dialog sends the printer's output to this PDF.
  QString pdfPath;

  // Runs once a modally shown window's loop is running; it acts on the window
  // like a user would (and must make it close). Without a scene the window is
  // closed at once and the showing is counted in `unscripted`.
  std::function<void(QDialog&)> scene;
  int unscripted = 0;
  int deepestModal = 0;

  // When set, the drives offered instead of the machine's.
  std::optional<QStringList> drives;

  // The events of one kind, e.g. Events("show:").
  std::vector<QString> Events(const QString& prefix) const;

  // Undoes EndProgram, so that one test can go on after ending the program.
  void Restart();
  // Lets modal loops run again after an earlier EndProgram in this process.
  static void ResetEventLoops();
};

}  // namespace mrv::ui
