/*
 * Forwards the decode run's calls to the user-interface services; texts are converted by explicit
 * length, since a string view need not end in a null.
 */
#include "shell/ui/decode_ui.h"

namespace mrv::ui {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void UiDecodeServices::Beep() { ui_.Beep(); }

void UiDecodeServices::MessageBox(std::string_view title, std::string_view text) {
  ui_.MessageBox(FromUtf8(title), FromUtf8(text), Buttons::Ok);
}

void UiDecodeServices::ProcessEvents() { ui_.ProcessEvents(); }

}  // namespace mrv::ui
