/*
 * Shows message boxes through the user-interface services: RefuseTelemetry goes through Refuse,
 * and Refuse through Tell, whose answer it drops because an OK box offers no choice.
 */
#include "shell/ui/messages.h"

namespace mrv::ui {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Answer Tell(UiServices& ui, std::string_view title, std::string_view text, Buttons buttons) {
  return ui.MessageBox(FromUtf8(title), FromUtf8(text), buttons);
}

void Refuse(UiServices& ui, std::string_view title, std::string_view text) {
  ui.Beep();
  Tell(ui, title, text);
}

void RefuseTelemetry(UiServices& ui) { Refuse(ui, msg::kTitle, msg::kNotTelemetry); }

}  // namespace mrv::ui
