#include "shell/open_road.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "decode/decode_run.h"
#include "shell/listen_run.h"
#include "shell/mrv_decd.h"
#include "shell/mrv_indi.h"
#include "shell/services/mrv_opsv.h"
#include "shell/open_problem.h"
#include "shell/ui/messages.h"

namespace mrv {

namespace {

// How a decode of a file ended: done (the results window holds its texts,
// empty when the file was refused), or the listening to a recording stopped
// by the user.
enum class DecodeEnd { Done, Stopped };

// The refusal of a recording that was read to its end: why nothing decodes.
QString RecordingRefusal(const audio::ListenResult& heard) {
  if (!heard.readable) return ui::FromUtf8(ui::msg::kRecordingUnreadable) + QLatin1Char('\n') + ui::FromUtf8(heard.error);
  return ui::FromUtf8(ui::msg::kNoBeacon);
}

// Decodes `received` (the lines heard in a recording) or else the file at
// `path` into the store, with the indicator; the owner takes no input
// meanwhile. A refusal is told after the indicator has gone.
DecodeResult DecodeWithIndicator(ShellContext& context, QWidget* owner, MrvIndi& indicator,
                                 const std::string* received, const std::string& path) {
  const bool wasEnabled = owner && owner->isEnabled();
  if (owner) owner->setEnabled(false);
  const DecodeResult result =
      received ? DecodeTlmBytes(context.store, *received, indicator) : DecodeTlmFile(context.store, path, indicator);
  if (!result.accepted) {
    indicator.CloseProgress();
    ui::RefuseTelemetry(context.ui);
  }
  if (owner && wasEnabled) owner->setEnabled(true);
  return result;
}

// The results window's texts of a decode; for the lines of a recording, the
// lines and what was heard too.
void FillResults(MrvDecd& results, const DecodeResult& result, const std::string* received,
                 const std::optional<audio::ListenSummary>& summary) {
  results.SetRawText(ui::FromUtf8(result.rawText), MakeReadNotes(result.rawText, result.frames, result.lines));
  results.SetReport(ui::FromUtf8(result.report));
  results.SetReceivedLines(result.accepted && received ? ui::FromUtf8(*received) : QString());
  results.SetListenSummary(result.accepted ? summary : std::nullopt);
}

// Runs the decode of `path` with the progress indicator and puts the two texts
// into the results window. While it lets events run the owner takes no input,
// so no second run can start and no window reaches the store. A file that
// cannot be opened is refused with its name and the reason. A recording is
// listened to first, the owner's "終了" still taking input, and the lines it
// heard are decoded as a typed file of them; without a frame heard it is
// refused, saying so, and one that cannot be read to its end is refused
// with the reason. What is odd about a recording read whole (it ends early,
// it is still being written) is told before the results. Every refusal comes
// after the indicator has gone. A file decoded is handed to the context's
// `decoded` (the archive, when the user asked for every decoded file).
DecodeEnd DecodeInto(ShellContext& context, QWidget* owner, const QString& path, MrvDecd& results) {
  if (const std::optional<int> error = OpenError(path)) {
    ui::Refuse(context.ui, ui::msg::kTitle, OpenErrorMessage(path, *error).toStdString());
    return DecodeEnd::Done;
  }
  DecodeResult result;
  std::optional<audio::ListenResult> heard;
  {
    MrvIndi indicator(context.ui, owner);
    if (IsRecording(path)) {
      {
        const HoldAllButEnd hold(owner);
        heard = ListenWithIndicator(context.ui, indicator, path);
      }
      if (!heard) return DecodeEnd::Done;  // the program was ended meanwhile
      indicator.CloseProgress();
      if (heard->stopped) return DecodeEnd::Stopped;
      if (!heard->readable || heard->text.empty()) {
        ui::Refuse(context.ui, ui::msg::kTitle, RecordingRefusal(*heard).toStdString());
        return DecodeEnd::Done;
      }
      if (!heard->warnings.empty()) {
        std::string text(ui::msg::kRecordingNotWhole);
        for (const std::string& warning : heard->warnings) text += "\n" + warning;
        ui::Tell(context.ui, ui::msg::kTitle, text);
      }
    }
    result = DecodeWithIndicator(context, owner, indicator, heard ? &heard->text : nullptr, path.toStdString());
  }
  FillResults(results, result, heard ? &heard->text : nullptr, heard ? std::optional(heard->summary) : std::nullopt);
  if (result.accepted && context.decoded && !context.ui.Ending()) {
    context.decoded(owner, DecodedFile{path, std::move(heard)});
  }
  return DecodeEnd::Done;
}

// What follows the chooser's "ＯＫ" on `path`: the decode run, then the
// results window. True when the chooser is to be shown again: the results
// window's "戻る", or the listening stopped by the user.
bool DecodeAndShowResults(ShellContext& context, QWidget* owner, const QString& path) {
  // The results window, hidden until the decode run has filled it.
  auto results = std::make_unique<MrvDecd>(context, owner);
  if (DecodeInto(context, owner, path, *results) == DecodeEnd::Stopped) return !context.ui.Ending();
  // A refused file leaves the report empty: back at the main window.
  if (context.ui.Ending() || results->Report().isEmpty()) return false;
  return results->Show() == MrvDecd::BackToChooser;
}

// What the chooser's "ＯＫ" does with a file it names, for a file named
// elsewhere: its folder becomes the current one, and its full path the
// results window's. A relative name is taken in the current folder.
QString TakeChosenFile(ShellContext& context, const QString& chosen) {
  const QFileInfo file(QDir(context.ui.CurrentDirectory()).absoluteFilePath(chosen));
  context.ui.SetCurrentDirectory(file.absolutePath());
  context.SetResultsPath(file.absoluteFilePath());
  return file.absoluteFilePath();
}

}  // namespace

void ShowLinesInResults(ShellContext& context, QWidget* owner, const QString& name, const std::string& lines,
                        const std::optional<audio::ListenSummary>& summary) {
  context.SetResultsPath(name);
  auto results = std::make_unique<MrvDecd>(context, owner);
  DecodeResult result;
  {
    MrvIndi indicator(context.ui, owner);
    result = DecodeWithIndicator(context, owner, indicator, &lines, {});
  }
  FillResults(*results, result, summary ? &lines : nullptr, summary);
  if (context.ui.Ending() || results->Report().isEmpty()) return;
  results->Show();
}

void RunOpenRoad(ShellContext& context, QWidget* owner, const QString& chosen) {
  ui::UiServices& ui = context.ui;
  QString path = chosen.isEmpty() ? QString() : TakeChosenFile(context, chosen);
  while (!ui.Ending()) {
    if (path.isEmpty()) {
      // Its "ＯＫ" makes the chosen file the results window's path.
      MrvOpSv chooser(context, owner);
      chooser.Prepare(QString::fromLatin1(chooser::kOpen));
      if (chooser.Show() != MrvOpSv::Confirmed || ui.Ending()) return;  // "戻る"
      path = chooser.FullPath();
    }
    if (!DecodeAndShowResults(context, owner, path)) return;
    path.clear();
  }
}

}  // namespace mrv
