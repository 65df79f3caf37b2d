// Telling the user that something cannot be done, the same way in every
// window: a beep, then a message box with the title, the text and OK.
#pragma once

#include <QString>

#include <string_view>

#include "shell/ui/ui_services.h"

namespace mrv::ui {

// Beeps, then shows a box of `title` and `text` with one OK button; returns
// once the box has been closed.
void Refuse(UiServices& ui, const QString& title, const QString& text);

// The refusal of a file whose bytes are not telemetry ("データが正しくありません。").
void RefuseTelemetry(UiServices& ui);

// UTF-8 text of the windowless code as a window text.
QString FromUtf8(std::string_view text);

}  // namespace mrv::ui
