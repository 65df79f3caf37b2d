#include "shell/ui/messages.h"

#include "decode/decode_run.h"

namespace mrv::ui {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void Refuse(UiServices& ui, const QString& title, const QString& text) {
  ui.Beep();
  ui.MessageBox(title, text, Buttons::Ok);
}

void RefuseTelemetry(UiServices& ui) { Refuse(ui, FromUtf8(kAppTitle), FromUtf8(kRefusalText)); }

}  // namespace mrv::ui
