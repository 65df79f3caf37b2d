/*
 * Decodes one FILE and writes its report text to `out`, either as DecodeForCli left it or as the
 * bytes SjisFileBytes makes of it. Every check of the arguments comes before the decoding, and
 * nothing reaches `out` until the decoding has succeeded.
 */
#include <optional>
#include <ostream>
#include <string>

#include "cli.h"
#include "qt_output.h"

namespace mrv::cli {

int RunReport(const Args& args, std::ostream& out, std::ostream& err) {
  bool sjis = false;
  std::string path;
  for (const std::string& arg : args) {
    if (arg == "--sjis") {
      sjis = true;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return UsageError(err, "report: unknown option '" + arg + "'" + DidYouMean(arg, {"--sjis"}));
    } else if (path.empty()) {
      path = arg;
    } else {
      return UsageError(err, "report: only one FILE is decoded at a time");
    }
  }
  if (path.empty()) return UsageError(err, "report: FILE is missing");

  TelemetryStore store;
  DecodeResult result;
  if (!DecodeForCli(store, path, err, result)) return kExitFailed;
  PrintReadNotes(path, result, err);
  if (!sjis) {
    out << result.report;
    // After a read that failed midway the report of the frames read so far is still written; only
    // the status tells the shell.
    return ExitStatus(result);
  }
  // The bytes that saving the report writes.
  std::string reason;
  const std::optional<std::string> bytes = SjisFileBytes(result.report, reason);
  if (!bytes) {
    err << "moruvex2-cli: " << reason << "\n";
    return kExitFailed;
  }
  out << *bytes;
  return ExitStatus(result);
}

}  // namespace mrv::cli
