/*
 * Runs the real moruvex2-cli on small telemetry files and checks the exit status, standard output
 * and standard error of report, csv and the usage errors. Most inputs are written into a temporary
 * folder, passed by path to the program, and the captured result is compared with literal text or
 * with the report the decoder gives when called in this process. Literals pin the wording and
 * layout, while the decoder comparison shows that the program neither adds to nor drops from the
 * report. The statuses kept apart are 0 for success, 1 for a file refused or unreadable, and 2 for
 * wrong arguments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "decode/decode_run.h"
#include "mrv_version.h"
#include "tests/support/run_process.h"
#include "tests/support/sample_lines.h"
#include "tests/support/store_values.h"
#include "tests/support/temp_dir.h"
#include "tests/support/utf16.h"

namespace mrv {
namespace {

using test::kSampleBlock1;
using test::kSampleLine1;
using test::kSampleLine2;
using test::kSampleLine3;

test::ProcessResult Cli(const std::vector<std::string>& args) { return test::RunProcess(MRV_CLI, args); }

// The report the decoder itself gives for the file.
std::string LibraryReport(const std::string& path) {
  // The store is new on each call, so frames decoded for one file cannot show up in the report
  // expected of the next.
  TelemetryStore store;
  NoProgress progress;
  return DecodeTlmFile(store, path, progress).report;
}

// GoogleTest builds a new fixture object for each test, so each has its own folder object, and
// names such as sixty.txt can be used again with other contents.
class CliReport : public ::testing::Test {
 protected:
  test::TempDir dir;
};

// The first sample is compared whole with a literal. The second is pinned only at its start and at
// its second label, and the decoder's own report covers the rest.
TEST_F(CliReport, SampleFilesGiveTheirReports) {
  const test::ProcessResult one = Cli({"report", std::string(MRV_SAMPLES_DIR) + "/sample0.txt"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, kSampleBlock1);
  EXPECT_EQ(one.err, "");

  const test::ProcessResult two = Cli({"report", std::string(MRV_SAMPLES_DIR) + "/sample1.txt"});
  EXPECT_EQ(two.status, 0);
  // rfind with position 0 can match only at the very start, so this is a starts-with test. The
  // literal stops just after the first label's closing rule, at the first characters of the body.
  EXPECT_EQ(two.out.rfind("-----------\r\n データ 1\r\n-----------\r\n\u3000メ", 0), 0u);
  EXPECT_NE(two.out.find(" データ 2\r\n"), std::string::npos);
  EXPECT_EQ(two.out, LibraryReport(std::string(MRV_SAMPLES_DIR) + "/sample1.txt"));
}

TEST_F(CliReport, EveryFileFormGivesTheSameReport) {
  const std::string crlf = kSampleLine1 + "\r\n" + kSampleLine2 + "\r\n" + kSampleLine3 + "\r\n";
  const std::string expected = Cli({"report", dir.Write("crlf.txt", crlf)}).out;
  // Without this guard, a program that printed nothing for any form would pass, since empty output
  // equals empty output.
  ASSERT_NE(expected, "");
  std::string lower = crlf;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Each form carries the same three lines and differs only in line ends, byte order mark,
  // encoding or letter case. The cr.txt form also leaves out the final line end, so the last line
  // has to be decoded without one.
  const std::pair<const char*, std::string> forms[] = {
      {"lf.txt", kSampleLine1 + "\n" + kSampleLine2 + "\n" + kSampleLine3 + "\n"},
      {"cr.txt", kSampleLine1 + "\r" + kSampleLine2 + "\r" + kSampleLine3},
      {"bom.txt", "\xEF\xBB\xBF" + crlf},
      {"utf16le.txt", test::Utf16WithMark(crlf, true)},
      {"utf16be.txt", test::Utf16WithMark(crlf, false)},
      {"lower.txt", lower},
  };
  for (const auto& [name, bytes] : forms) {
    const test::ProcessResult result = Cli({"report", dir.Write(name, bytes)});
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.out, expected) << name;
    // An empty standard error also shows that none of these forms counts as something odd:
    // lower-case digits and a leading mark bring no note.
    EXPECT_EQ(result.err, "") << name;
  }
}

TEST_F(CliReport, OddFilesDecodeAsTheDecoderDoes) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += kSampleLine2 + "\r\n";
  // Damage after an accepted start does not refuse a file. A frame cut to three groups, a second
  // line of just four characters and groups that are not hexadecimal each still give a block.
  const std::pair<const char*, std::string> files[] = {
      {"short.txt", "HI HI A6 07 81\r\n" + kSampleLine2 + "\r\n"},
      {"four.txt", kSampleLine1 + "\r\nwxyz\r\n"},
      {"empty-line.txt", kSampleLine1 + "\r\n" + kSampleLine2 + "\r\n\r\n" + kSampleLine3 + "\r\n"},
      {"sixty.txt", sixty},
      {"nonhex.txt", "HI HI G7 ZZ 5 xx 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF\r\n"},
  };
  // Blocks expected for the files above, matched by index, so both arrays must change together.
  // The empty line ends empty-line.txt after 2 of its 3 frames, and sixty.txt stops at 50 of its
  // 60 lines.
  const std::size_t blocks[] = {2, 2, 2, 50, 1};
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const std::string path = dir.Write(files[i].first, files[i].second);
    const test::ProcessResult result = Cli({"report", path});
    EXPECT_EQ(result.status, 0) << files[i].first;
    EXPECT_EQ(result.out, LibraryReport(path)) << files[i].first;
    std::size_t count = 0;
    // Counts only the rule above each label: that one is followed by a line starting with an ASCII
    // space, while the rule below the label is followed by a full-width blank. Moving on by one
    // character is enough to avoid finding the same match again.
    for (std::size_t at = 0; (at = result.out.find("-----------\r\n ", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, blocks[i]) << files[i].first;
  }
}

// What was not read is told on standard error, one line each, by report and
// csv alike; standard output is what it always was.
TEST_F(CliReport, WhatWasNotReadIsToldOnStandardError) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += kSampleLine2 + "\r\n";
  std::string lower = kSampleLine2;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string nonhex = "HI HI G7 ?? 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF";
  struct Case {
    const char* name;
    std::string bytes;
    std::string notes;  // after "moruvex2-cli: PATH: ", one note a line
  };
  // The line numbers in the notes count from 1 and include the empty lines. In the last case 60
  // lines plus 49940 bare line feeds make 50000, and taking away the 50 decoded leaves 49950.
  const Case cases[] = {
      {"clean.txt", kSampleLine1 + "\r\n" + lower + "\r\n", ""},
      {"junk.txt", kSampleLine1 + "\r\nwxyz\r\n" + nonhex + "\r\n",
       "groups that are not two hexadecimal digits: frame 2 (23 groups), frame 3 (2 groups)\n"},
      {"empty-line.txt", kSampleLine1 + "\r\n" + kSampleLine2 + "\r\n\r\n" + kSampleLine3 + "\r\n",
       "2 lines not decoded (lines 3 to 4): line 3 is empty, and decoding stops there\n"},
      {"short-line.txt", kSampleLine1 + "\r\nHI\r\n",
       "1 line not decoded (line 2): line 2 has fewer than 4 characters, and decoding stops there\n"},
      {"sixty.txt", sixty, "10 lines not decoded (lines 51 to 60): only the first 50 lines are decoded\n"},
      // Past the decoder's 16-bit line counter (32767).
      {"fifty-thousand.txt", sixty + std::string(50000 - 60, '\n'),
       "49950 lines not decoded (lines 51 to 50000): only the first 50 lines are decoded\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name, c.bytes);
    std::string expected;
    // Puts the program's prefix and the path before each note, keeping its line feed. With empty
    // notes the loop never runs, so clean.txt must leave standard error empty.
    for (std::size_t at = 0, end; (end = c.notes.find('\n', at)) != std::string::npos; at = end + 1) {
      expected += "moruvex2-cli: " + path + ": " + c.notes.substr(at, end - at + 1);
    }
    const test::ProcessResult report = Cli({"report", path});
    EXPECT_EQ(report.status, 0) << c.name;
    EXPECT_EQ(report.out, LibraryReport(path)) << c.name;
    EXPECT_EQ(report.err, expected) << c.name;
    const test::ProcessResult csv = Cli({"csv", path});
    EXPECT_EQ(csv.status, 0) << c.name;
    EXPECT_EQ(csv.err, expected) << c.name;
    // The notes must stay out of the rows, or whatever reads the table would take them for data.
    EXPECT_EQ(csv.out.find("moruvex2-cli"), std::string::npos) << c.name;
  }
  // Standard input is named as the other messages name it.
  const test::ProcessResult piped = test::RunProcess(MRV_CLI, {"report", "-"}, dir.Write("piped.txt", sixty));
  EXPECT_EQ(piped.err, "moruvex2-cli: standard input: 10 lines not decoded (lines 51 to 60): only the first 50 lines are decoded\n");
}

TEST_F(CliReport, RefusedAndUnreadableFilesExitOne) {
  // The first line decides whether a file is accepted at all. HI HI alone or an empty first line
  // refuses the file even though a good frame follows, whereas the same kind of damage on a later
  // line only ends or spoils the decoding. Mixed case is refused, though a wholly lower-case line
  // is accepted.
  const std::pair<const char*, std::string> refused[] = {
      {"mixed.txt", "Hi HI A6 07\r\n"},
      {"five.txt", "HI HI\r\n" + kSampleLine1 + "\r\n"},
      {"blank-first.txt", "\r\n" + kSampleLine1 + "\r\n"},
      {"nul.bin", std::string(1000, '\0')},
      {"empty.txt", ""},
  };
  for (const auto& [name, bytes] : refused) {
    const test::ProcessResult result = Cli({"report", dir.Write(name, bytes)});
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.out, "") << name;
    // The message for refused content stands alone, without program name or path, unlike the one
    // for a file that cannot be opened.
    EXPECT_EQ(result.err, "データが正しくありません。\n") << name;
  }

  const test::ProcessResult missing = Cli({"report", dir.File("missing.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find(dir.File("missing.txt")), std::string::npos);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos);

  const test::ProcessResult folder = Cli({"report", dir.path().string()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("Is a directory"), std::string::npos);

  if (geteuid() != 0) {  // root reads every file
    const std::string locked = dir.Write("locked.txt", kSampleLine1 + "\r\n");
    chmod(locked.c_str(), 0);
    const test::ProcessResult result = Cli({"report", locked});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Permission denied"), std::string::npos);
  }
}

TEST_F(CliReport, SjisWritesWhatSavingWrites) {
  const test::ProcessResult result = Cli({"report", "--sjis", dir.Write("a.txt", kSampleLine1 + "\r\n")});
  EXPECT_EQ(result.status, 0);
  // "-----------", CR LF, " データ 1": カタカナ and the long vowel in code page 932.
  EXPECT_EQ(result.out.substr(0, 24), "-----------\r\n \x83\x66\x81\x5B\x83\x5E 1\r\n");
  // The full-width blank is 81 40; the text ends with the report's empty line and one CR LF.
  EXPECT_EQ(result.out.substr(37, 2), "\x81\x40");
  // Nine bytes: three for [C] and two for each of the three line ends.
  EXPECT_EQ(result.out.substr(result.out.size() - 9), "[C]\r\n\r\n\r\n");
  EXPECT_EQ(result.out.find("\xEF\xBB\xBF"), std::string::npos);
}

TEST(CliUsage, WrongArgumentsExitTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"decode"}, {"report"}, {"report", "--bogus", "a.txt"}, {"report", "a.txt", "b.txt"}, {"csv"},
  };
  for (const auto& args : wrong) {
    const test::ProcessResult result = Cli(args);
    // The first case has no arguments at all, so args[0] may be read only after the check for
    // empty.
    EXPECT_EQ(result.status, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Usage:"), std::string::npos);
  }
  const test::ProcessResult help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("moruvex2-cli report [--sjis] FILE"), std::string::npos);
  const test::ProcessResult version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "moruvex2-cli " + std::string(kVersionText) + "\n");
}

// The first line of a usage error names what is wrong: the -o left out
// before an output's name, the word a mistyped command or option was meant
// to be (only when it is a slip away from exactly one).
TEST(CliUsage, UsageErrorsNameWhatIsWrong) {
  // Two swapped neighbours count as one slip, as in cvs or --verison, and so does a lost letter,
  // as in repot. The word rep is three letters short of report and gets no suggestion. For
  // --sise=9x9 the suggestion names the option alone, while the message repeats the argument
  // whole.
  const struct {
    std::vector<std::string> args;
    std::string message;  // after "moruvex2-cli: "
  } cases[] = {
      {{"repot", "a.txt"}, "unknown command 'repot'; did you mean 'report'?"},
      {{"lsten", "a.wav"}, "unknown command 'lsten'; did you mean 'listen'?"},
      {{"cvs", "a.txt"}, "unknown command 'cvs'; did you mean 'csv'?"},
      {{"--verison"}, "unknown command '--verison'; did you mean '--version'?"},
      {{"rep", "a.txt"}, "unknown command 'rep'"},
      {{"x"}, "unknown command 'x'"},
      {{"report", "--sjsi", "a.txt"}, "report: unknown option '--sjsi'; did you mean '--sjis'?"},
      {{"plot", "a.txt", "3", "--sise=9x9", "-o", "g.bmp"},
       "unknown option '--sise=9x9' for plot; did you mean '--size'?"},
      {{"plot", "a.txt", "3", "x.bmp"},
       "plot: -o is missing before 'x.bmp': the picture is written to the file named after -o "
       "(plot FILE ITEM -o OUT.bmp)"},
      {{"listen", "a.wav", "b.txt"},
       "listen: -o is missing before 'b.txt': only one REC is listened to at a time, and the frames are "
       "written to the file named after -o (listen REC -o FRAMES.txt)"},
  };
  for (const auto& c : cases) {
    const test::ProcessResult result = Cli(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    // The whole first line must be equal, so a suggestion added where none is expected fails too.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "moruvex2-cli: " + c.message);
  }
}

// ---- csv -------------------------------------------------------------------

constexpr auto CsvLines = test::CrLfLines;

TEST(CliCsv, OneRowPerFrameOfEveryFile) {
  test::TempDir dir;
  const std::string a = dir.Write("a.txt", kSampleLine1 + "\r\n");
  // The comma in the file name forces the source column into quotes. The second frame has 21
  // groups instead of 23, one of them G5, which makes 3 invalid.
  const std::string b = dir.Write("b,1.txt", kSampleLine2 + "\r\n" +
                                                 "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 G5 8D 90\r\n");
  const test::ProcessResult result = Cli({"csv", a, b});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "moruvex2-cli: " + b + ": groups that are not two hexadecimal digits: frame 2 (3 groups)\n");
  const std::vector<std::string> lines = CsvLines(result.out);
  // A header, one row for the first file and two for the second. It is an ASSERT because the
  // checks below index these rows.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 36), "source,frame,main_relay,dcm,sram,pac");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 34), "battery_cell_temp_C,invalid_tokens");
  EXPECT_EQ(lines[1], a + ",1,ON,ON,ON,OFF,ON,OFF,ON,ON,ON,2,AUTO,1,FULL,FULL,OFF,PAS,RUN,16307.0,140.5,"
                          "59313.7,45588.2,1205.9,-608.4,15.6,6.8,15.3,584.4,5.4,6.1,5.8,5.8,7.7,0");
  // AE C7 88: packet 1200bps, UVC level 2, battery TRIC, digitalker OFF, CPU RUN.
  EXPECT_EQ(lines[2].substr(0, b.size() + 2), "\"" + b + "\"");
  // The offset of two allows for the quotes around the name. The frame number is 1 again, since
  // frames are counted separately in each file.
  EXPECT_EQ(lines[2].substr(b.size() + 2, 67), ",1,ON,ON,ON,1200bps,ON,OFF,ON,ON,ON,2,AUTO,1,TRIC,TRIC,OFF,PAS,RUN,");
  // The second frame of b has a "G5" and two missing bytes at its end.
  EXPECT_EQ(lines[3].substr(lines[3].size() - 2), ",3");
}

TEST(CliCsv, RefusedFileAddsNoRowsAndTheOthersGoOn) {
  test::TempDir dir;
  const std::string bad = dir.Write("bad.txt", "hello\r\n");
  const std::string good = dir.Write("good.txt", kSampleLine1 + "\r\n" + kSampleLine3 + "\r\n");
  // The good file comes last on purpose: its rows can appear only if neither the refused nor the
  // missing file ended the run. The status is still 1, so a caller learns that the table is
  // incomplete.
  const test::ProcessResult result = Cli({"csv", bad, dir.File("missing.txt"), good});
  EXPECT_EQ(result.status, 1);
  const std::vector<std::string> lines = CsvLines(result.out);
  // The header and the two rows of the good file; the other two leave no trace in the table, only
  // their messages on standard error.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, good.size() + 3), good + ",1,");
  EXPECT_EQ(lines[2].substr(0, good.size() + 3), good + ",2,");
  EXPECT_NE(result.err.find("データが正しくありません。"), std::string::npos);
  EXPECT_NE(result.err.find("missing.txt"), std::string::npos);
}

}  // namespace
}  // namespace mrv
