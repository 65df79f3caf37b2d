// Where -o of plot and listen leads: "-" is standard output, the input itself
// is never replaced, what is not a regular file is written into directly, and
// a name that cannot be written is refused before the work (listen prints its
// summary line only after listening, so an error alone on standard error
// shows that nothing was listened to).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/recordings.h"
#include "tests/support/run_process.h"
#include "tests/support/sample_lines.h"
#include "tests/support/temp_dir.h"

namespace mrv {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;

class CliOutput : public testing::Test {
 protected:
  static void SetUpTestSuite() { lines_ = synth::RandomFrames(2, 53); }

  void SetUp() override {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    typed_ = dir_.Write("three.txt", test::kThreeSampleLines);
    recording_ = test::WriteRecording(dir_, "pass.wav", lines_);
  }

  test::ProcessResult Cli(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null") {
    return test::RunProcess(MRV_CLI, args, stdinPath);
  }
  // `command` run by the shell in the test's folder, `cli` standing for moruvex2-cli.
  test::ProcessResult Shell(const std::string& command) {
    return test::RunProcess("/bin/sh", {"-c", "cd '" + dir_.path().string() + "' && cli=" MRV_CLI "; " + command});
  }
  // The picture plot writes of the typed file's item 0, through a new file.
  std::string Picture() {
    const std::string bmp = dir_.File("reference.bmp");
    EXPECT_EQ(Cli({"plot", typed_, "0", "-o", bmp}).status, 0);
    return ReadAll(bmp);
  }

  static std::vector<std::string> lines_;
  test::TempDir dir_;
  std::string typed_, recording_;
};
std::vector<std::string> CliOutput::lines_;

TEST_F(CliOutput, TheInputItselfIsRefusedBeforeTheWork) {
  const std::string link = dir_.File("link.txt"), hard = dir_.File("hard.txt"), recLink = dir_.File("link.wav");
  fs::create_symlink(typed_, link);
  fs::create_hard_link(typed_, hard);
  fs::create_symlink(recording_, recLink);
  const std::string typedBytes = ReadAll(typed_), recordingBytes = ReadAll(recording_);
  struct Case {
    const char* what;
    std::vector<std::string> args;  // the output name last
    std::string stdinPath;
  } const cases[] = {
      {"plot onto its file", {"plot", typed_, "0", "-o", typed_}, "/dev/null"},
      {"plot onto a link to its file", {"plot", typed_, "0", "-o", link}, "/dev/null"},
      {"plot of a link onto a hard link", {"plot", link, "0", "--output=" + hard}, "/dev/null"},
      {"plot of standard input onto the file it comes from", {"plot", "-", "0", "-o", typed_}, typed_},
      {"listen onto its recording", {"listen", recording_, "-o", recording_}, "/dev/null"},
      {"listen onto a link to its recording", {"listen", recording_, "-o", recLink}, "/dev/null"},
      {"listen to standard input onto the file it comes from", {"listen", "-", "-o", recording_}, recording_},
  };
  for (const Case& c : cases) {
    std::string output = c.args.back();
    if (output.rfind("--output=", 0) == 0) output = output.substr(9);
    const test::ProcessResult run = Cli(c.args, c.stdinPath);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, "moruvex2-cli: " + output + ": is the input file, which the output would replace; name another file\n")
        << c.what;
    EXPECT_EQ(ReadAll(typed_), typedBytes) << c.what;
    EXPECT_EQ(ReadAll(recording_), recordingBytes) << c.what;
    EXPECT_TRUE(fs::is_symlink(link) && fs::is_symlink(recLink)) << c.what;
  }
}

TEST_F(CliOutput, DashIsStandardOutput) {
  const test::ProcessResult plot = Shell("$cli plot three.txt 0 -o -");
  EXPECT_EQ(plot.status, 0) << plot.err;
  EXPECT_EQ(plot.out, Picture());
  const test::ProcessResult listen = Shell("$cli listen pass.wav --output=-");
  EXPECT_EQ(listen.status, 0) << listen.err;
  EXPECT_EQ(listen.out, test::TelemetryText(lines_));
  EXPECT_FALSE(fs::exists(dir_.path() / "-"));

  // A picture is not poured onto a terminal (script(1) gives the command one);
  // the text of the frames is.
  const test::ProcessResult onTerminal = Shell("script -qec \"$cli plot three.txt 0 -o -\" /dev/null");
  EXPECT_EQ(onTerminal.status, 1);
  EXPECT_NE(onTerminal.out.find("moruvex2-cli: -: standard output is a terminal; redirect it or name a file"),
            std::string::npos)
      << onTerminal.out;
  const test::ProcessResult textOnTerminal = Shell("script -qec \"$cli listen pass.wav -o -\" /dev/null");
  EXPECT_EQ(textOnTerminal.status, 0);
  EXPECT_NE(textOnTerminal.out.find(lines_[0]), std::string::npos)
      << textOnTerminal.out;
}

