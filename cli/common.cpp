#include <ostream>

#include "cli.h"
#include "input.h"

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
         "FILE may be - for standard input; a FIFO or a device is read as a stream.\n"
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
  InputFile input = InputFile::Open(path);
  if (!input.ok()) {
    input.Report(err);
    return false;
  }
  NoProgress progress;
  result = DecodeTlmSource(store, input, progress);
  if (!result.accepted) {
    // A read that failed before the first line was whole is that error, not
    // data that are not telemetry.
    if (input.Error() != 0) {
      input.Report(err);
    } else {
      err << kRefusalText << "\n";
    }
    return false;
  }
  // The frames read before a failed read are decoded; the failure is told
  // and ends the command with kExitFailed (see ExitStatus).
  if (input.Error() != 0) input.Report(err);
  return true;
}

int ExitStatus(const DecodeResult& result) { return result.readError != 0 ? kExitFailed : kExitOk; }

}  // namespace mrv::cli
