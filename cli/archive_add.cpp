// The passes that moruvex2-cli archive add reads from files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "archive/pass_time.h"
#include "archive/recording_time.h"
#include "archive_cli.h"
#include "audio/listen.h"
#include "decode/decode_run.h"
#include "recording.h"
#include "modules/module_loader.h"

namespace mrv::cli {

namespace {

// The recording's own time, from the module that reads it with libsndfile.
std::optional<archive::PassTime> TimeOfRecording(const std::string& path, std::ostream& err) {
  static const ModuleSymbol module = LoadModuleSymbol(archive::kRecordingTimeModule, archive::kRecordingTimeSymbol);
  if (!module.address) {
    err << "moruvex2-cli: the time in a recording cannot be read: " << module.error << "\n";
    return std::nullopt;
  }
  archive::PassTime time;
  if (!reinterpret_cast<archive::RecordingTimeEntry>(module.address)(path, time)) return std::nullopt;
  return time;
}

archive::PassTime TimeOfFile(const std::string& path, bool recording, const std::optional<std::int64_t>& given,
                             std::ostream& err) {
  if (given) return archive::PassTime{*given, "set with --time"};
  if (recording) {
    if (auto t = TimeOfRecording(path, err)) return *t;
  }
  if (auto t = archive::TimeFromFileName(std::filesystem::path(path).filename().string())) return *t;
  if (auto t = archive::ModificationTime(path)) return *t;
  return archive::PassTime{0, "unknown"};
}

}  // namespace

std::optional<archive::Pass> ReadPassFile(const std::string& path, const std::optional<std::int64_t>& time,
                                          std::ostream& err) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    err << "moruvex2-cli: " << path << ": " << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  char head[kRecordingHeadBytes];
  const ssize_t got = pread(fd, head, sizeof head, 0);
  const bool recording = got > 0 && audio::LooksLikeRecording(std::string_view(head, static_cast<std::size_t>(got)));

  archive::Pass pass;
  pass.sourceName = path;
  if (recording) {
    const audio::ListenResult heard = ListenForCli(path, fd, {}, err);
    close(fd);
    if (!heard.readable) {
      err << "moruvex2-cli: " << heard.error << "\n";
      return std::nullopt;
    }
    pass.kind = archive::SourceKind::Recording;
    const audio::ListenSummary& s = heard.summary;
    pass.listening = archive::ListenFigures{s.frames, s.undecided, s.toneStartHz, s.toneEndHz, s.wpm, s.snrDb};
    pass.frames = archive::FramesOfText(heard.text);
    if (pass.frames.empty()) {
      err << NoFramesMessage(path) << "\n";
      return std::nullopt;
    }
  } else {
    close(fd);
    bool opened = false;
    int readError = 0;
    pass.frames = archive::FramesOfFile(path, opened, readError);
    if (!opened || readError != 0) {
      err << "moruvex2-cli: " << path << ": " << std::strerror(readError ? readError : EINVAL)
          << (readError ? "; nothing of it was added" : "") << "\n";
      return std::nullopt;
    }
    if (pass.frames.empty()) {
      err << "moruvex2-cli: " << path << ": " << kRefusalText << "\n";
      return std::nullopt;
    }
  }
  pass.time = TimeOfFile(path, recording, time, err);
  pass.badGroupCount = archive::BadGroupCount(pass.frames);
  pass.frameCount = static_cast<int>(pass.frames.size());
  return pass;
}

}  // namespace mrv::cli
