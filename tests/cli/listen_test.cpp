// moruvex2-cli listen, and recordings given to report, bars and csv, run as
// the real program on synthesised recordings.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/recordings.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace mrv {
namespace {

using test::ReadAll;
using test::TelemetryText;

test::ProcessResult Cli(const std::vector<std::string>& args) { return test::RunProcess(MRV_CLI, args); }

// `command` run by the shell, with `cli` standing for moruvex2-cli.
test::ProcessResult Shell(const std::string& command) {
  return test::RunProcess("/bin/sh", {"-c", "cli=" + std::string(MRV_CLI) + "; " + command});
}

class CliListen : public testing::Test {
 protected:
  static void SetUpTestSuite() { lines_ = synth::RandomFrames(3, 29); }
  static std::vector<std::string> lines_;
  test::TempDir dir_;
};
std::vector<std::string> CliListen::lines_;

TEST_F(CliListen, ACleanRecordingGivesExactlyItsFramesAndASummary) {
  const std::string wav = test::WriteRecording(dir_, "pass.wav", lines_);
  const test::ProcessResult result = Cli({"listen", wav});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, TelemetryText(lines_));
  // One summary line: frames, undecided characters, tone at start and end, WPM, SNR.
  EXPECT_EQ(result.err.rfind(wav + ": 3 frames, 0 undecided characters, tone 8", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(" Hz at the start and 8"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" Hz at the end, 20.0 WPM, SNR "), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;

  // With -o the same text goes into the file and nothing to standard output.
  for (const std::vector<std::string>& option : {std::vector<std::string>{"-o", dir_.File("a.txt")},
                                                std::vector<std::string>{"--output=" + dir_.File("b.txt")}}) {
    std::vector<std::string> args = {"listen", wav};
    args.insert(args.end(), option.begin(), option.end());
    const test::ProcessResult saved = Cli(args);
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "");
  }
  EXPECT_EQ(ReadAll(dir_.File("a.txt")), TelemetryText(lines_));
  EXPECT_EQ(ReadAll(dir_.File("b.txt")), TelemetryText(lines_));
}

TEST_F(CliListen, StandardInputIsARecordingToo) {
  const std::string flac = test::WriteRecording(dir_, "pass.flac", lines_, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  // Through a pipe (it cannot seek) and from a redirected file (it can).
  for (const std::string& command : {"cat '" + flac + "' | $cli listen -", "$cli listen - < '" + flac + "'"}) {
    const test::ProcessResult result = Shell(command);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.err;
    EXPECT_EQ(result.out, TelemetryText(lines_)) << command;
    EXPECT_EQ(result.err.rfind("standard input: 3 frames", 0), 0u) << command << "\n" << result.err;
  }
  // report - recognises a recording in a pipe and decodes its frames.
  const std::string typed = dir_.Write("typed.txt", TelemetryText(lines_));
  const test::ProcessResult piped = Shell("cat '" + flac + "' | $cli report -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, Cli({"report", typed}).out);
}

TEST_F(CliListen, NoFrameOrNoRecordingExitsOneWithItsMessage) {
  synth::BeaconParams noisy = test::CleanBeacon();
  noisy.snrDb = 0;
  const std::string cq = test::WriteRecording(dir_, "cq.wav", {"CQ CQ DE JA1ABC JA1ABC K"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, noisy);
  const std::string text = dir_.Write("frames.txt", TelemetryText(lines_));
  std::string truncated = ReadAll(test::WriteRecording(dir_, "whole.wav", lines_)).substr(0, 30);
  const std::string cut = dir_.Write("cut.wav", truncated);
  const std::string missing = dir_.File("missing.wav");
  const struct {
    std::string path;
    std::string message;  // the start of standard error
  } cases[] = {
      {cq, "moruvex2-cli: no beacon frames found in " + cq + "\n"},
      {text, "moruvex2-cli: " + text + ": "},
      {cut, "moruvex2-cli: " + cut + ": "},
      {missing, "moruvex2-cli: " + missing + ": No such file or directory\n"},
      {dir_.path().string(), "moruvex2-cli: " + dir_.path().string() + ": Is a directory\n"},
  };
  for (const auto& c : cases) {
    const test::ProcessResult result = Cli({"listen", c.path, "-o", dir_.File("out.txt")});
    EXPECT_EQ(result.status, 1) << c.path;
    EXPECT_EQ(result.out, "") << c.path;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.path << "\n" << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.txt")));
}

// A read error in the recording, at its header or midway: exit 1 with the
// name and the system's reason, nothing on standard output and -o left as it
// was. The error is made real by strace failing one of the listening's reads
// of the file (EIO).
TEST_F(CliListen, AReadErrorAnywhereExitsOneAndLeavesTheOutputAlone) {
  if (Shell("strace -qq -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
  const std::string wav = test::WriteRecording(dir_, "pass.wav", lines_);
  const std::string out = dir_.Write("out.txt", "the frames of yesterday\r\n");
  const std::string trace = dir_.File("reads.log");
  // LeakSanitizer cannot run under a tracer: the sanitised build's program
  // is traced with its leak check off.
  const std::string reads =
      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -P '" + wav + "' -e trace=pread64 ";
  ASSERT_EQ(Shell(reads + "-o '" + trace + "' $cli listen '" + wav + "' >/dev/null 2>&1").status, 0);
  const std::string log = ReadAll(trace);
  const long count = std::count(log.begin(), log.end(), '\n');
  ASSERT_GT(count, 10) << log;
  // The first read (the header: not "Format not recognised") and one a few
  // blocks before the end.
  const struct {
    long when;
    std::string message;
  } cases[] = {
      {1, "moruvex2-cli: " + wav + ": Input/output error\n"},
      {count * 3 / 4, "moruvex2-cli: " + wav + ": read error after "},
  };
  for (const auto& c : cases) {
    const test::ProcessResult failed = Shell(reads + "-o /dev/null -e inject=pread64:error=EIO:when=" +
                                             std::to_string(c.when) + " $cli listen '" + wav + "' -o '" + out + "'");
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err.rfind(c.message, 0), 0u) << failed.err;
    EXPECT_NE(failed.err.find("Input/output error\n"), std::string::npos) << failed.err;
    EXPECT_EQ(ReadAll(out), "the frames of yesterday\r\n");
  }
}

// A recording still being written, or cut off, is read as far as it goes:
// its frames are written, a warning line says what is odd, then the summary.
TEST_F(CliListen, ARecordingStillBeingWrittenIsReadWithAWarning) {
  std::string wav = ReadAll(test::WriteRecording(dir_, "whole.wav", lines_));
  wav.replace(wav.find("data") + 4, 4, std::string(4, '\0'));
  const std::string growing = dir_.Write("growing.wav", wav);
  const test::ProcessResult result = Cli({"listen", growing});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, TelemetryText(lines_));
  EXPECT_EQ(result.err.rfind("moruvex2-cli: " + growing + ": warning: its header gives no length, as a recorder "
                             "leaves it while still writing; read as far as the file goes\n" + growing + ": 3 frames",
                             0),
            0u)
      << result.err;
}

TEST_F(CliListen, WrongArgumentsExitTwo) {
  const std::string wav = dir_.Write("any.wav", "");
  const std::vector<std::string> wrong[] = {
      {"listen"}, {"listen", wav, wav}, {"listen", wav, "-o"}, {"listen", wav, "--output="}, {"listen", wav, "--fast"},
  };
  for (const auto& args : wrong) {
    const test::ProcessResult result = Cli(args);
    EXPECT_EQ(result.status, 2) << args.size();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("moruvex2-cli: listen: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("Usage:"), std::string::npos);
  }
}

TEST_F(CliListen, CommandsTakeARecordingAsTheTypedFileOfItsLines) {
  // Named like a text file: the content tells it is a recording.
  const std::string flac = test::WriteRecording(dir_, "pass.txt", lines_, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  const std::string typed = dir_.Write("typed.txt", TelemetryText(lines_));
  for (const std::vector<std::string>& tail : {std::vector<std::string>{"report"}, {"bars", "", "all"},
                                               {"bars", "", "4"}}) {
    auto run = [&](const std::string& path) {
      std::vector<std::string> args = tail;
      if (args.size() == 1) args.push_back(path);
      else args[1] = path;
      return Cli(args);
    };
    const test::ProcessResult fromTyped = run(typed), fromRecording = run(flac);
    EXPECT_EQ(fromRecording.status, 0) << tail[0] << "\n" << fromRecording.err;
    ASSERT_NE(fromTyped.out, "");
    EXPECT_EQ(fromRecording.out, fromTyped.out) << tail[0];
    EXPECT_EQ(fromRecording.err.rfind(flac + ": 3 frames", 0), 0u) << fromRecording.err;
  }
  // csv: the same rows but for the source column.
  const std::string csv = Cli({"csv", typed}).out, csvRecording = Cli({"csv", flac}).out;
  std::string expected = csv;
  for (std::size_t at = 0; (at = expected.find(typed, at)) != std::string::npos; at += flac.size()) {
    expected.replace(at, typed.size(), flac);
  }
  EXPECT_EQ(csvRecording, expected);

  // A recording without a beacon is refused as any file that is not telemetry.
  const std::string silent = test::WriteRecording(dir_, "silent.wav", {});
  const test::ProcessResult refused = Cli({"report", silent});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "moruvex2-cli: no beacon frames found in " + silent + "\nデータが正しくありません。\n");
}

}  // namespace
}  // namespace mrv
