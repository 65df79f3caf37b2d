/*
 * Holds what the commands share: the usage text, the wrong-argument exit, the guess at a mistyped
 * word, and the way from a FILE name to a decoded result. DecodeForCli looks at the start of the
 * input and sends it down one of two paths, recording or telemetry text, both of which fill the
 * caller's store and result. A caller first acts on its return value, then writes its output, and
 * last turns the result into a status with ExitStatus.
 */
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "input.h"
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
         "  moruvex2-cli archive add FILE... [--time T]\n"
         "                                           each FILE added to the archive as a pass\n"
         "  moruvex2-cli archive list [--from T] [--to T]\n"
         "                                           the passes in the archive, oldest first\n"
         "  moruvex2-cli archive trend ITEM [--from T] [--to T] [--per-pass] [--csv | -o TREND.png]\n"
         "                                           item ITEM over the passes of the archive\n"
         "  moruvex2-cli archive export [--from T] [--to T]\n"
         "                                           the CSV of every frame, with its pass and time\n"
         "  moruvex2-cli archive remove PASS         a pass taken out of the archive\n"
         "  moruvex2-cli archive check               the archive's integrity check\n"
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
         "archive trend also takes the item's CSV column name (battery_voltage_V).\n"
         "\n"
         "Options:\n"
         "  --sjis             report: write the bytes that saving the report in moruvex2\n"
         "                     writes (the text, one CR LF, Shift_JIS)\n"
         "  -o, --output=OUT   plot: the BMP picture to write; archive trend: the PNG\n"
         "                     picture; listen: the telemetry text\n"
         "                     to write (standard output without it); - is standard\n"
         "                     output; never the input file\n"
         "  --size=WxH         plot: the picture size in pixels, each side 1 to 8192\n"
         "                     (default 659x488, the line graph window)\n"
         "  --archive=PATH     archive: the archive to use (default\n"
         "                     $XDG_DATA_HOME/moruvex2/archive.sqlite)\n"
         "  --time=T           archive add: the time of the passes, in place of the\n"
         "                     recording's own, the file name's or the file's\n"
         "  --from=T, --to=T   archive: only the passes from or up to T (UTC unless T\n"
         "                     has a zone: 2023-01-15, 2023-01-15T09:30:12Z)\n"
         "  --per-pass         archive trend: one line a pass (frames, least, mean, most)\n"
         "  --csv              archive trend: CSV in place of the table\n"
         "  -h, --help         this text\n"
         "  --version          the version\n"
         "\n"
         "Texts go to standard output as UTF-8 with CR LF line ends; messages and notes\n"
         "about the input go to standard error.\n"
         "Exit status: 0 done, 1 a file could not be read, decoded or written (or listen\n"
         "heard no frame), 2 wrong arguments.\n"
         "See moruvex2-cli(1).\n";
}

// Returns kExitUsage so that a command can leave with `return UsageError(...)`. The message comes
// before the usage text, which goes to `err` here and not to standard output as with --help.
int UsageError(std::ostream& err, const std::string& text) {
  err << "moruvex2-cli: " << text << "\n";
  PrintUsage(err);
  return kExitUsage;
}

namespace {

// The optimal string alignment distance: insertions, deletions, substitutions
// and swaps of two neighbouring letters, each counting one.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of `a` and the first j of `b`. The extra
  // row and column stand for the empty beginnings, so two empty strings give 0 without a special
  // case.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Against an empty beginning every letter has to be deleted here, or inserted in the row below.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // The three candidates are a deletion, an insertion, and a substitution, which costs nothing
      // where the letters agree. All three cells are already final because rows and columns are
      // filled in rising order.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two letters crossed over count as one slip instead of two substitutions: for "reprot" and
      // "report", at i = 5 and j = 5, the pairs "ro" and "or" cross, so the cell becomes d[3][3] +
      // 1 = 1. The tests for i and j above 1 keep the indexes from running below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

// Gives the tail of an error message, ready to be appended, or an empty string when no word is
// near enough or two are equally near. It keeps the nearest word seen so far, and `best` has a
// meaning only once `nearest` is set.
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& words) {
  const std::string* nearest = nullptr;
  std::size_t best = 0;
  bool tie = false;
  for (const std::string& word : words) {
    const std::size_t distance = EditDistance(typed, word);
    // One slip in a short word, two in one of six letters or more: further
    // than that, or as far as half the word, is another word, not a slip.
    const std::size_t allowed = word.size() >= 6 ? 2 : 1;
    // An exact match is passed over, as there is nothing to suggest. "cvs" for "csv" has distance
    // 1, within the 1 allowed, and 2 * 1 is below 3, so it stays a candidate; a word of two
    // letters drops out even at distance 1, since 2 * 1 reaches its size.
    if (distance == 0 || distance > allowed || 2 * distance >= word.size()) continue;
    // A strictly nearer word also clears a tie among farther ones, so the order of `words` does
    // not change the answer.
    if (!nearest || distance < best) {
      nearest = &word;
      best = distance;
      tie = false;
    } else if (distance == best) {
      tie = true;
    }
  }
  // With two equally near words a guess would be arbitrary, so none is made.
  if (!nearest || tie) return "";
  return "; did you mean '" + *nearest + "'?";
}

// False means that there is nothing to write and the reason is already on `err`. True may still go
// with a failed read, which the result carries on to ExitStatus.
bool DecodeForCli(TelemetryStore& store, const std::string& path, std::ostream& err,
                  DecodeResult& result) {
  InputFile input = InputFile::Open(path);
  if (!input.ok()) {
    input.Report(err);
    return false;
  }
  // Peek() keeps the bytes it reads, so the telemetry path below still sees the input from its
  // first byte, even on a pipe.
  if (audio::LooksLikeRecording(input.Peek(kRecordingHeadBytes))) {
    // The descriptor already stands behind these bytes and a pipe cannot give them again, so they
    // are handed over together with it.
    const std::string head(input.Peeked());
    const int fd = input.TakeFd();
    const bool decoded = DecodeRecordingForCli(store, input.DisplayName(), fd, head, err, result);
    // After TakeFd() the InputFile no longer closes the descriptor, so it is closed here; standard
    // input is left open.
    if (fd != STDIN_FILENO) close(fd);
    return decoded;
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

// Looks only at readError, so it does not replace the check of DecodeForCli's return value.
int ExitStatus(const DecodeResult& result) { return result.readError != 0 ? kExitFailed : kExitOk; }

}  // namespace mrv::cli
