#include "shell/ui/qt_ui.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QFile>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "render/fonts.h"
#include "shell/ui/drive_roots.h"
#include "shell/ui/window_setup.h"

namespace mrv::ui {

namespace {
constexpr double kDialogPoints = 9.75;

// The window a box or dialog belongs to: the topmost modal one, else the
// active one.
QWidget* OwnerWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}
// Message boxes and the print dialog speak the program's Japanese face; the
// boxes size themselves to their texts.
QFont DialogFont() { return render::UiFont(kDialogPoints); }
}  // namespace

QtUi::QtUi() = default;
QtUi::~QtUi() = default;

Answer QtUi::MessageBox(const QString& title, const QString& text, Buttons buttons) {
  const bool yesNo = buttons == Buttons::YesNo;
  if (ending_) return yesNo ? Answer::No : Answer::Ok;
  QMessageBox box(QMessageBox::NoIcon, title, text,
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, OwnerWindow());
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setFont(DialogFont());
  box.setWindowIcon(AppIcon());
  box.setTextFormat(Qt::PlainText);
  if (yesNo) {
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  }
  // No icon anywhere in a message box, not even the ones some styles put on
  // the Yes and No buttons.
  for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
  const int result = ShowModal(box);
  if (!yesNo) return Answer::Ok;
  return result == QMessageBox::Yes && !ending_ ? Answer::Yes : Answer::No;
}

void QtUi::Beep() { QApplication::beep(); }

void QtUi::ProcessEvents() { QCoreApplication::processEvents(); }

void QtUi::SetBusy(QWidget& window, bool busy) {
  if (busy) {
    window.setCursor(Qt::WaitCursor);
  } else {
    window.unsetCursor();
  }
}

int QtUi::ShowModal(QDialog& window) {
  if (ending_) return QDialog::Rejected;
  modal_.emplace_back(&window);
  const int result = window.exec();
  modal_.pop_back();
  return ending_ ? QDialog::Rejected : result;
}

void QtUi::ShowModeless(QWidget& window) {
  if (ending_) return;
  window.show();
  window.raise();
}

void QtUi::EndProgram() {
  if (ending_) return;
  ending_ = true;
  // Hiding a modal window makes its loop return; the topmost goes first.
  for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
    if (*it) (*it)->hide();
  }
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
  // Every running event loop returns, and no further one starts.
  QCoreApplication::exit(0);
}

QString QtUi::CurrentDirectory() { return QDir::currentPath(); }

bool QtUi::SetCurrentDirectory(const QString& path) { return QDir::setCurrent(path); }

QStringList QtUi::DriveRoots() {
  QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
  // Read whole: the kernel's file has no size to go by.
  const QString mounts = mountinfo.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(mountinfo.readAll()) : QString();
  const passwd* account = ::getpwuid(::getuid());
  const QString user = account ? QString::fromLocal8Bit(account->pw_name) : QString();
  return ShownDriveRoots(mounts, QDir::cleanPath(QDir::homePath()), user);
}

bool QtUi::ShowPrintDialog(QPrinter& printer, const PrintDialogSetup& setup) {
  if (ending_) return false;
  // With printing to a file ruled out, a machine without a printer has
  // nothing to offer: the dialog counts as not shown.
  if (setup.disablePrintToFile && QPrinterInfo::availablePrinterNames().isEmpty()) return false;
  QPrintDialog dialog(&printer, OwnerWindow());
  ApplyPrintDialogSetup(dialog, setup);
  return ShowModal(dialog) == QDialog::Accepted;
}

void ApplyPrintDialogSetup(QPrintDialog& dialog, const PrintDialogSetup& setup) {
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  dialog.setFont(DialogFont());
  dialog.setWindowIcon(AppIcon());
  dialog.setOption(QAbstractPrintDialog::PrintToFile, !setup.disablePrintToFile);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, !setup.noSelection);
  QPrinter* printer = dialog.printer();
  printer->setCopyCount(setup.copies);
  printer->setPrintRange(QPrinter::AllPages);
}

QPrinter& QtUi::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

}  // namespace mrv::ui
