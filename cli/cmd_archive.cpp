// moruvex2-cli archive add|list|trend|export|remove|check: the archive of
// passes (archive/archive.h) on the command line.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "archive/pass_time.h"
#include "archive/trend.h"
#include "archive_cli.h"
#include "cli.h"
#include "csv_rows.h"
#include "decode/graph_items.h"
#include "graph_item_arg.h"
#include "output.h"
#include "plot_module.h"
#include "modules/module_loader.h"

namespace mrv::cli {

namespace {

using archive::Archive;
using archive::ArchiveError;

// Serves only the suggestion for a mistyped command. The dispatch goes by kSubs in RunArchive, so
// a new subcommand has to be entered in both.
const std::vector<std::string> kArchiveCommands = {"add", "list", "trend", "export", "remove", "check"};

// The trend picture's size.
constexpr int kTrendWidth = 800, kTrendHeight = 400;

// The options every subcommand may take, and those of each.
struct Options {
  // The default holds until --archive replaces it; when that option comes more than once, the last
  // one counts.
  std::string archivePath = archive::DefaultArchivePath();
  std::optional<std::int64_t> time, from, to;
  bool perPass = false, csv = false;
  std::string output;
  Args positional;
};

// Parses `args`; `allowed` lists the options the subcommand takes besides
// --archive. Returns the exit status of a usage error, or none.
std::optional<int> ParseOptions(const std::string& command, const Args& args,
                                const std::vector<std::string>& allowed, Options& options, std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::string name = OptionName(arg);
    // An empty argument and a lone "-" are too short to name an option and count as positional.
    if (arg.size() < 2 || arg[0] != '-') {
      options.positional.push_back(arg);
      continue;
    }
    std::vector<std::string> known = allowed;
    known.push_back("--archive");
    // Only the name before "=" is looked up, so "--time=2023-01-15" is found as "--time". An
    // option that belongs to another subcommand is unknown here: "--per-pass" is refused for list.
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      return UsageError(err, "unknown option '" + arg + "' for archive " + command + DidYouMean(name, known));
    }
    const bool takesValue = name != "--per-pass" && name != "--csv";
    std::string value;
    if (takesValue) {
      // "--from=2023-01-15" and "--from 2023-01-15" give the same value. The second form moves i
      // on, so that the loop does not take the value for a positional argument.
      if (arg.find('=') != std::string::npos) {
        value = arg.substr(arg.find('=') + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return UsageError(err, name + " needs a value");
      }
    }
    if (name == "--archive") {
      if (value.empty()) return UsageError(err, "--archive needs the path of the archive");
      options.archivePath = value;
    } else if (name == "--time" || name == "--from" || name == "--to") {
      const std::optional<std::int64_t> t = archive::ParseTime(value, name == "--to");
      if (!t) {
        return UsageError(err, name + " needs a time such as 2023-01-15 or 2023-01-15T09:30:12Z (UTC unless a zone "
                                      "is given), not '" + value + "'");
      }
      (name == "--time" ? options.time : name == "--from" ? options.from : options.to) = t;
    } else if (name == "--per-pass") {
      options.perPass = true;
    } else if (name == "--csv") {
      options.csv = true;
    } else if (name == "-o" || name == "--output") {
      if (value.empty()) return UsageError(err, "-o needs the name of the PNG file");
      options.output = value;
    }
  }
  return std::nullopt;
}

// ITEM by its number (0-12), its CSV column name or its caption.
std::optional<int> ParseItem(const std::string& text) {
  // A number is tried first, so a text that ParseGraphItem accepts is not compared with any name.
  if (const std::optional<int> number = ParseGraphItem(text)) return number;
  auto lower = [](std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of UTF-8 text can be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const GraphItemDef& def : GraphItems()) {
    // The column name matches in any mix of ASCII upper and lower case; the caption has to match
    // byte for byte.
    if (lower(text) == lower(def.csvColumn) || text == def.caption) return def.item;
  }
  return std::nullopt;
}

// Gives DidYouMean the words to compare a mistyped ITEM with; captions are not among them.
std::vector<std::string> ItemNames() {
  std::vector<std::string> names;
  for (const GraphItemDef& def : GraphItems()) names.push_back(def.csvColumn);
  return names;
}

archive::TimeRange RangeOf(const Options& o) { return archive::TimeRange{o.from, o.to}; }

// Fixed(12.34, 1) gives "12.3". snprintf gets the buffer's size and cannot write past it.
std::string Fixed(double v, int decimals) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// "[#####.....] 3/10 files", redrawn in place on a terminal.
class FileProgress {
 public:
  // The bar appears only for two files or more and only when standard error is a terminal, so
  // redirected messages stay free of carriage returns. It also means that Show does not divide by
  // a total of 0.
  FileProgress(std::size_t total, std::ostream& err) : total_(total), err_(err), shown_(total > 1 && isatty(STDERR_FILENO)) {}
  void Show(std::size_t done) {
    if (!shown_) return;
    constexpr std::size_t kWidth = 30;
    // Integer division: 3 of 10 files fill 3 * 30 / 10 = 9 places. done must not exceed total_, or
    // kWidth - filled would wrap round to a huge length. Add passes the number of files already
    // dealt with, which is below the total.
    const std::size_t filled = done * kWidth / total_;
    err_ << "\radding [" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << done << "/"
         << total_ << " files" << std::flush;
  }
  void Erase() {
    // The blanks have to cover the longest line drawn. The fixed parts and the bar take 46
    // columns, so "3/10" makes 50 and 14 columns are left for the two counts.
    if (shown_) err_ << '\r' << std::string(60, ' ') << '\r' << std::flush;
  }

