// The passes that moruvex2-cli archive add reads from files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "archive/pass_source.h"
#include "archive_cli.h"
#include "audio/listen.h"
#include "decode/decode_run.h"
#include "recording.h"

namespace mrv::cli {

namespace {

// A time given with --time skips the lookup altogether. A problem met in the lookup is only
// printed: the time that came back is still used, so it does not keep the file out of the archive.
archive::PassTime TimeOfFile(const std::string& path, bool recording, const std::optional<std::int64_t>& given,
                             std::ostream& err) {
  if (given) return archive::PassTime{*given, "set with --time"};
  std::string problem;
  const archive::PassTime time = archive::TimeOfFile(path, recording, problem);
  if (!problem.empty()) err << "moruvex2-cli: " << problem << "\n";
  return time;
}

}  // namespace

std::optional<archive::Pass> ReadPassFile(const std::string& path, const std::optional<std::int64_t>& time,
                                          std::ostream& err) {
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang here.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    err << "moruvex2-cli: " << path << ": " << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  char head[kRecordingHeadBytes];
  // pread leaves the file offset alone, so the listening below gets the descriptor still at its
  // start. An empty file or a failed read gives 0 or -1 and is taken as typed text.
  const ssize_t got = pread(fd, head, sizeof head, 0);
  const bool recording = got > 0 && audio::LooksLikeRecording(std::string_view(head, static_cast<std::size_t>(got)));

  archive::Pass pass;
  if (recording) {
    const audio::ListenResult heard = ListenForCli(path, fd, {}, err);
    close(fd);
    if (!heard.readable) {
      err << "moruvex2-cli: " << heard.error << "\n";
      return std::nullopt;
    }
    pass = archive::PassOfHeard(path, heard);
    if (pass.frames.empty()) {
      err << NoFramesMessage(path) << "\n";
      return std::nullopt;
    }
  } else {
    // The typed reader takes the path, not this descriptor.
    close(fd);
    bool opened = false;
    int readError = 0;
    pass = archive::PassOfTypedFile(path, opened, readError);
    if (!opened || readError != 0) {
      // With no error number to show, EINVAL supplies the reason.
      err << "moruvex2-cli: " << path << ": " << std::strerror(readError ? readError : EINVAL)
          << (readError ? "; nothing of it was added" : "") << "\n";
      return std::nullopt;
    }
    if (pass.frames.empty()) {
      err << "moruvex2-cli: " << path << ": " << kRefusalText << "\n";
      return std::nullopt;
    }
  }
  // Left until frames are certain, so a refused file brings no message about its time.
  pass.time = TimeOfFile(path, recording, time, err);
  return pass;
}

}  // namespace mrv::cli
