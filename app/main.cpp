// moruvex2: the desktop program. It creates the one decoded telemetry store
// and the main window, and runs until the main window ends it.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "bargraph/window/mrv_grph.h"
#include "decode/telemetry_store.h"
#include "shell/mrv_cntr.h"
#include "shell/shell_context.h"
#include "shell/ui/qt_ui.h"
#include "shell/ui/window_setup.h"

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fputs(
        "moruvex2: no display was found (DISPLAY and WAYLAND_DISPLAY are not set), so the "
        "window cannot be shown.\n"
        "To decode a telemetry file without a display, use moruvex2-cli, for example:\n"
        "  moruvex2-cli report FILE\n",
        stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("moruvex2"));
  QApplication::setWindowIcon(mrv::ui::AppIcon());

  mrv::TelemetryStore store;
  mrv::ui::QtUi ui;
  mrv::ShellContext context{ui, store};
  mrv::MrvCntr main(context);
  mrv::InstallGraphWindows(context, &main);
  main.show();
  return QApplication::exec();
}
