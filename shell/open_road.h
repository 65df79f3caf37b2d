// The road from the main window's "データファイルの選択": the file chooser in
// mode "OPEN", the decode run with the progress indicator, the results
// window, and from its "戻る" the chooser again. The showings follow each
// other in one flat loop, so going round any number of times nests no event
// loop deeper than one chooser or results window above the main window.
//
// A file named when the program starts takes the same road from the
// chooser's "ＯＫ" on: its folder becomes the current one, its full path the
// results window's, and it is decoded; the results window's "戻る" leads to
// the chooser as usual.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "audio/listen.h"
#include "shell/services/shell_context.h"

class QWidget;

namespace mrv {

// With `chosen` empty the road begins with the chooser, otherwise with the
// decode of `chosen` as if the chooser had confirmed it.
void RunOpenRoad(ShellContext& context, QWidget* owner, const QString& chosen = QString());

// Decodes telemetry `lines` kept elsewhere (a pass of the archive) with the
// progress indicator and shows them in the results window as a file of them
// decoded from the chooser would be, its path label saying `name`; with
// `summary`, as the lines heard in a recording (what was heard beside
// "元データ：", the lines to save). Returns when the results window has
// closed; its "戻る" leads back to `owner`.
void ShowLinesInResults(ShellContext& context, QWidget* owner, const QString& name, const std::string& lines,
                        const std::optional<audio::ListenSummary>& summary);

}  // namespace mrv
