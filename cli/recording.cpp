#include "recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

namespace mrv::cli {

namespace {

constexpr int kBarWidth = 40;

// "listening [#########.........]  30 %", redrawn in place.
void DrawBar(std::ostream& err, int percent) {
  const int filled = percent * kBarWidth / 100;
  err << "\rlistening [" << std::string(static_cast<std::size_t>(filled), '#')
      << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] ";
  char number[8];
  std::snprintf(number, sizeof number, "%3d %%", percent);
  err << number << std::flush;
}

void EraseBar(std::ostream& err) {
  err << '\r' << std::string(kBarWidth + 18, ' ') << '\r' << std::flush;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// A temporary file (its name already removed) holding `head` and the rest
// of `fd`; -1 with `error` set when that fails.
int SpoolWithHead(int fd, std::string_view head, std::string& error) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/moruvex2-cli-XXXXXX";
  const int tmp = mkstemp(name.data());
  if (tmp < 0) {
    error = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return -1;
  }
  unlink(name.c_str());
  bool ok = WriteAll(tmp, head.data(), head.size());
  std::vector<char> buffer(1 << 16);
  while (ok) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      close(tmp);
      return -1;
    }
    ok = WriteAll(tmp, buffer.data(), static_cast<std::size_t>(got));
  }
  if (!ok) {
    error = std::string("cannot write a temporary file: ") + std::strerror(errno);
    close(tmp);
    return -1;
  }
  lseek(tmp, 0, SEEK_SET);
  return tmp;
}

}  // namespace

std::string ListenSummaryLine(const std::string& name, const audio::ListenSummary& s) {
  char text[256];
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
  if (isatty(STDERR_FILENO)) progress = [&err](int percent) { DrawBar(err, percent); };

  audio::ListenResult result;
  if (lseek(fd, 0, SEEK_SET) == 0) {
    result = audio::ListenFd(fd, name, progress);
  } else {
    std::string error;
    const int spooled = SpoolWithHead(fd, head, error);
    if (spooled < 0) {
      result.error = name + ": " + error;
      return result;
    }
    result = audio::ListenFd(spooled, name, progress);
    close(spooled);
  }
  if (progress) EraseBar(err);
  if (result.readable && result.summary.frames > 0) err << ListenSummaryLine(name, result.summary) << "\n";
  return result;
}

}  // namespace mrv::cli

namespace mrv::cli {

bool DecodeRecordingForCli(TelemetryStore& store, const std::string& name, int fd, std::string_view head,
                           std::ostream& err, DecodeResult& result) {
  const audio::ListenResult heard = ListenForCli(name, fd, head, err);
  if (!heard.readable) {
    err << "moruvex2-cli: " << heard.error << "\n";
    return false;
  }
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
