// moruvex2-cli listen REC [-o FRAMES.txt]: the frames heard in a recording of
// the beacon, as a telemetry text file (one frame a line, CR LF).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>

#include "cli.h"
#include "recording.h"
#include "render/save_file.h"

namespace mrv::cli {

namespace {

// The recording opened for reading (standard input for "-"), or -1 with
// the message naming it and the reason on `err`.
int OpenRecording(const std::string& name, std::ostream& err) {
  if (name == "-") return STDIN_FILENO;
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  int reason = errno;
  struct stat info {};
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) reason = EISDIR;
  else if (fd >= 0) return fd;
  if (fd >= 0) close(fd);
  err << "moruvex2-cli: " << name << ": " << std::strerror(reason) << "\n";
  return -1;
}

}  // namespace

int RunListen(const Args& args, std::ostream& out, std::ostream& err) {
  std::string recording;
  std::optional<std::string> output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-o" || arg == "--output") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(err, "listen: -o needs the name of the text file");
      output = args[++i];
    } else if (arg.rfind("--output=", 0) == 0) {
      if (arg.size() == 9) return UsageError(err, "listen: -o needs the name of the text file");
      output = arg.substr(9);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "listen: unknown option '" + arg + "'");
    } else if (recording.empty()) {
      recording = arg;
    } else {
      return UsageError(err, "listen: only one REC is listened to at a time");
    }
  }
  if (recording.empty()) return UsageError(err, "listen: REC is missing");

  const int fd = OpenRecording(recording, err);
  if (fd < 0) return kExitFailed;
  const audio::ListenResult heard = ListenForCli(recording, fd, {}, err);
  if (fd != STDIN_FILENO) close(fd);
  if (!heard.readable) {
    err << "moruvex2-cli: " << heard.error << "\n";
    return kExitFailed;
  }
  if (heard.summary.frames == 0) {
    err << NoFramesMessage(recording) << "\n";
    return kExitFailed;
  }
  if (!output) {
    out << heard.text;
    return kExitOk;
  }
  QString reason;
  if (!render::SaveFileAtomically(QFile::decodeName(QByteArray::fromStdString(*output)),
                                  QByteArray::fromStdString(heard.text), &reason)) {
    err << "moruvex2-cli: " << *output << ": " << reason.toStdString() << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace mrv::cli
