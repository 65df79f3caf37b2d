// The services the decode run calls, on top of the user-interface services.
#pragma once

#include "decode/decode_run.h"
#include "shell/ui/ui_services.h"

namespace mrv::ui {

class UiDecodeServices final : public mrv::DecodeUi {
 public:
  explicit UiDecodeServices(UiServices& ui) : ui_(ui) {}
  void Beep() override;
  void MessageBox(std::string_view title, std::string_view text) override;
  void ProcessEvents() override;

 private:
  UiServices& ui_;
};

// UTF-8 text of the windowless code as a window text, and back.
QString FromUtf8(std::string_view text);

}  // namespace mrv::ui
