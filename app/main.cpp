// moruvex2: the desktop program. It creates the one decoded telemetry store
// and the main window, and runs until the main window ends it. Started with
// a FILE (as the file manager's "Open with" does), it decodes FILE once the
// main window is on the screen, as the file chooser's "ＯＫ" would.
//
// Before Qt starts, the program looks whether the display it would use can be
// reached at all; without one it says so, names moruvex2-cli as the way to
// decode without a display, and ends with status 1 (Qt itself would abort with
// advice to reinstall the program; see no_display.h).
#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/no_display.h"
#include "app/utf8_locale.h"
#include "bargraph/window/mrv_grph.h"
#include "decode/telemetry_store.h"
#include "mrv_version.h"
#include "render/fonts.h"
#include "shell/mrv_cntr.h"
#include "shell/open_problem.h"
#include "archive/window/archive_window.h"
#include "shell/services/shell_context.h"
#include "shell/ui/program_style.h"
#include "shell/ui/qt_translations.h"
#include "shell/ui/qt_ui.h"
#include "shell/ui/window_setup.h"

namespace {

using mrv::app::NoWindow;
using mrv::app::ShellWord;

// While Qt starts, its messages are held back. When no platform could be
// started (a display that refuses the connection, a missing platform plugin)
// Qt's fatal message would abort the program with advice to reinstall it; the
// program shows instead what Qt said about the display, leaves out its remarks
// about loading the platform plugin, and ends with the no-display message.
// Otherwise the messages are passed on as Qt would have shown them.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler qtHandler = nullptr;

void PassOn(const HeldMessage& message) {
  const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
  if (qtHandler) {
    qtHandler(message.type, context, message.text);
  } else {
    std::fprintf(stderr, "%s: %s\n", message.category.c_str(), message.text.toLocal8Bit().constData());
  }
}

void HoldStartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::string category = context.category ? context.category : "default";
  if (type != QtFatalMsg) {
    heldMessages.push_back({type, category, text});
    return;
  }
  for (const HeldMessage& message : heldMessages) {
    if (message.category != "qt.qpa.plugin") PassOn(message);
  }
  NoWindow("no window system could be started (see the messages above)");
}

void ReleaseStartupMessages() {
  qInstallMessageHandler(qtHandler);
  for (const HeldMessage& message : heldMessages) PassOn(message);
  heldMessages.clear();
}

const char kUsage[] =
    "Usage: moruvex2 [Qt options] [--] [FILE]\n"
    "Shows the main window; with FILE, decodes FILE (a telemetry text file or a\n"
    "recording) into the results window, as the file chooser's OK does.\n"
    "  --help     this text\n"
    "  --version  the version\n";

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "moruvex2: %s\n%s", problem.c_str(), kUsage);
  std::exit(2);
}

// --help and --version before Qt starts, so that they work without a display.
void AnswerInfoOptions(int argc, char** argv) {
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view option(argv[i]);
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (option == "--version") {
      std::printf("moruvex2 %.*s\n", static_cast<int>(mrv::kVersionText.size()), mrv::kVersionText.data());
      std::exit(0);
    }
  }
}

// The FILE among what Qt left of the arguments, if any: "--" ends the
// options, so that a FILE may begin with "-"; a lone "-" is a name too.
std::optional<std::string> FileArgument(int argc, char** argv) {
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument(argv[i]);
    if (options && argument == "--") {
      options = false;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      Usage("unknown option " + argument);
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() > 1) Usage("one FILE at a time");
  if (files.empty()) return std::nullopt;
  if (files[0].empty()) Usage("the FILE name is empty");
  return files[0];
}

}  // namespace

int main(int argc, char** argv) {
  mrv::TakeUtf8Locale();
  AnswerInfoOptions(argc, argv);
  if (const std::optional<std::string> problem = mrv::app::DisplayProblem()) NoWindow(*problem);
  qtHandler = qInstallMessageHandler(HoldStartupMessages);
  QApplication app(argc, argv);
  ReleaseStartupMessages();
  // Qt has taken its own options (-platform, -display, ...) out of argv.
  const std::optional<std::string> file = FileArgument(argc, argv);
  if (file) {
    // The window names the file and the reason; so does the terminal, if any.
    if (const std::optional<int> error = mrv::OpenError(QFile::decodeName(file->c_str()))) {
      std::fprintf(stderr, "moruvex2: cannot open %s: %s\n", ShellWord(*file).c_str(), std::strerror(*error));
    }
  }
  QApplication::setApplicationName(QStringLiteral("moruvex2"));
  mrv::ui::InstallProgramStyle();
  mrv::ui::InstallQtTranslations();
  QApplication::setWindowIcon(mrv::ui::AppIcon());
  // Texts that no window gives a face of its own (the file type box's list,
  // tool tips) take the program's face too, at the file type box's size, so
  // that no second face is looked up and loaded.
  QApplication::setFont(mrv::render::UiFont(9.75));

  mrv::TelemetryStore store;
  mrv::ui::QtUi ui;
  mrv::ShellContext context{ui, store};
  const QString archivePath = QString::fromStdString(mrv::archive::DefaultArchivePath());
  context.showArchive = [&](QWidget& parent) {
    mrv::archive::ArchiveWindow window(context, archivePath, mrv::archive::ArchiveSettings(), {}, &parent);
    ui.ShowModal(window);
  };
  // Every file decoded from the chooser goes to the archive too, when the
  // archive window's switch says so.
  context.decoded = [&](QWidget* owner, const mrv::DecodedFile& decoded) {
    mrv::archive::AddDecodedFile(context, owner, archivePath, mrv::archive::ArchiveSettings(), decoded);
  };
  mrv::MrvCntr main(context);
  mrv::InstallGraphWindows(context, &main);
  if (file) main.OpenFileWhenShown(QFile::decodeName(file->c_str()));
  main.show();
  return QApplication::exec();
}
