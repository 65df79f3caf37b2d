// The road from the main window's "データファイルの選択": the file chooser in
// mode "OPEN", the decode run with the progress indicator, the results
// window, and from its "戻る" the chooser again. The showings follow each
// other in one flat loop, so going round any number of times nests no event
// loop deeper than one chooser or results window above the main window.
#pragma once

#include "shell/shell_context.h"

class QWidget;

namespace mrv {

void RunOpenRoad(ShellContext& context, QWidget* owner);

}  // namespace mrv
