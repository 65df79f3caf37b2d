// moruvex2-cli: the decoding of moruvex2 without a display.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "decode/decode_run.h"
#include "decode/telemetry_store.h"

namespace mrv::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;

// Each command gets the arguments after its name.
int RunReport(const Args& args, std::ostream& out, std::ostream& err);
int RunCsv(const Args& args, std::ostream& out, std::ostream& err);
int RunBars(const Args& args, std::ostream& out, std::ostream& err);
int RunPlot(const Args& args, std::ostream& out, std::ostream& err);
int RunListen(const Args& args, std::ostream& out, std::ostream& err);
int RunArchive(const Args& args, std::ostream& out, std::ostream& err);

void PrintUsage(std::ostream& out);
// "moruvex2-cli: " + text + newline on err, then the usage; returns kExitUsage.
int UsageError(std::ostream& err, const std::string& text);

// "; did you mean 'WORD'?" when `typed` is a slip of the keyboard away (a
// letter wrong, missing, extra, or two swapped; two slips in longer words)
// from exactly one word of `words`, else "".
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& words);
// The option's name without what follows a "=": "--size" of "--sise=10x10".
inline std::string OptionName(const std::string& arg) { return arg.substr(0, arg.find('=')); }

// Decodes `path` ("-": standard input; input.h opens it once) into `store`.
// A file that cannot be opened, or whose first read fails, gets a message
// naming it and the reason, a refused file the decoder's message; both return
// false. A read that fails after frames were read gets the same message, and
// true: the command prints those frames and returns ExitStatus(result). The
// messages go to `err`.
bool DecodeForCli(TelemetryStore& store, const std::string& path, std::ostream& err,
                  DecodeResult& result);
// kExitFailed after a read that failed midway, else kExitOk.
int ExitStatus(const DecodeResult& result);

// One line on `err` naming the frames that hold groups that are not two
// hexadecimal digits, one naming the lines that were not decoded and why;
// nothing when the file was read whole and clean. `path` as given ("-":
// standard input).
void PrintReadNotes(const std::string& path, const DecodeResult& result, std::ostream& err);

}  // namespace mrv::cli
