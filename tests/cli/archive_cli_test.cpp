// moruvex2-cli archive, run as the real program on archives in temporary
// folders: adding files and recordings, what list, trend and export give,
// and the failures of a shared file (a file that is no archive, a full disk,
// two programs at once).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/synth/beacon_synth.h"
#include "tests/support/recordings.h"
#include "tests/support/run_process.h"
#include "tests/support/sample_lines.h"
#include "tests/support/temp_dir.h"

namespace mrv {
namespace {

using test::ReadAll;

test::ProcessResult Shell(const std::string& command) {
  return test::RunProcess("/bin/sh", {"-c", "cli=" + std::string(MRV_CLI) + "; " + command});
}

class CliArchive : public testing::Test {
 protected:
  // Puts --archive right after the subcommand, so {"archive", "list"} becomes archive list
  // --archive=PATH. The arguments must hold at least these two words, since the insertion point is
  // counted from the front.
  test::ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.begin() + 2, "--archive=" + archive_);
    return test::RunProcess(MRV_CLI, args);
  }
  test::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it. This sets only the path: the file
  // does not exist until a test adds a pass.
  std::string archive_ = dir_.File("passes.sqlite");
};

// Takes both LF and CRLF output: "a\r\nb\n" gives "a" and "b". A final line break adds no empty
// line at the end, while blank lines in between are kept, so the size can be compared with header
// plus rows.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TEST_F(CliArchive, PassesAddedFromFilesAreListedTrendedAndExportedByTime) {
  // Named as SDR# names its recordings: the times come from the names, in UTC.
  const std::string later = dir_.Write("SDRSharp_20230716_120000Z_435795000Hz_AF.txt", test::kSampleLine2 + "\r\n" + test::kSampleLine3 + "\r\n");
  const std::string earlier = dir_.Write("SDRSharp_20230115_093012Z_435795000Hz_AF.txt", test::kSampleLine1 + "\r\n");
  // The later recording is given first on purpose: it becomes pass 1 although it is the newer one,
  // so the checks below can tell order by time from order by number.
  const test::ProcessResult add = Cli({"archive", "add", later, earlier});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_NE(add.out.find("added pass 1: 2023-07-16 12:00:00Z (SDR#/HDSDR name, UTC), 2 frames"), std::string::npos)
      << add.out;

  const std::vector<std::string> list = SplitLines(Cli({"archive", "list"}).out);
  // An ASSERT, because the lines after it index into the list: one header and two passes.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].substr(0, 29), "    2  2023-01-15 09:30:12Z  ");  // oldest first
  EXPECT_EQ(list[2].substr(0, 29), "    1  2023-07-16 12:00:00Z  ");

  // The whole output is compared, CRLF included. Pass 2 comes first because the rows go by time,
  // and the mean has one decimal more than the minimum and maximum.
  const test::ProcessResult trend = Cli({"archive", "trend", "battery_voltage_V", "--per-pass", "--csv"});
  ASSERT_EQ(trend.status, 0) << trend.err;
  EXPECT_EQ(trend.out,
            "pass,time_utc,frames,min,mean,max\r\n"
            "2,2023-01-15 09:30:12Z,1,15.6,15.60,15.6\r\n"
            "1,2023-07-16 12:00:00Z,2,16.1,16.10,16.1\r\n");
  EXPECT_EQ(Cli({"archive", "trend", "4", "--per-pass", "--csv"}).out, trend.out);  // by number as by name
  // Without --per-pass there is a row for each frame. The January pass lies before --from and
  // drops out, which leaves the two frames of pass 1.
  EXPECT_EQ(Cli({"archive", "trend", "4", "--csv", "--from", "2023-02-01"}).out,
            "pass,time_utc,frame,battery_voltage_V\r\n"
            "1,2023-07-16 12:00:00Z,1,16.1\r\n"
            "1,2023-07-16 12:00:00Z,2,16.1\r\n");
  // A bare date as --to includes that day: the pass at 09:30:12 is still found, giving the header
  // and one row. Read as midnight, the date would leave it out.
  EXPECT_EQ(SplitLines(Cli({"archive", "trend", "4", "--to", "2023-01-15"}).out).size(), 2u);  // the whole day

  // Export: the rows of csv, each after its pass and time.
  const std::vector<std::string> csv = SplitLines(test::RunProcess(MRV_CLI, {"csv", later}).out);
  // The --from date leaves out the January pass, so the rows left match those that csv prints for
  // the later file alone.
  const std::vector<std::string> exported = SplitLines(Cli({"archive", "export", "--from=2023-07-01"}).out);
  ASSERT_EQ(exported.size(), 3u);
  EXPECT_EQ(exported[0], "pass,time_utc," + csv[0]);
  EXPECT_EQ(exported[1], "1,2023-07-16 12:00:00Z," + csv[1]);
  EXPECT_EQ(exported[2], "1,2023-07-16 12:00:00Z," + csv[2]);

  // The same file again adds nothing; a removed pass is gone.
  const test::ProcessResult again = Cli({"archive", "add", earlier});
  // A duplicate is reported but is no failure, while removing a pass that is no longer there exits
  // with 1.
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "already in the archive as pass 2: " + earlier + "\n");
  EXPECT_EQ(Cli({"archive", "remove", "2"}).status, 0);
  EXPECT_EQ(Cli({"archive", "remove", "2"}).status, 1);
  EXPECT_EQ(SplitLines(Cli({"archive", "list"}).out).size(), 2u);
  EXPECT_EQ(Cli({"archive", "check"}).out, "ok\n");
}

