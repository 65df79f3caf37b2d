// The progress indicator MrvIndi: a small modeless window that exists only
// while a decode run is in progress, with the percentage and a bar. While a
// recording is listened to it also offers "中止" (and Esc), which asks the
// listening to stop.
#pragma once

#include <QWidget>

#include "decode/decode_run.h"
#include "shell/ui/ui_services.h"

class QLabel;
class QPushButton;

namespace mrv {

class MrvIndi final : public QWidget, public ProgressSink {
  Q_OBJECT

 public:
  MrvIndi(ui::UiServices& ui, QWidget* owner);

  // Loads the window at the first frame (centred, empty bar), shows it in
  // front, sets the percentage and the bar, and lets the window repaint.
  void ShowProgress(int done, int total) override;
  // Unloads the window.
  void CloseProgress() override;
  // While a recording is read before its decode run: the same window saying
  // that the recording is being read, with the percentage read so far, and
  // with "中止".
  void ShowListening(int percent);
  // Whether "中止" was pressed (or Esc) since the listening began.
  bool StopAsked() const { return stopAsked_; }

  bool Loaded() const { return loaded_; }

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QPushButton* StopComd = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load();
  void PaintOnceExposed();
  void Show(const QString& text, int percent, double share);

  ui::UiServices& ui_;
  bool loaded_ = false;
  bool stopAsked_ = false;
};

}  // namespace mrv
