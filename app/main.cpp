// moruvex2: the desktop program. It creates the one decoded telemetry store
// and the main window, and runs until the main window ends it. Started with
// a FILE (as the file manager's "Open with" does), it decodes FILE once the
// main window is on the screen, as the file chooser's "ＯＫ" would.
//
// Before Qt starts, the program looks whether the display it would use can be
// reached at all; without one it says so, names moruvex2-cli as the way to
// decode without a display, and ends with status 1 (Qt itself would abort with
// advice to reinstall the program).
#include <QApplication>
#include <QFile>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/utf8_locale.h"
#include "bargraph/window/mrv_grph.h"
#include "decode/telemetry_store.h"
#include "mrv_version.h"
#include "render/fonts.h"
#include "shell/mrv_cntr.h"
#include "shell/open_problem.h"
#include "shell/shell_context.h"
#include "shell/ui/program_style.h"
#include "shell/ui/qt_translations.h"
#include "shell/ui/qt_ui.h"
#include "shell/ui/window_setup.h"

namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A socket that closes itself.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Whether connect() succeeds within the time a display server takes to accept.
bool Connects(int family, const sockaddr* address, socklen_t length) {
  constexpr int kWaitMs = 3000;
  const Socket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return false;
  if (::connect(socket.fd(), address, length) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd waiting{socket.fd(), POLLOUT, 0};
  if (::poll(&waiting, 1, kWaitMs) != 1) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// A local stream socket by path; `abstract` puts the path in Linux's abstract
// namespace, where X servers listen beside /tmp/.X11-unix.
bool LocalSocketConnects(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + (abstract ? 0 : 1));
  return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool TcpConnects(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool connected = false;
  for (const addrinfo* a = found; a && !connected; a = a->ai_next) {
    connected = Connects(a->ai_family, a->ai_addr, a->ai_addrlen);
  }
  ::freeaddrinfo(found);
  return connected;
}

// An X display "[protocol/][host]:number[.screen]": a local socket when the
// host is empty or "unix", a socket path when it begins with "/", otherwise
// TCP port 6000 + number on the host (as ssh's X forwarding gives).
bool XDisplayReachable(std::string display) {
  if (!display.empty() && display[0] != '/') {
    const std::size_t slash = display.find('/');
    if (slash != std::string::npos && slash < display.rfind(':')) display.erase(0, slash + 1);
  }
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string rest = display.substr(colon + 1);
  const std::string number = rest.substr(0, rest.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
      number.size() > 5) {
    return false;
  }
  if (!host.empty() && host[0] == '/') return LocalSocketConnects(display, false);
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + number;
    return LocalSocketConnects(path, true) || LocalSocketConnects(path, false);
  }
  return TcpConnects(host, 6000 + std::stoi(number));
}

// A Wayland display: a socket name in XDG_RUNTIME_DIR, or an absolute path.
bool WaylandReachable(const std::string& name) {
  if (!Environment("WAYLAND_SOCKET").empty()) return true;  // handed over already open
  if (name.empty()) return false;
  if (name[0] == '/') return LocalSocketConnects(name, false);
  const std::string folder = Environment("XDG_RUNTIME_DIR");
  return !folder.empty() && LocalSocketConnects(folder + "/" + name, false);
}

// Why no window can be shown, or nothing when a display is at hand. A
// QT_QPA_PLATFORM that names a platform other than X11 or Wayland (offscreen,
// vnc, ...) is the user's choice and is not looked into.
std::optional<std::string> DisplayProblem() {
  bool x11 = true;
  bool wayland = true;
  const std::string platforms = Environment("QT_QPA_PLATFORM");
  if (!platforms.empty()) {
    x11 = wayland = false;
    std::size_t start = 0;
    while (start <= platforms.size()) {
      const std::size_t end = std::min(platforms.find(';', start), platforms.size());
      const std::string entry = platforms.substr(start, end - start);
      const std::string name = entry.substr(0, entry.find(':'));
      if (name == "xcb") x11 = true;
      else if (name.rfind("wayland", 0) == 0) wayland = true;
      else if (!name.empty()) return std::nullopt;
      start = end + 1;
    }
  }
  const std::string display = x11 ? Environment("DISPLAY") : "";
  const std::string wayland_display = wayland ? Environment("WAYLAND_DISPLAY") : "";
  if (!display.empty() && XDisplayReachable(display)) return std::nullopt;
  if (wayland && WaylandReachable(wayland_display)) return std::nullopt;

  std::vector<std::string> unreachable;
  if (!display.empty()) unreachable.push_back("the display \"" + display + "\" (DISPLAY)");
  if (!wayland_display.empty()) {
    unreachable.push_back("the Wayland display \"" + wayland_display + "\" (WAYLAND_DISPLAY)");
  }
  if (unreachable.empty()) {
    const char* names = x11 && wayland ? "DISPLAY and WAYLAND_DISPLAY are not set"
                        : x11          ? "DISPLAY is not set"
                                       : "WAYLAND_DISPLAY is not set";
    return "no display was found (" + std::string(names) + ")";
  }
  if (unreachable.size() == 1) return unreachable[0] + " cannot be reached";
  return "neither " + unreachable[0] + " nor " + unreachable[1] + " can be reached";
}

bool IsExecutableFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The moruvex2-cli that the shell finds on PATH, if any.
std::optional<fs::path> CliOnPath() {
  const std::string path = Environment("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const fs::path folder = end > start ? fs::path(path.substr(start, end - start)) : fs::path(".");
    if (IsExecutableFile(folder / "moruvex2-cli")) return folder / "moruvex2-cli";
    start = end + 1;
  }
  return std::nullopt;
}

// A path as the user would type it into a shell.
std::string ShellWord(const std::string& text) {
  if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-") ==
      std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// moruvex2-cli as the user can run it: its bare name when the one beside this
// program (the installed layout) is the one on PATH; otherwise the path of the
// one beside it or, in the build tree, of build/cli/moruvex2-cli, relative to
// the current folder when it lies inside it.
std::string CliCommand() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "moruvex2-cli";
  const fs::path folder = self.parent_path();
  for (const fs::path& candidate : {folder / "moruvex2-cli", folder.parent_path() / "cli" / "moruvex2-cli"}) {
    if (!IsExecutableFile(candidate)) continue;
    const std::optional<fs::path> on_path = CliOnPath();
    if (on_path && fs::equivalent(*on_path, candidate, ec)) return "moruvex2-cli";
    const fs::path here = fs::current_path(ec);
    const fs::path relative = ec ? fs::path() : candidate.lexically_relative(here);
    const bool inside = !relative.empty() && *relative.begin() != "..";
    return ShellWord(inside ? relative.string() : candidate.string());
  }
  return "moruvex2-cli";
}

[[noreturn]] void NoWindow(const std::string& reason) {
  const std::string text = "moruvex2: " + reason + ", so the window cannot be shown.\n" +
                           "To decode a telemetry file without a display, use moruvex2-cli, "
                           "for example:\n  " +
                           CliCommand() + " report FILE\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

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
  if (const std::optional<std::string> problem = DisplayProblem()) NoWindow(*problem);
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
  mrv::MrvCntr main(context);
  mrv::InstallGraphWindows(context, &main);
  if (file) main.OpenFileWhenShown(QFile::decodeName(file->c_str()));
  main.show();
  return QApplication::exec();
}
