// moruvex2-cli listen REC [-o FRAMES.txt]: the frames heard in a recording of
// the beacon, as a telemetry text file (one frame a line, CR LF).
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "cli.h"
#include "input.h"
#include "output.h"
#include "recording.h"

namespace mrv::cli {

int RunListen(const Args& args, std::ostream& out, std::ostream& err) {
  std::string recording;
  std::optional<std::string> output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-o" || arg == "--output") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(err, "listen: -o needs the name of the text file");
      output = args[++i];
    } else if (arg.rfind("--output=", 0) == 0) {
      // 9 is the length of "--output=", so nothing follows the sign; "--output=a.txt" gives
      // "a.txt" below.
      if (arg.size() == 9) return UsageError(err, "listen: -o needs the name of the text file");
      output = arg.substr(9);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is let through and becomes REC.
      return UsageError(err, "listen: unknown option '" + arg + "'" + DidYouMean(OptionName(arg), {"--output"}));
    } else if (recording.empty()) {
      recording = arg;
    } else if (!output) {
      // A second name without -o before it, as in "listen a.wav b.txt", is probably the output, so
      // the message explains -o. Once -o has been read, it can only be a second recording.
      return UsageError(err, "listen: -o is missing before '" + arg +
                                 "': only one REC is listened to at a time, and the frames are written to "
                                 "the file named after -o (listen REC -o FRAMES.txt)");
    } else {
      return UsageError(err, "listen: only one REC is listened to at a time");
    }
  }
  if (recording.empty()) return UsageError(err, "listen: REC is missing");
  // Done before the recording is opened, so an output that cannot be used is reported without
  // listening first.
  std::optional<OutputFile> frames = output ? OutputFile::Prepare(*output, recording, OutputFile::Content::Text, err) : std::nullopt;
  if (output && !frames) return kExitFailed;

  InputFile input = InputFile::Open(recording);
  if (!input.ok()) {
    input.Report(err);
    return kExitFailed;
  }
  const std::string name = input.DisplayName();
  const int fd = input.TakeFd();
  const audio::ListenResult heard = ListenForCli(name, fd, {}, err);
  // TakeFd leaves the closing to this function; standard input was not opened by the command and
  // stays open.
  if (fd != STDIN_FILENO) close(fd);
  if (!heard.readable) {
    err << "moruvex2-cli: " << heard.error << "\n";
    return kExitFailed;
  }
  // A readable recording without frames is a failure too, and returning here leaves the output
  // unwritten.
  if (heard.summary.frames == 0) {
    err << NoFramesMessage(name) << "\n";
    return kExitFailed;
  }
  if (!frames) {
    out << heard.text;
    return kExitOk;
  }
  return frames->Write(heard.text, out, err) ? kExitOk : kExitFailed;
}

}  // namespace mrv::cli
