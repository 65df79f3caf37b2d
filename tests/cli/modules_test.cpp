// What moruvex2-cli loads: a command on a typed file loads neither the
// listening (libsndfile, liquid-dsp and their codecs) nor Qt; a recording
// loads the listening module, the Shift_JIS bytes and saving a file the
// output module (Qt Core), `plot` the picture module (Qt Gui). Installed
// elsewhere it finds its modules in lib/moruvex2/modules beside its bin/, and
// without them it says what cannot be done.
#include <gtest/gtest.h>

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

// The libraries of each module, as the dynamic loader names them when it
// maps them.
const std::vector<std::string> kListening = {"libsndfile.so", "libliquid.so", "moruvex2-listen.so"};
const std::vector<std::string> kOutput = {"libQt6Core.so", "moruvex2-output.so"};
const std::vector<std::string> kPictures = {"libQt6Gui.so", "moruvex2-plot.so"};

// The files the dynamic loader mapped while `program` ran `args`: its
// LD_DEBUG=files trace, which goes to standard error.
std::string LoadedFiles(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> command = {"LD_DEBUG=files", program};
  command.insert(command.end(), args.begin(), args.end());
  return test::RunProcess("/usr/bin/env", command).err;
}

bool Loaded(const std::string& trace, const std::string& library) {
  return trace.find("file=" + library) != std::string::npos ||
         trace.find("/" + library) != std::string::npos;
}

class CliModules : public testing::Test {
 protected:
  void SetUp() override {
    typed_ = dir_.Write("three.txt", test::kSampleLine1 + "\r\n" + test::kSampleLine2 + "\r\n" +
                                         test::kSampleLine3 + "\r\n");
    recording_ = test::WriteRecording(dir_, "pass.wav", {test::kSampleLine1});
  }
  test::TempDir dir_;
  std::string typed_, recording_;
};

TEST_F(CliModules, EachCommandLoadsOnlyWhatItsInputNeeds) {
  const std::string bmp = dir_.File("g.bmp");
  const std::string frames = dir_.File("frames.txt");
  const struct {
    std::vector<std::string> args;
    bool listening, output, pictures;
  } cases[] = {
      {{"--version"}, false, false, false},
      {{"--help"}, false, false, false},
      {{"report", typed_}, false, false, false},
      {{"csv", typed_}, false, false, false},
      {{"bars", typed_, "all"}, false, false, false},
      {{"report", "--sjis", typed_}, false, true, false},
      {{"plot", typed_, "4", "-o", bmp}, false, true, true},  // -o is checked as every output is
      {{"report", recording_}, true, false, false},
      {{"listen", recording_}, true, false, false},
      {{"listen", recording_, "-o", frames}, true, true, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    const std::string trace = LoadedFiles(MRV_CLI, c.args);
    ASSERT_NE(trace.find("file="), std::string::npos) << "no loader trace for" << shown;
    for (const std::string& library : kListening) EXPECT_EQ(Loaded(trace, library), c.listening) << library << shown;
    EXPECT_EQ(Loaded(trace, kOutput[0]), c.output) << kOutput[0] << shown;
    EXPECT_EQ(Loaded(trace, kOutput[1]), c.output) << kOutput[1] << shown;
    for (const std::string& library : kPictures) EXPECT_EQ(Loaded(trace, library), c.pictures) << library << shown;
  }
}

// The program copied into a prefix of its own, as an installation puts it.
TEST_F(CliModules, AnInstalledProgramTakesItsModulesFromBesideItsBin) {
  const fs::path bin = dir_.path() / "prefix" / "bin";
  fs::create_directories(bin);
  const std::string cli = (bin / "moruvex2-cli").string();
  fs::copy_file(MRV_CLI, cli);
  const std::string bmp = dir_.File("g.bmp");

  // Without its modules: what needs one fails with its reason, the rest works.
  const test::ProcessResult plot = test::RunProcess(cli, {"plot", typed_, "4", "-o", bmp});
  EXPECT_EQ(plot.status, 1);
  EXPECT_EQ(plot.err, "moruvex2-cli: " + bmp + ": files cannot be saved: moruvex2-output.so is not installed\n");
  EXPECT_FALSE(fs::exists(bmp));
  const test::ProcessResult heard = test::RunProcess(cli, {"report", recording_});
  EXPECT_EQ(heard.status, 1);
  EXPECT_EQ(heard.out, "");
  EXPECT_EQ(heard.err, "moruvex2-cli: recordings cannot be read: moruvex2-listen.so is not installed\n");
  const test::ProcessResult sjis = test::RunProcess(cli, {"report", "--sjis", typed_});
  EXPECT_EQ(sjis.status, 1);
  EXPECT_EQ(sjis.out, "");
  EXPECT_EQ(sjis.err, "moruvex2-cli: Shift_JIS cannot be written: moruvex2-output.so is not installed\n");
  const test::ProcessResult typed = test::RunProcess(cli, {"report", typed_});
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(typed.out, test::RunProcess(MRV_CLI, {"report", typed_}).out);

  // With them in lib/moruvex2/modules beside bin/.
  const fs::path modules = dir_.path() / "prefix" / "lib" / "moruvex2" / "modules";
  fs::create_directories(modules);
  for (const char* module : {"moruvex2-listen.so", "moruvex2-output.so", "moruvex2-plot.so"}) {
    fs::create_symlink(fs::path(MRV_MODULES_DIR) / module, modules / module);
  }
  const test::ProcessResult drawn = test::RunProcess(cli, {"plot", typed_, "4", "-o", bmp});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(fs::exists(bmp));
  const test::ProcessResult listened = test::RunProcess(cli, {"listen", recording_});
  EXPECT_EQ(listened.status, 0) << listened.err;
  EXPECT_EQ(listened.out, test::RunProcess(MRV_CLI, {"listen", recording_}).out);
  EXPECT_EQ(listened.out.rfind("HI HI ", 0), 0u) << listened.out;
  const std::string frames = dir_.File("frames.txt");
  const test::ProcessResult saved = test::RunProcess(cli, {"listen", recording_, "-o", frames});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(test::ReadAll(frames), listened.out);
  EXPECT_EQ(test::RunProcess(cli, {"report", "--sjis", typed_}).out,
            test::RunProcess(MRV_CLI, {"report", "--sjis", typed_}).out);
}

}  // namespace
}  // namespace mrv
