// The user-interface services on Qt Widgets.
#pragma once

#include <QPointer>

#include <memory>
#include <vector>

#include "shell/ui/ui_services.h"

class QPrintDialog;

namespace mrv::ui {

// Sets `dialog` up as `setup` says (options, copies, all pages).
void ApplyPrintDialogSetup(QPrintDialog& dialog, const PrintDialogSetup& setup);

class QtUi : public UiServices {
 public:
  QtUi();
  ~QtUi() override;

  Answer MessageBox(const QString& title, const QString& text, Buttons buttons) override;
  void Beep() override;
  void ProcessEvents() override;
  void SetBusy(QWidget& window, bool busy) override;

  int ShowModal(QDialog& window) override;
  void ShowModeless(QWidget& window) override;
  int ModalDepth() const override { return static_cast<int>(modal_.size()); }

  void EndProgram() override;
  bool Ending() const override { return ending_; }

  QString CurrentDirectory() override;
  bool SetCurrentDirectory(const QString& path) override;
  QStringList DriveRoots() override;

  bool ShowPrintDialog(QPrinter& printer, const PrintDialogSetup& setup) override;
  QPrinter& Printer() override;

 protected:
  // Lets a test start over after EndProgram.
  void ClearEnding() { ending_ = false; }

 private:
  bool ending_ = false;
  std::vector<QPointer<QDialog>> modal_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace mrv::ui
