// Everything the windows ask of the desktop: message boxes, beep, letting
// pending events run, the busy pointer, modal and modeless showing, ending the
// program, the current directory and the drives, the print dialog and the
// printer. Windows reach the platform only through this interface, so tests
// can stand a recording double in while the real widgets run.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QWidget;

namespace mrv::ui {

enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// How the print dialog is set up before it is shown.
struct PrintDialogSetup {
  bool noSelection = true;         // the "selection" range is not offered
  bool disablePrintToFile = true;  // printing to a file is not offered
  int copies = 1;                  // the number of copies offered at first
};

class UiServices {
 public:
  virtual ~UiServices() = default;

  // A modal message box without an icon, titled `title`, with one OK button or
  // the buttons Yes and No. Closing a Yes/No box any other way answers No.
  // After EndProgram nothing is shown: OK and No are answered at once.
  virtual Answer MessageBox(const QString& title, const QString& text, Buttons buttons) = 0;
  virtual void Beep() = 0;
  // Lets the pending window events run once.
  virtual void ProcessEvents() = 0;
  // The hourglass pointer over `window`, and back.
  virtual void SetBusy(QWidget& window, bool busy) = 0;

  // Shows `window` modally and returns its result once it has closed; the
  // windows below take no input meanwhile. After EndProgram it shows nothing
  // and returns QDialog::Rejected.
  virtual int ShowModal(QDialog& window) = 0;
  // Shows `window` in front and returns at once.
  virtual void ShowModeless(QWidget& window) = 0;
  // How many modal windows are open above each other right now.
  virtual int ModalDepth() const = 0;

  // Ends the program at once: every window closes, every modal showing
  // returns, and from then on Ending() is true so that no handler goes on.
  virtual void EndProgram() = 0;
  virtual bool Ending() const = 0;

  // The process-wide current directory, against which relative names resolve.
  virtual QString CurrentDirectory() = 0;
  virtual bool SetCurrentDirectory(const QString& path) = 0;
  // The drives the file chooser offers: the file-system roots and the mounted
  // volumes, each as its root path ("/" first).
  virtual QStringList DriveRoots() = 0;

  // The platform's print dialog for `printer`: true when the user confirmed
  // it; false when cancelled, closed, or when it cannot be shown at all.
  virtual bool ShowPrintDialog(QPrinter& printer, const PrintDialogSetup& setup) = 0;
  // The one printer of the program, which the print dialog settles.
  virtual QPrinter& Printer() = 0;
};

}  // namespace mrv::ui