TEST_F(CliArchive, TimeGivenOrTakenFromTheFile) {
  const std::string file = dir_.Write("pass.txt", test::kSampleLine1 + "\r\n");
  // The name pass.txt holds no date, so the file's modification time is the one left to use, and
  // the listing has to say so.
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now());
  ASSERT_EQ(Cli({"archive", "add", file}).status, 0);
  EXPECT_NE(Cli({"archive", "list"}).out.find("(modification time of the file)"), std::string::npos);
  const std::string other = dir_.Write("other.txt", test::kSampleLine2 + "\r\n");
  // The offset is taken off to get UTC: 10:00 at +09:00 is stored as 01:00:00Z.
  const test::ProcessResult add = Cli({"archive", "add", "--time", "2020-05-01T10:00+09:00", other});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_NE(add.out.find("2020-05-01 01:00:00Z (set with --time)"), std::string::npos) << add.out;
}

TEST_F(CliArchive, ARecordingIsListenedToAndKeptWithItsSummary) {
  const std::vector<std::string> lines = synth::RandomFrames(2, 41);
  const std::string wav = test::WriteRecording(dir_, "gqrx_20230115_093012_435795000.wav", lines);
  const test::ProcessResult add = Cli({"archive", "add", wav});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_NE(add.err.find("2 frames, 0 undecided characters"), std::string::npos) << add.err;  // the listening's summary
  // The recording says nothing of its time (its metadata module was asked), the name does.
  EXPECT_EQ(add.err.find("cannot be read"), std::string::npos) << add.err;
  EXPECT_NE(add.out.find("(gqrx name, UTC)"), std::string::npos) << add.out;
  // Reads across several columns at once: the time from the name, 2 frames, 0 undecided
  // characters, and the kind of source.
  EXPECT_NE(Cli({"archive", "list"}).out.find("2023-01-15 09:30:12Z       2         0  recording"), std::string::npos);
  // Its frames read as the same frames typed into a file.
  const std::string typed = dir_.Write("typed.txt", test::TelemetryText(lines));
  const std::vector<std::string> exported = SplitLines(Cli({"archive", "export"}).out);
  const std::vector<std::string> csv = SplitLines(test::RunProcess(MRV_CLI, {"csv", typed}).out);
  ASSERT_EQ(exported.size(), 3u);
  // Past the pass, the time and the source, the same values.
  auto after = [](const std::string& row, int fields) {
    std::size_t at = 0;
    for (int i = 0; i < fields; ++i) at = row.find(',', at) + 1;
    return row.substr(at);
  };
  // An exported row begins with pass, time and source, a csv row with the source alone, hence 3
  // against 1. Row 0 is the header and is skipped.
  for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(after(exported[i], 3), after(csv[i], 1)) << i;
  // Each frame at the time it began: the first a second into the recording
  // (its lead), the next one a frame's length (some 55 s at 20 WPM) later.
  EXPECT_EQ(exported[1].substr(0, 23), "1,2023-01-15 09:30:13Z,") << exported[1];
  // Compared down to the minute only: 09:30:13 plus some 55 s falls in 09:31, and the exact second
  // depends on the length of the frame.
  EXPECT_EQ(exported[2].substr(0, 19), "1,2023-01-15 09:31:") << exported[2];
}

