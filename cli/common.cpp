#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "cli.h"

namespace mrv::cli {

void PrintUsage(std::ostream& out) {
  out << "Usage:\n"
         "  moruvex2-cli report [--sjis] FILE        the report text, as the results window shows it\n"
         "  moruvex2-cli bars FILE ITEM|all          the bar graph text of GraphItem ITEM (0-12), or of all items\n"
         "  moruvex2-cli csv FILE...                 one CSV row per decoded frame of every FILE\n"
         "  moruvex2-cli plot FILE ITEM -o OUT.bmp [--size WxH]\n"
         "                                           the line graph of ITEM as a BMP picture\n"
         "  moruvex2-cli --help | --version\n"
         "\n"
         "Texts are written as UTF-8 with CR LF line ends; --sjis writes the bytes that\n"
         "saving the report in moruvex2 writes (the text, one CR LF, Shift_JIS).\n"
         "Exit status: 0 done, 1 a file could not be read, decoded or written, 2 wrong arguments.\n";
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
