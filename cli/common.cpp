#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "cli.h"
#include "recording.h"

namespace mrv::cli {

// The text of --help; the man page moruvex2-cli(1) says the same, and a test
// holds the two to the same commands and options.
void PrintUsage(std::ostream& out) {
  out << "Usage:\n"
         "  moruvex2-cli report [--sjis] FILE        the report text, as the results window shows it\n"
         "  moruvex2-cli bars FILE ITEM|all          the bar graph text of item ITEM, or of all items\n"
         "  moruvex2-cli csv FILE...                 one CSV row per decoded frame of every FILE\n"
         "  moruvex2-cli plot FILE ITEM -o OUT.bmp [--size WxH]\n"
         "                                           the line graph of item ITEM as a BMP picture\n"
         "  moruvex2-cli listen REC [-o FRAMES.txt]  the frames heard in a recording, as telemetry text\n"
         "  moruvex2-cli --help | --version\n"
         "\n"
         "FILE is a telemetry text file (one frame a line: HI HI and 23 two-digit hexadecimal\n"
         "numbers, at most 50 lines) or a recording of the beacon (WAV, FLAC, Ogg Vorbis),\n"
         "told apart by their content; REC is a recording; - is standard input.\n"
         "\n"
         "ITEM is the number of a quantity:\n"
         "   0  spin period                        7  analog transmitter power\n"
         "   1  sun angle                          8  structure temperature 1\n"
         "   2  solar-cell current                 9  structure temperature 2\n"
         "   3  battery charge/discharge current  10  structure temperature 3\n"
         "   4  battery voltage                   11  structure temperature 4\n"
         "   5  battery middle-terminal voltage   12  battery cell temperature\n"
         "   6  bus voltage\n"
         "\n"
         "Options:\n"
         "  --sjis             report: write the bytes that saving the report in moruvex2\n"
         "                     writes (the text, one CR LF, Shift_JIS)\n"
         "  -o, --output=OUT   plot: the BMP picture to write; listen: the telemetry text\n"
         "                     to write (standard output without it)\n"
         "  --size=WxH         plot: the picture size in pixels, each side 1 to 8192\n"
         "                     (default 659x488, the line graph window)\n"
         "  -h, --help         this text\n"
         "  --version          the version\n"
         "\n"
         "Texts go to standard output as UTF-8 with CR LF line ends; messages and notes\n"
         "about the input go to standard error.\n"
         "Exit status: 0 done, 1 a file could not be read, decoded or written (or listen\n"
         "heard no frame), 2 wrong arguments.\n"
         "See moruvex2-cli(1).\n";
}

int UsageError(std::ostream& err, const std::string& text) {
  err << "moruvex2-cli: " << text << "\n";
  PrintUsage(err);
  return kExitUsage;
}

bool DecodeForCli(TelemetryStore& store, const std::string& path, std::ostream& err,
                  DecodeResult& result) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    err << "moruvex2-cli: " << path << ": " << std::strerror(EISDIR) << "\n";
    return false;
  }
  {
    errno = 0;
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      const int reason = errno != 0 ? errno : ENOENT;
      err << "moruvex2-cli: " << path << ": " << std::strerror(reason) << "\n";
      return false;
    }
    char head[kRecordingHeadBytes];
    probe.read(head, sizeof head);
    if (audio::LooksLikeRecording(std::string_view(head, static_cast<std::size_t>(probe.gcount())))) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      const bool decoded = fd >= 0 && DecodeRecordingForCli(store, path, fd, {}, err, result);
      if (fd >= 0) close(fd);
      return decoded;
    }
  }
  NoProgress progress;
  result = DecodeTlmFile(store, path, progress);
  if (!result.accepted) {
    err << kRefusalText << "\n";
    return false;
  }
  return true;
}

}  // namespace mrv::cli
