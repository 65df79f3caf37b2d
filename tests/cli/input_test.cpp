// How moruvex2-cli takes its input: opened once, "-" as standard input, FIFOs
// read as a stream, and every failed read told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "decode/decode_run.h"
#include "tests/support/run_process.h"
#include "tests/support/sample_lines.h"
#include "tests/support/temp_dir.h"

namespace mrv {
namespace {

using test::kSampleLine1;

test::ProcessResult Cli(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null",
                        unsigned timeoutSeconds = 120) {
  return test::RunProcess(MRV_CLI, args, stdinPath, timeoutSeconds);
}


std::string LibraryReport(const std::string& bytes) {
  TelemetryStore store;
  NoProgress progress;
  return DecodeTlmBytes(store, bytes, progress).report;
}

TEST(CliInput, FifoWrittenAndClosedByItsWriterIsReadWhole) {
  test::TempDir dir;
  const std::string fifo = dir.File("frames.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::signal(SIGPIPE, SIG_IGN);
  const std::string bytes = test::kThreeSampleLines;
  // Every read-only open of the FIFO ends in one close without writing.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_CLOSE_NOWRITE | IN_OPEN), 0);
  // The writer writes everything and closes as soon as a reader has opened:
  // a reader that opened twice would find the data gone and wait for ever.
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = write(fd, bytes.data(), bytes.size());
    close(fd);
  });
  const test::ProcessResult result = Cli({"report", fifo}, "/dev/null", 10);
  int readerOpens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + got; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len) {
      if (reinterpret_cast<inotify_event*>(at)->mask & IN_CLOSE_NOWRITE) ++readerOpens;
    }
  }
  close(watch);
  // Release a writer still waiting for a reader.
  const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (release >= 0) close(release);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, LibraryReport(bytes));
  EXPECT_EQ(readerOpens, 1) << "moruvex2-cli opens its input once";
}

TEST(CliInput, DashIsStandardInputForEveryCommand) {
  test::TempDir dir;
  const std::string file = dir.Write("tlm.txt", test::kThreeSampleLines);
  const std::vector<std::string> commands[] = {
      {"report", "@"}, {"report", "--sjis", "@"}, {"bars", "@", "3"}, {"bars", "@", "all"}, {"csv", "@"}};
  for (const auto& command : commands) {
    std::vector<std::string> named = command, piped = command;
    for (std::size_t i = 0; i < command.size(); ++i) {
      if (command[i] == "@") named[i] = file, piped[i] = "-";
    }
    const test::ProcessResult byName = Cli(named);
    const test::ProcessResult byStdin = Cli(piped, file);
    EXPECT_EQ(byStdin.status, 0) << command[0] << ": " << byStdin.err;
    ASSERT_NE(byName.out, "") << command[0];
    if (command[0] == "csv") {
      // The source column holds the name as given.
      EXPECT_EQ(byStdin.out.find("\r\n-,1,"), byName.out.find("\r\n"));
    } else {
      EXPECT_EQ(byStdin.out, byName.out) << command[0];
    }
  }
  const std::string picture = dir.File("plot.bmp");
  const test::ProcessResult plot = Cli({"plot", "-", "3", "-o", picture}, file);
  EXPECT_EQ(plot.status, 0) << plot.err;
  EXPECT_GT(test::ReadAll(picture).size(), 54u);
}

TEST(CliInput, OpenErrorsNameTheFileAndTheReason) {
  test::TempDir dir;
  const std::string missing = dir.File("missing.txt");
  const test::ProcessResult gone = Cli({"report", missing});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "moruvex2-cli: " + missing + ": No such file or directory\n");
  const test::ProcessResult folder = Cli({"report", "-"}, dir.path().string());
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "moruvex2-cli: standard input: Is a directory\n");
}

TEST(CliCsv, NoFileDecodedWritesNoHeader) {
  test::TempDir dir;
  const test::ProcessResult none = Cli({"csv", dir.Write("bad.txt", "not telemetry\r\n"), dir.File("missing.txt")});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  const test::ProcessResult one = Cli({"csv", dir.File("missing.txt"), dir.Write("tlm.txt", test::kThreeSampleLines)});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.out.rfind("source,frame,", 0), 0u);
}

// A read that fails, injected by strace into the reads of one file.
class CliReadError : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::RunProcess("/bin/sh", {"-c", "command -v strace >/dev/null && strace -o /dev/null true"}).status != 0) {
      GTEST_SKIP() << "strace is missing or may not trace here: read errors cannot be injected";
    }
  }
  // Runs moruvex2-cli with the `nth` read of `file` failing with EIO.
  test::ProcessResult CliFailingRead(int nth, const std::vector<std::string>& args, const std::string& file) {
    // LeakSanitizer cannot run under ptrace: a sanitized build checks for leaks in the other tests.
    std::vector<std::string> traced = {"ASAN_OPTIONS=detect_leaks=0", "strace", "-o", "/dev/null", "-P", file, "-e", "trace=read",
                                       "-e", "inject=read:error=EIO:when=" + std::to_string(nth), MRV_CLI};
    traced.insert(traced.end(), args.begin(), args.end());
    return test::RunProcess("/usr/bin/env", traced);
  }
  test::TempDir dir;
};

TEST_F(CliReadError, FailureMidwayKeepsTheFramesReadAndExitsOne) {
  // 50 frames of 200 bytes: the first read holds about 20 of them.
  std::string bytes;
  for (int i = 0; i < 50; ++i) bytes += kSampleLine1 + std::string(200 - 76, ' ') + "\r\n";
  const std::string file = dir.Write("tlm.txt", bytes);
  for (const char* command : {"report", "csv"}) {
    const test::ProcessResult result = CliFailingRead(2, {command, file}, file);
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_EQ(result.err, "moruvex2-cli: " + file + ": Input/output error\n") << command;
    EXPECT_NE(result.out, "") << command << ": the frames read before the error are printed";
    EXPECT_EQ(result.out.find(",50,"), std::string::npos) << command;
    EXPECT_EQ(result.out.find(" データ 50\r\n"), std::string::npos) << command;
  }
}

TEST_F(CliReadError, FailureOfTheFirstReadIsThatError) {
  const std::string file = dir.Write("tlm.txt", test::kThreeSampleLines);
  const test::ProcessResult result = CliFailingRead(1, {"report", file}, file);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "moruvex2-cli: " + file + ": Input/output error\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace mrv
