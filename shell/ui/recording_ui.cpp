/*
 * Stands in for the user: it logs what the program shows and answers from queues. Message boxes
 * and print dialogs are only recorded, while modal windows really run in QtUi's loop, driven by
 * the `scene` callback. `events` keeps the order across the different kinds.
 */
#include "shell/ui/recording_ui.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPrinter>
#include <QTimer>

#include <algorithm>

namespace mrv::ui {

// Runs the application's event loop once, so the application object must already exist.
RecordingUi::RecordingUi() { ResetEventLoops(); }
RecordingUi::~RecordingUi() = default;

Answer RecordingUi::MessageBox(const QString& title, const QString& text, Buttons buttons) {
  Answer answer = Answer::Ok;
  if (buttons == Buttons::YesNo) {
    // A question with no queued answer gets No; an OK box takes nothing from the queue.
    answer = Answer::No;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
  }
  messages.push_back({title, text, buttons, answer});
  events.push_back(QStringLiteral("message:") + text);
  // Called after recording, so the callback already finds this box in `messages` and `events`.
  if (onMessage) onMessage();
  return answer;
}

void RecordingUi::Beep() {
  ++beeps;
  events.push_back(QStringLiteral("beep"));
}

int RecordingUi::ShowModal(QDialog& window) {
  if (Ending()) return QtUi::ShowModal(window);
  events.push_back(QStringLiteral("show:") + window.objectName());
  // Queued before the loop starts and run inside it, when QtUi has already counted this window in
  // ModalDepth. Without a scene the window is rejected, as nothing else here would end its loop.
  QTimer::singleShot(0, &window, [this, &window] {
    deepestModal = std::max(deepestModal, ModalDepth());
    if (scene) {
      scene(window);
    } else {
      ++unscripted;
      window.reject();
    }
  });
  return QtUi::ShowModal(window);
}

void RecordingUi::EndProgram() {
  // Checked before the base call sets the flag, so repeated calls log a single "end".
  if (!Ending()) events.push_back(QStringLiteral("end"));
  QtUi::EndProgram();
}

QStringList RecordingUi::DriveRoots() { return drives ? *drives : QtUi::DriveRoots(); }

bool RecordingUi::ShowPrintDialog(QPrinter& printer, const PrintDialogSetup& setup) {
  printDialogs.push_back(setup);
  events.push_back(QStringLiteral("print-dialog"));
  bool confirmed = false;
  if (!printAnswers.empty()) {
    confirmed = printAnswers.front();
    printAnswers.pop_front();
  }
  if (confirmed && !pdfPath.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
  }
  return confirmed;
}

std::vector<QString> RecordingUi::Events(const QString& prefix) const {
  std::vector<QString> found;
  for (const QString& event : events) {
    if (event.startsWith(prefix)) found.push_back(event);
  }
  return found;
}

void RecordingUi::Restart() {
  ClearEnding();
  ResetEventLoops();
}

void RecordingUi::ResetEventLoops() {
  // QCoreApplication::exit makes every later loop return at once until the
  // application's own loop has run again.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

}  // namespace mrv::ui
