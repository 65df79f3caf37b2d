// What the desktop program does before Qt starts, so that a missing display
// is told plainly: whether the display it would use (X11 or Wayland, as the
// environment and QT_QPA_PLATFORM name them) can be reached at all, and the
// message that names moruvex2-cli as the way to decode without one.
#pragma once

#include <optional>
#include <string>

namespace mrv::app {

// Why no window can be shown, or nothing when a display is at hand. A
// QT_QPA_PLATFORM that names a platform other than X11 or Wayland (offscreen,
// vnc, ...) is the user's choice and is not looked into.
std::optional<std::string> DisplayProblem();

// Says on standard error that the window cannot be shown for `reason`, with
// the moruvex2-cli command that decodes without a display, and ends the
// program with status 1.
[[noreturn]] void NoWindow(const std::string& reason);

// A path as the user would type it into a shell.
std::string ShellWord(const std::string& text);

}  // namespace mrv::app