 private:
  std::size_t total_;
  std::ostream& err_;
  bool shown_;
};

// Files are added one by one, and one that fails does not undo or stop the others; the failure is
// kept in status and returned at the end. An error from Archive::Open is not caught here but in
// RunArchive.
int Add(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.empty()) return UsageError(err, "archive add needs FILE...");
  Archive store = Archive::Open(o.archivePath, true);
  int status = kExitOk;
  FileProgress progress(o.positional.size(), err);
  for (std::size_t i = 0; i < o.positional.size(); ++i) {
    progress.Show(i);
    const std::string& path = o.positional[i];
    std::optional<archive::Pass> pass = ReadPassFile(path, o.time, err);
    if (!pass) {
      status = kExitFailed;
      continue;
    }
    try {
      // The try covers a single file, so an error that concerns only this pass lets the loop go on
      // to the next.
      const archive::AddOutcome outcome = store.Add(*pass);
      progress.Erase();
      if (outcome.added) {
        out << "added pass " << outcome.id << ": " << archive::FormatUtc(pass->time.utcSeconds) << " ("
            << pass->time.origin << "), " << pass->frameCount << " frames, " << pass->badGroupCount
            << " groups not read: " << path << "\n";
      } else {
        // A pass that is already stored is no failure: status stays as it was, and the same files
        // can be given again.
        out << "already in the archive as pass " << outcome.id << ": " << path << "\n";
      }
    } catch (const ArchiveError& e) {
      progress.Erase();
      err << "moruvex2-cli: " << e.what() << "\n";
      // The next file would meet the same full disk or the same lock.
      if (e.kind() == ArchiveError::Kind::Full || e.kind() == ArchiveError::Kind::Busy) return kExitFailed;
      status = kExitFailed;
    }
  }
  progress.Erase();
  return status;
}

int List(const Options& o, std::ostream& out, std::ostream& err) {
  if (!o.positional.empty()) return UsageError(err, "archive list takes no FILE, only --from and --to");
  Archive store = Archive::Open(o.archivePath, false);
  out << " pass  time (UTC)             frames  not read  kind       source  (time from)\n";
  for (const archive::Pass& p : store.List(RangeOf(o))) {
    // Only columns of limited width go through the fixed buffer. The source name and the origin of
    // the time may be of any length and are streamed after it.
    char line[96];
    std::snprintf(line, sizeof line, "%5lld  %s  %6d  %8d  %-9s  ", static_cast<long long>(p.id),
                  archive::FormatUtc(p.time.utcSeconds).c_str(), p.frameCount, p.badGroupCount,
                  p.kind == archive::SourceKind::Recording ? "recording" : "typed");
    out << line << p.sourceName << "  (" << p.time.origin << ")\n";
  }
  return kExitOk;
}

