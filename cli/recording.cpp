/*
 * Turns a recording into text through the listening module and hands that text to the telemetry
 * decoder. While the module works, its progress callback redraws a bar on the error stream; the
 * bar is erased before warnings and the summary are printed. Reading errors travel in the result,
 * and DecodeRecordingForCli prints them.
 */
#include "recording.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "audio/module/listen_module.h"

namespace mrv::cli {

namespace {

constexpr int kBarWidth = 40;

// "listening [#########.........]  30 %", redrawn in place.
void DrawBar(std::ostream& err, int percent) {
  // 30 percent gives 30 * 40 / 100 = 12 marks and 28 dots. `percent` has to stay within 0 to 100:
  // outside it one of the two lengths turns negative, and the cast makes it a huge size.
  const int filled = percent * kBarWidth / 100;
  err << "\rlistening [" << std::string(static_cast<std::size_t>(filled), '#')
      << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] ";
  // The longest text in range, "100 %", takes 5 characters and the terminator.
  char number[8];
  std::snprintf(number, sizeof number, "%3d %%", percent);
  err << number << std::flush;
}

void EraseBar(std::ostream& err) {
  // The 18 is what surrounds the bar: 11 for "listening [", 2 for "] " and 5 for the number. A
  // change to DrawBar's layout has to change it too.
  err << '\r' << std::string(kBarWidth + 18, ' ') << '\r' << std::flush;
}

// audio::ListenFd from the listening module, loaded at the first recording:
// a command on a typed file loads none of its libraries.
audio::ListenResult ListenFd(int fd, const std::string& name, const audio::ListenProgress& progress,
                             std::string_view head) {
  static const ModuleSymbol module = LoadModuleSymbol(kListenModule, kListenFdSymbol);
  audio::ListenResult result;
  if (module.address) {
    reinterpret_cast<ListenFdEntry>(module.address)(fd, name, progress, head, result);
  } else {
    result.error = "recordings cannot be read: " + module.error;
  }
  return result;
}

}  // namespace

std::string ListenSummaryLine(const std::string& name, const audio::ListenSummary& s) {
  char text[256];
  // The name is joined on afterwards, so a long one is not cut by the buffer's size.
  std::snprintf(text, sizeof text,
                "%d frame%s, %d undecided character%s, tone %.0f Hz at the start and %.0f Hz at the end, "
                "%.1f WPM, SNR %.1f dB",
                s.frames, s.frames == 1 ? "" : "s", s.undecided, s.undecided == 1 ? "" : "s", s.toneStartHz,
                s.toneEndHz, s.wpm, s.snrDb);
  return name + ": " + text;
}

std::string NoFramesMessage(const std::string& name) { return "moruvex2-cli: no beacon frames found in " + name; }

audio::ListenResult ListenForCli(const std::string& name, int fd, std::string_view head, std::ostream& err) {
  audio::ListenProgress progress;
  // Off a terminal `progress` stays empty, which also skips the erasing below.
  if (isatty(STDERR_FILENO)) progress = [&err](int percent) {
    DrawBar(err, percent);
    return true;
  };

  const audio::ListenResult result = ListenFd(fd, name, progress, head);
  if (progress) EraseBar(err);
  if (!result.readable) return result;
  for (const std::string& warning : result.warnings) err << "moruvex2-cli: " << name << ": warning: " << warning << "\n";
  if (result.summary.frames > 0) err << ListenSummaryLine(name, result.summary) << "\n";
  return result;
}

}  // namespace mrv::cli

namespace mrv::cli {

bool DecodeRecordingForCli(TelemetryStore& store, const std::string& name, int fd, std::string_view head,
                           std::ostream& err, DecodeResult& result) {
  // An unreadable recording returns before the decoding, so `store` and `result` keep what they
  // held.
  const audio::ListenResult heard = ListenForCli(name, fd, head, err);
  if (!heard.readable) {
    err << "moruvex2-cli: " << heard.error << "\n";
    return false;
  }
  // No return here: the text is still decoded, so the store and `result` are set as for a file.
  if (heard.summary.frames == 0) err << NoFramesMessage(name) << "\n";
  NoProgress progress;
  result = DecodeTlmBytes(store, heard.text, progress);
  if (!result.accepted) {
    err << kRefusalText << "\n";
    return false;
  }
  return true;
}

}  // namespace mrv::cli
