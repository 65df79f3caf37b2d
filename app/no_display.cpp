/*
 * Finds out from the environment whether an X11 or Wayland server accepts a connection, and words
 * the message for when none does. DisplayProblem picks the platforms to try and hands their
 * display names to XDisplayReachable and WaylandReachable, which turn them into socket addresses
 * for Connects. A probe opens a connection and closes it again without sending anything. NoWindow
 * puts a reason into the message, with the command that CliCommand finds and ShellWord quotes, and
 * ends the process. Nothing is kept between calls.
 */
#include "app/no_display.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mrv::app {

namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one come out alike, so callers need only test empty().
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
  // A copy would close the same descriptor a second time.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Whether connect() succeeds within the time a display server takes to accept.
bool Connects(int family, const sockaddr* address, socklen_t length) {
  // The wait holds for one address; a host name with several silent addresses takes it once for
  // each.
  constexpr int kWaitMs = 3000;
  const Socket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return false;
  if (::connect(socket.fd(), address, length) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd waiting{socket.fd(), POLLOUT, 0};
  // 0 is a timeout and -1 a failure of poll itself; both count as unreachable.
  if (::poll(&waiting, 1, kWaitMs) != 1) return false;
  int error = 0;
  socklen_t size = sizeof error;
  // Being writable means only that the attempt has ended, a refused one included; SO_ERROR tells
  // how it ended.
  return ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// A local stream socket by path; `abstract` puts the path in Linux's abstract
// namespace, where X servers listen beside /tmp/.X11-unix.
bool LocalSocketConnects(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  // Keeps the final zero byte of a path inside sun_path.
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name is as long as the length says, so a zero byte too many would make it another
  // name. For "/tmp/.X11-unix/X0" (17 characters) both forms give 20: 2 for the family, 17, and
  // either the leading or the closing zero byte.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + (abstract ? 0 : 1));
  return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool TcpConnects(const std::string& host, int port) {
  // The family is left open, so IPv4 and IPv6 addresses are both tried, in the order the resolver
  // gives.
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
  // "tcp/host:0" becomes "host:0"; a display that begins with "/" is a path and keeps its slashes.
  if (!display.empty() && display[0] != '/') {
    const std::size_t slash = display.find('/');
    if (slash != std::string::npos && slash < display.rfind(':')) display.erase(0, slash + 1);
  }
  // The last colon, as an IPv6 host has colons of its own.
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string rest = display.substr(colon + 1);
  const std::string number = rest.substr(0, rest.find('.'));
  // With one to five digits and nothing else, std::stoi below cannot throw. "localhost:10.0" gives
  // number "10" and so port 6010.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
      number.size() > 5) {
    return false;
  }
  // The whole text is the socket's path, colon and number included.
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

}  // namespace

std::optional<std::string> DisplayProblem() {
  bool x11 = true;
  bool wayland = true;
  const std::string platforms = Environment("QT_QPA_PLATFORM");
  if (!platforms.empty()) {
    x11 = wayland = false;
    std::size_t start = 0;
    // "wayland;xcb" gives the entries 0 to 7 and 8 to 11; then start is 12, past the size of 11,
    // and the loop ends.
    while (start <= platforms.size()) {
      const std::size_t end = std::min(platforms.find(';', start), platforms.size());
      const std::string entry = platforms.substr(start, end - start);
      // What follows a colon is the platform's own options. One name of another platform anywhere
      // in the list ends the check without a probe, so "xcb;offscreen" reports no problem.
      const std::string name = entry.substr(0, entry.find(':'));
      if (name == "xcb") x11 = true;
      else if (name.rfind("wayland", 0) == 0) wayland = true;
      else if (!name.empty()) return std::nullopt;
      start = end + 1;
    }
  }
  // A platform that was ruled out leaves its name empty, so it is neither probed nor mentioned in
  // the message.
  const std::string display = x11 ? Environment("DISPLAY") : "";
  const std::string wayland_display = wayland ? Environment("WAYLAND_DISPLAY") : "";
  if (!display.empty() && XDisplayReachable(display)) return std::nullopt;
  // Tested by platform and not by name, because WAYLAND_SOCKET serves without WAYLAND_DISPLAY.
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

namespace {

bool IsExecutableFile(const fs::path& path) {
  std::error_code ec;
  // Folders can pass the X_OK test too, hence the test for a regular file.
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The moruvex2-cli that the shell finds on PATH, if any.
std::optional<fs::path> CliOnPath() {
  const std::string path = Environment("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    // An empty entry in PATH, also one at its end, means the current folder.
    const fs::path folder = end > start ? fs::path(path.substr(start, end - start)) : fs::path(".");
    if (IsExecutableFile(folder / "moruvex2-cli")) return folder / "moruvex2-cli";
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string ShellWord(const std::string& text) {
  if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-") ==
      std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes: the word is closed, an escaped quote added,
  // and the word reopened, so it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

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
    // Compares the files themselves, so a link on PATH to the candidate counts as the same.
    if (on_path && fs::equivalent(*on_path, candidate, ec)) return "moruvex2-cli";
    const fs::path here = fs::current_path(ec);
    // Worked out from the text of the paths alone; a candidate outside the current folder begins
    // with "..", and is then given by its full path.
    const fs::path relative = ec ? fs::path() : candidate.lexically_relative(here);
    const bool inside = !relative.empty() && *relative.begin() != "..";
    return ShellWord(inside ? relative.string() : candidate.string());
  }
  return "moruvex2-cli";
}

}  // namespace

[[noreturn]] void NoWindow(const std::string& reason) {
  const std::string text = "moruvex2: " + reason + ", so the window cannot be shown.\n" +
                           "To decode a telemetry file without a display, use moruvex2-cli, "
                           "for example:\n  " +
                           CliCommand() + " report FILE\n";
  std::fputs(text.c_str(), stderr);
  // _Exit need not flush streams, so this comes first.
  std::fflush(stderr);
  // Skips exit handlers and static destructors: the message handler in main.cpp calls this while
  // QApplication is still being constructed.
  std::_Exit(1);
}

}  // namespace mrv::app