int Trend(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.size() != 1) return UsageError(err, "archive trend needs ITEM (0-12 or a CSV column name)");
  const std::optional<int> item = ParseItem(o.positional[0]);
  if (!item) {
    return UsageError(err, "ITEM must be an item number 0 to 12 or a CSV column name (see --help), not '" +
                               o.positional[0] + "'" + DidYouMean(o.positional[0], ItemNames()));
  }
  // The last usage check; those above it also come before any file or archive is touched.
  if (o.csv && !o.output.empty()) return UsageError(err, "archive trend takes --csv or -o, not both");
  // Prepared before the archive is opened and read, so an output that cannot be used ends the
  // command early. No output name leaves picture empty, which is an error only when a name was
  // given.
  std::optional<OutputFile> picture =
      o.output.empty() ? std::nullopt : OutputFile::Prepare(o.output, o.archivePath, OutputFile::Content::Binary, err);
  if (!o.output.empty() && !picture) return kExitFailed;
  Archive store = Archive::Open(o.archivePath, false);
  const std::vector<archive::TrendPoint> points = archive::Trend(store, *item, RangeOf(o));
  const GraphItemDef& def = GraphItem(*item);

  if (picture) {
    // Loaded only when a picture is wanted, so the text output works even where the drawing module
    // is absent. Being static, the module is looked up once in a run.
    static const ModuleSymbol module = LoadModuleSymbol(kPlotModule, kTrendSymbol);
    if (!module.address) {
      err << "moruvex2-cli: pictures cannot be drawn: " << module.error << "\n";
      return kExitFailed;
    }
    archive::TrendView view{*item, kTrendWidth, kTrendHeight, o.from.value_or(0), o.to.value_or(0)};
    // The view gets a range only when both ends were given. With --from alone both ends become 0,
    // as with no range at all; the points themselves were already selected with the one end that
    // was given.
    if (!o.from || !o.to) view.from = view.to = 0;
    std::string png, reason;
    // The symbol's address carries no type, so the compiler cannot check this call: TrendEntry and
    // the module's function have to be changed together. The picture is drawn from the spread of
    // each pass, with or without --per-pass.
    if (!reinterpret_cast<TrendEntry>(module.address)(view, archive::SpreadByPass(points), png, reason)) {
      err << "moruvex2-cli: " << o.output << ": " << reason << "\n";
      return kExitFailed;
    }
    return picture->Write(png, out, err) ? kExitOk : kExitFailed;
  }

  // With --csv the fields are joined by commas and lines end in CR LF; otherwise two blanks and a
  // plain LF are used. Both forms share the loops below.
  const char* separator = o.csv ? "," : "  ";
  const std::string end = o.csv ? "\r\n" : "\n";
  if (o.perPass) {
    out << "pass" << separator << "time_utc" << separator << "frames" << separator << "min" << separator << "mean"
        << separator << "max" << end;
    for (const archive::PassSpread& s : archive::SpreadByPass(points)) {
      out << s.passId << separator << archive::FormatUtc(s.passTime) << separator << s.frames << separator
          << Fixed(s.min, 1) << separator << Fixed(s.mean, 2) << separator << Fixed(s.max, 1) << end;
    }
  } else {
    out << "pass" << separator << "time_utc" << separator << "frame" << separator << def.csvColumn << end;
    for (const archive::TrendPoint& p : points) {
      out << p.passId << separator << archive::FormatUtc(p.passTime) << separator << p.frame << separator
          << Fixed(p.value, 1) << end;
    }
  }
  return kExitOk;
}