// A FIFO, /dev/stdout on a pipe, /dev/null, a full device: nothing can be put
// in their place, so the bytes go into them as a shell's redirection sends them.
TEST_F(CliOutput, WhatIsNotARegularFileIsWrittenInto) {
  const std::string picture = Picture(), text = test::TelemetryText(lines_);
  ASSERT_EQ(::mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  // A writer that never opened the FIFO would leave its reader waiting: an
  // open for reading and writing, which never waits, lets it go.
  const std::string kReleaseReader = "s=$?; : <>fifo; wait; exit $s";
  struct Case {
    const char* what;
    std::string command;  // writes what it got to got.out, if anything
    int status;
    std::string got;       // in got.out
    std::string err;       // the end of standard error
  } const cases[] = {
      {"plot into a FIFO", "cat fifo > got.out & $cli plot three.txt 0 -o fifo; " + kReleaseReader, 0, picture, ""},
      {"listen into a FIFO", "cat fifo > got.out & $cli listen pass.wav -o fifo; " + kReleaseReader, 0, text, " dB\n"},
      {"plot to /dev/stdout on a pipe", "$cli plot three.txt 0 -o /dev/stdout | cat > got.out", 0, picture, ""},
      {"listen to /dev/stdout on a pipe", "$cli listen pass.wav -o /dev/stdout | cat > got.out", 0, text, " dB\n"},
      {"plot into /dev/null", "$cli plot three.txt 0 -o /dev/null", 0, "", ""},
      {"listen into /dev/full", "$cli listen pass.wav -o /dev/full", 1, "", "moruvex2-cli: /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_.path() / "got.out");
    const test::ProcessResult run = Shell(c.command);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(ReadAll(dir_.File("got.out")), c.got) << c.what;
    EXPECT_TRUE(run.err.size() >= c.err.size() && run.err.compare(run.err.size() - c.err.size(), c.err.size(), c.err) == 0)
        << c.what << ": " << run.err;
  }
  EXPECT_TRUE(fs::is_fifo(dir_.path() / "fifo"));
}

TEST_F(CliOutput, ANameThatCannotBeWrittenIsRefusedBeforeTheWork) {
  fs::create_directory(dir_.path() / "folder");
  fs::create_symlink("loop-b", dir_.path() / "loop-a");
  fs::create_symlink("loop-a", dir_.path() / "loop-b");
  const std::string kept = dir_.Write("kept.txt", "old frames");
  fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    std::string name;
    const char* reason;
  };
  std::vector<Case> cases = {
      {dir_.File("folder"), "Is a directory"},
      {dir_.File("missing/frames.txt"), "No such file or directory"},
      {dir_.File("loop-a"), "Too many levels of symbolic links"},
      {kept, "Permission denied"},
  };
  if (::geteuid() == 0) {
    // A disk is never written over (our own node; nothing ever opens it).
    const std::string disk = dir_.File("disk");
    ASSERT_EQ(::mknod(disk.c_str(), S_IFBLK | 0600, makedev(7, 250)), 0);
    cases.push_back({disk, "is a block device; name a file"});
    // Links another user planted in a shared folder such as /tmp lead
    // nowhere, into a device no more than into a file.
    const fs::path shared = dir_.path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    for (const char* to : {"/dev/null", "kept.txt"}) {
      const fs::path planted = shared / fs::path(to).filename();
      fs::create_symlink(fs::path(to).is_absolute() ? fs::path(to) : dir_.path() / to, planted);
      ASSERT_EQ(::lchown(planted.c_str(), 4321, 4321), 0);
      cases.push_back({planted.string(), "Permission denied (a link that another user made in a shared folder)"});
    }
  }
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"listen", recording_, "-o", c.name},
                                                 std::vector<std::string>{"plot", typed_, "1", "-o", c.name}}) {
      const test::ProcessResult run = Cli(args);
      EXPECT_EQ(run.status, 1) << args[0] << " " << c.name;
      EXPECT_EQ(run.err, "moruvex2-cli: " + c.name + ": " + c.reason + "\n") << args[0];
    }
  }
  EXPECT_EQ(ReadAll(kept), "old frames");
  EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

}  // namespace
}  // namespace mrv
