/*
 * Decodes the named telemetry files in turn and prints their frames as one CSV table under a
 * single header, passing over files that fail and keeping the failure for the exit status.
 */
#include <ostream>
#include <string>
#include <utility>

#include "cli.h"
#include "csv_rows.h"

namespace mrv::cli {

int RunCsv(const Args& args, std::ostream& out, std::ostream& err) {
  Args files;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '-' && arg != "-") return UsageError(err, "csv: unknown option '" + arg + "'");
    files.push_back(arg);
  }
  if (files.empty()) return UsageError(err, "csv: FILE is missing");

  int status = kExitOk;
  bool headerWritten = false;  // only above rows: no file decoded, no output at all
  for (const std::string& path : files) {
    TelemetryStore store;
    DecodeResult result;
    if (!DecodeForCli(store, path, err, result)) {
      status = kExitFailed;
      continue;
    }
    // Frames read before a read error are still printed below; the exit status records the
    // failure.
    if (ExitStatus(result) != kExitOk) status = kExitFailed;
    if (!std::exchange(headerWritten, true)) out << CsvHeader();
    PrintReadNotes(path, result, err);
    std::string rows;
    AppendCsvRows(rows, path, store, result);
    out << rows;
  }
  return status;
}

}  // namespace mrv::cli
