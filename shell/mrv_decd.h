// The results window MrvDecd: the path of the decoded file, its raw lines and
// the report, with "保存", "印刷", "グラフ", "戻る" and "終了"; for a
// recording, a line of what was heard.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

#include "audio/listen.h"
#include "decode/read_notes.h"
#include "shell/services/shell_context.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace mrv {

class MrvDecd final : public QDialog {
  Q_OBJECT

 public:
  // How the window was left: "戻る" asks for the file chooser again.
  enum Outcome { Closed = 0, BackToChooser = 2 };

  MrvDecd(ShellContext& context, QWidget* owner);
  ~MrvDecd() override;

  Outcome Show();

  // The path label TlmFile, which shows the context's results path.
  void SetPath(const QString& path) { context_.SetResultsPath(path); }
  const QString& Path() const { return context_.ResultsPath(); }
  // The raw-data box Text2 and the report box Text1, with their CR LF. The
  // notes of the reading mark what was not read in Text2.
  void SetRawText(const QString& text, const ReadNotes& notes = {});
  void SetReport(const QString& text);
  const QString& RawText() const { return raw_; }
  // The lines heard in a recording, with their CR LF; empty for a typed file.
  void SetReceivedLines(const QString& lines) { received_ = lines; }
  const QString& ReceivedLines() const { return received_; }
  // What was heard in a recording, shown in Label4 beside "元データ：";
  // nothing (and Label4 hidden) for a typed file.
  void SetListenSummary(const std::optional<audio::ListenSummary>& summary);
  // The context menu of Text2: its standard entries, then "受信した行を保存…",
  // which takes input when there are received lines. The caller owns it.
  QMenu* RawTextMenu();
  const QString& Report() const { return report_; }

  QLabel* Label1 = nullptr;
  QLabel* TlmFile = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label4 = nullptr;
  QPlainTextEdit* Text2 = nullptr;
  QLabel* Label3 = nullptr;
  QPlainTextEdit* Text1 = nullptr;
  QPushButton* SaveComd = nullptr;
  QPushButton* PrntComd = nullptr;
  QPushButton* GraphComd = nullptr;
  QPushButton* NoFile = nullptr;
  QPushButton* Command2 = nullptr;

 private:
  // False (after a beep and the message) when the report box is empty.
  bool HasReport();
  void OnSave();
  void OnSaveReceived();
  void OnPrint();
  void OnGraph();
  void OnBack();

  ShellContext& context_;
  QString raw_;
  QString received_;
  QString report_;
};

}  // namespace mrv
