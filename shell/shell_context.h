// What every window of the program shares: the user-interface services, the
// one decoded telemetry store, the main window's file type pattern, and the
// hook through which the results window opens the bar graph window.
#pragma once

#include <QString>

#include <functional>

#include "decode/telemetry_store.h"
#include "shell/ui/ui_services.h"

namespace mrv {

class MrvDecd;

struct ShellContext {
  ShellContext(ui::UiServices& services, TelemetryStore& decoded) : ui(services), store(decoded) {}

  ui::UiServices& ui;
  TelemetryStore& store;
  // The text of the main window's file type box Combo1, read at the moment a
  // file chooser is prepared. The main window puts itself in here.
  std::function<QString()> filePattern = [] { return QStringLiteral("*.*"); };
  // "グラフ" of the results window: shows the bar graph window above it. While
  // it is empty, "グラフ" only beeps.
  std::function<void(MrvDecd& results)> showGraph;
};

}  // namespace mrv