// Stored frames are decoded anew and turned into rows by the same code as the csv command, then
// each row gets two more columns in front.
int Export(const Options& o, std::ostream& out, std::ostream& err) {
  if (!o.positional.empty()) return UsageError(err, "archive export takes no FILE, only --from and --to");
  Archive store = Archive::Open(o.archivePath, false);
  // Written before any pass is looked at, so a range without passes still gives the header line.
  out << "pass,time_utc," << CsvHeader();
  for (const archive::Pass& listed : store.List(RangeOf(o))) {
    // The listing supplies the ids; each pass is then fetched, decoded and written before the next
    // one.
    const std::optional<archive::Pass> pass = store.Get(listed.id);
    if (!pass) continue;  // removed meanwhile
    TelemetryStore decoded;
    const DecodeResult result = archive::DecodeFrames(decoded, pass->frames);
    std::string rows;
    AppendCsvRows(rows, pass->sourceName, decoded, result);
    // Each row begins with its pass and the time of its frame.
    std::size_t start = 0;
    // Rows and frames are walked in step, which relies on AppendCsvRows writing one row, ended by
    // CR LF, for each frame in the same order. If the rows run out first, the loop stops.
    for (const archive::Frame& frame : pass->frames) {
      const std::size_t end = rows.find("\r\n", start);
      if (end == std::string::npos) break;
      // A recording's frame at the second its "HI HI" began; a typed file's at the pass's time.
      const std::int64_t t = pass->time.utcSeconds + std::llround(frame.offsetSeconds.value_or(0));
      // The length takes in the row's own CR LF, so no line end is added here. A row with start 0
      // and end 40 is 42 characters long, and the next begins at 42.
      out << pass->id << ',' << archive::FormatUtc(t) << ',' << std::string_view(rows).substr(start, end + 2 - start);
      start = end + 2;
    }
  }
  return kExitOk;
}

int Remove(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.size() != 1) return UsageError(err, "archive remove needs PASS (a number of archive list)");
  const std::string& text = o.positional[0];
  // At most 18 digits always fit a 64-bit number, so stoll below cannot throw. The digit test also
  // turns away signs, blanks and fractions.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return UsageError(err, "PASS must be a pass number of archive list, not '" + text + "'");
  }
  Archive store = Archive::Open(o.archivePath, false);
  if (!store.Remove(std::stoll(text))) {
    err << "moruvex2-cli: " << o.archivePath << ": there is no pass " << text << "\n";
    return kExitFailed;
  }
  out << "removed pass " << text << "\n";
  return kExitOk;
}

int CheckArchive(const Options& o, std::ostream& out, std::ostream& err) {
  if (!o.positional.empty()) return UsageError(err, "archive check takes no arguments");
  Archive store = Archive::Open(o.archivePath, false);
  const std::vector<std::string> lines = store.Check();
  for (const std::string& line : lines) out << line << "\n";
  // Only a single line "ok" counts as success; any other report, even an empty one, gives the
  // failure status.
  return lines.size() == 1 && lines[0] == "ok" ? kExitOk : kExitFailed;
}

}  // namespace

int RunArchive(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "archive needs add, list, trend, export, remove or check");
  // The archive may be named before the command too ("archive --archive A.sqlite
  // list"), as users write options of the whole command first.
  std::size_t at = 0;
  // For "--archive A.sqlite list", at goes from 0 to 2 and lands on "list"; the form with "="
  // takes one step.
  while (at < args.size() && (args[at] == "--archive" || args[at].rfind("--archive=", 0) == 0))
    at += args[at] == "--archive" ? 2 : 1;
  // A final "--archive" without a value moves at one past the end, hence >= and not ==.
  if (at >= args.size()) return UsageError(err, "archive needs add, list, trend, export, remove or check");
  const std::string& command = args[at];
  // The options skipped above go in front of the remaining arguments, so ParseOptions reads and
  // checks them like those written after the command.
  Args rest(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(at));
  rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  struct Sub {
    const char* name;
    std::vector<std::string> options;
    int (*run)(const Options&, std::ostream&, std::ostream&);
  };
  // The options listed here are all that ParseOptions accepts for each subcommand, apart from
  // --archive, which it adds itself.
  static const Sub kSubs[] = {
      {"add", {"--time"}, Add},
      {"list", {"--from", "--to"}, List},
      {"trend", {"--from", "--to", "--per-pass", "--csv", "-o", "--output"}, Trend},
      {"export", {"--from", "--to"}, Export},
      {"remove", {}, Remove},
      {"check", {}, CheckArchive},
  };
  for (const Sub& sub : kSubs) {
    if (command != sub.name) continue;
    Options options;
    if (const std::optional<int> usage = ParseOptions(command, rest, sub.options, options, err)) return *usage;
    // Errors of the archive that a subcommand lets through, such as those from opening it, all
    // become one message and the failure status here.
    try {
      return sub.run(options, out, err);
    } catch (const ArchiveError& e) {
      err << "moruvex2-cli: " << e.what() << "\n";
      return kExitFailed;
    }
  }
  return UsageError(err, "unknown archive command '" + command + "'" + DidYouMean(command, kArchiveCommands));
}

}  // namespace mrv::cli