TEST_F(CliArchive, WrongArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"archive", "ad", "x"},                  // a slip: "did you mean"
      {"archive", "list", "--from", "15.01.2023"},
      {"archive", "trend", "battery"},
      {"archive", "trend", "4", "--csv", "-o", "t.png"},
      {"archive", "remove", "first"},
      {"archive", "add"},
      {"archive", "list", "--per-pass"},
  };
  // Run without Cli, so the program gets the arguments exactly as listed. Status 2 marks a usage
  // error, apart from the 1 of a command that was understood but failed.
  for (const auto& args : cases) {
    const test::ProcessResult r = test::RunProcess(MRV_CLI, args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err.rfind("moruvex2-cli: ", 0), 0u) << r.err;
  }
  EXPECT_NE(test::RunProcess(MRV_CLI, {"archive", "ad", "x"}).err.find("did you mean 'add'?"), std::string::npos);
}

TEST_F(CliArchive, TheArchiveMayBeNamedBeforeTheCommand) {
  const std::string typed = dir_.Write("typed.txt", test::kSampleLine1 + "\r\n");
  for (const std::vector<std::string>& named : {std::vector<std::string>{"--archive", archive_},
                                                std::vector<std::string>{"--archive=" + archive_}}) {
    // Builds archive, then the option in one of its two spellings, then add. The second round adds
    // the same content again and must still exit with 0.
    std::vector<std::string> add = {"archive"};
    add.insert(add.end(), named.begin(), named.end());
    add.insert(add.end(), {"add", typed});
    const test::ProcessResult r = test::RunProcess(MRV_CLI, add);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The same content twice is one pass, in the archive named either way.
  const test::ProcessResult list = Cli({"archive", "list"});
  EXPECT_EQ(SplitLines(list.out).size(), 2u) << list.out;
  // With the path taken as the option's value no subcommand is left, and the message has to name
  // what is missing.
  const test::ProcessResult bare = test::RunProcess(MRV_CLI, {"archive", "--archive", archive_});
  EXPECT_EQ(bare.status, 2);
  EXPECT_NE(bare.err.find("archive needs add"), std::string::npos) << bare.err;
}

TEST_F(CliArchive, AFileThatIsNoArchiveIsRefusedAndLeftAlone) {
  const std::string notes = dir_.Write("notes.sqlite", "my notes, not a database\n");
  const std::string file = dir_.Write("pass.txt", test::kSampleLine1 + "\r\n");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"archive", "add", file}, {"archive", "list"}, {"archive", "check"}}) {
    std::vector<std::string> withPath = args;
    // Aims the command at the notes file in place of archive_, which therefore still does not
    // exist when the missing archive is tried below.
    withPath.insert(withPath.begin() + 2, "--archive=" + notes);
    const test::ProcessResult r = test::RunProcess(MRV_CLI, withPath);
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_NE(r.err.find("not an archive of moruvex2"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadAll(notes), "my notes, not a database\n");
  const test::ProcessResult missing = Cli({"archive", "list"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("there is no archive yet"), std::string::npos);
  // Listing must not create an empty archive as a side effect.
  EXPECT_FALSE(std::filesystem::exists(archive_));
}

// The ignored XFSZ signal stays ignored across exec, so a write over the limit returns an error to
// the program where it would otherwise kill it. The exec also makes the program's own exit status
// the one that is checked.
TEST_F(CliArchive, ADiskThatFillsKeepsEveryPassWholeOrNotAtAll) {
  std::string files;
  for (int i = 0; i < 40; ++i) {
    files += " " + dir_.Write("p" + std::to_string(i) + ".txt", test::TelemetryText(synth::RandomFrames(50, 100 + i)));
  }
  // The file size limit makes the archive's writes fail as a full disk does.
  const test::ProcessResult full =
      Shell("trap '' XFSZ; ulimit -f 96; exec $cli archive add --archive=" + archive_ + files);
  EXPECT_EQ(full.status, 1) << full.out;
  EXPECT_NE(full.err.find("nothing of this pass was kept"), std::string::npos) << full.err;
  const std::vector<std::string> kept = SplitLines(Cli({"archive", "list"}).out);
  // The header counts as a line: more than 1 means that some pass was kept before the limit, and
  // fewer than 41 that not all 40 were.
  EXPECT_GT(kept.size(), 1u);
  EXPECT_LT(kept.size(), 41u) << "the limit was never reached";
  // A pass cut off halfway would show fewer than its 50 frames here.
  for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_NE(kept[i].find("     50         0"), std::string::npos) << kept[i];
  EXPECT_EQ(Cli({"archive", "check"}).out, "ok\n");
  // With room again, the rest is added and what was kept is not added twice.
  const test::ProcessResult rest = Shell("exec $cli archive add --archive=" + archive_ + files);
  EXPECT_EQ(rest.status, 0) << rest.err;
  // The header and 40 passes. A kept pass added twice would give more lines.
  EXPECT_EQ(SplitLines(Cli({"archive", "list"}).out).size(), 41u);
}

TEST_F(CliArchive, TwoProgramsAddingAtOnceBothKeepTheirPasses) {
  std::string a, b;
  for (int i = 0; i < 12; ++i) {
    a += " " + dir_.Write("a" + std::to_string(i) + ".txt", test::TelemetryText(synth::RandomFrames(20, 300 + i)));
    b += " " + dir_.Write("b" + std::to_string(i) + ".txt", test::TelemetryText(synth::RandomFrames(20, 400 + i)));
  }
  // The first add runs in the background and the second in the foreground. $first keeps the status
  // of the foreground one before wait replaces $? with that of the background one. Both send their
  // output to /dev/null, so the echoed pair is all that reaches standard output.
  const std::string add = "$cli archive add --archive=" + archive_;
  const test::ProcessResult both =
      Shell(add + a + " > /dev/null & " + add + b + " > /dev/null; first=$?; wait $!; echo $first $?");
  EXPECT_EQ(both.out, "0 0\n") << both.err;
  // Two times 12 passes and the header: neither program may lose or overwrite what the other adds.
  EXPECT_EQ(SplitLines(Cli({"archive", "list"}).out).size(), 25u);
  EXPECT_EQ(Cli({"archive", "check"}).out, "ok\n");
}

TEST_F(CliArchive, DefaultArchiveAndTrendPicture) {
  const std::string file = dir_.Write("pass.txt", test::kThreeSampleLines);
  const test::ProcessResult add =
      Shell("XDG_DATA_HOME=" + dir_.File("data") + " $cli archive add " + file + " >/dev/null");
  ASSERT_EQ(add.status, 0) << add.err;
  const std::string made = dir_.File("data/moruvex2/archive.sqlite");
  // With no --archive given, the place of the file follows from XDG_DATA_HOME, which is set for
  // that one command only.
  ASSERT_TRUE(std::filesystem::exists(made));
  const std::string png = dir_.File("trend.png");
  const test::ProcessResult draw = test::RunProcess(MRV_CLI, {"archive", "trend", "8", "--archive", made, "-o", png});
  ASSERT_EQ(draw.status, 0) << draw.err;
  // These eight bytes are the signature that starts every PNG file.
  EXPECT_EQ(ReadAll(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
}  // namespace mrv
