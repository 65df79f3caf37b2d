// moruvex2-cli bars and plot, run as the real program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kThreeFrames =
    "HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF\r\n"
    "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F\r\n"
    "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F\r\n";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class BarsPlotTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("mrv-bars-plot-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    three_ = Write("three.txt", kThreeFrames);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Runs moruvex2-cli with `args`, without a display.
  Outcome Run(const std::vector<std::string>& args) {
    const std::string outPath = (dir_ / "stdout").string();
    const std::string errPath = (dir_ / "stderr").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{MRV_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
          entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
        env.push_back(entry);
      }
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
      int wstatus = 0;
      ::waitpid(pid, &wstatus, 0);
      outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    return outcome;
  }

  fs::path dir_;
  std::string three_;
};

TEST_F(BarsPlotTest, BarsOfOneItemIsTheBarGraphTextByteForByte) {
  const Outcome run = Run({"bars", three_, "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "太陽角 (# 5deg)\r\n"
                     "\r\n"
                     " ( Data 1 )   140.5[deg] : " + std::string(28, '#') + "\r\n"
                     " ( Data 2 )    17.5[deg] : ####\r\n"
                     " ( Data 3 )    17.5[deg] : ####\r\n");
}

TEST_F(BarsPlotTest, BarsAllIsTheAllItemsReport) {
  const Outcome run = Run({"bars", three_, "all"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string head = "太陽電池発生電流 (# 50mA)\r\n"
                           " ( Data 1 )  1205.9[mA] : " + std::string(24, '#') + "\r\n";
  EXPECT_EQ(run.out.substr(0, head.size()), head);
  EXPECT_NE(run.out.find("\r\n\r\nバッテリ充放電電流 (# -20mA)\r\n"
                         " ( Data 1 )  -608.4[mA] : " + std::string(30, '#') + "\r\n"),
            std::string::npos);
  const std::string tail = "\r\n\r\n太陽角 (# 5deg)\r\n"
                           " ( Data 1 )   140.5 [d] : " + std::string(28, '#') + "\r\n"
                           " ( Data 2 )    17.5 [d] : ####\r\n"
                           " ( Data 3 )    17.5 [d] : ####\r\n";
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
}

TEST_F(BarsPlotTest, WrongArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"bars", three_, "13"},   {"bars", three_, "-1"}, {"bars", three_, "x"},
      {"bars", three_},         {"bars", three_, "1", "2"},
      {"plot", three_, "13", "-o", "g.bmp"}, {"plot", three_, "all", "-o", "g.bmp"},
      {"plot", three_, "2"},    {"plot", three_, "2", "-o"},
      {"plot", three_, "2", "-o", "g.bmp", "--size", "0x10"},
      {"plot", three_, "2", "-o", "g.bmp", "--size", "640"},
      {"plot", three_, "2", "-o", "g.bmp", "--frames"}};
  for (const auto& args : cases) {
    const Outcome run = Run(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find("Usage"), std::string::npos) << shown;
  }
  EXPECT_FALSE(fs::exists("g.bmp"));
}

TEST_F(BarsPlotTest, AFileThatIsNotTelemetryOrCannotBeReadFails) {
  const std::string text = Write("note.txt", "hello\r\n");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"bars", text, "1"}, {"plot", text, "1", "-o", (dir_ / "n.bmp").string()}}) {
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "データが正しくありません。\n");
  }
  const Outcome missing = Run({"bars", (dir_ / "none.txt").string(), "all"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "n.bmp"));
}

// Width, height and bits per pixel of a BMP file, and the colour of one pixel
// (top-left origin) as 0xRRGGBB.
struct Bmp {
  std::string bytes;
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return v;
  }
  std::uint32_t Width() const { return U32(18); }
  std::uint32_t Height() const { return U32(22); }
  std::uint32_t Bits() const { return U32(28) & 0xFFFF; }
  std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t row = (Width() * 3 + 3) / 4 * 4;
    const std::size_t at = U32(10) + (Height() - 1 - y) * row + x * 3;
    return static_cast<unsigned char>(bytes.at(at + 2)) << 16 |
           static_cast<unsigned char>(bytes.at(at + 1)) << 8 |
           static_cast<unsigned char>(bytes.at(at));
  }
};

TEST_F(BarsPlotTest, PlotWritesTheLineGraphAsABmpOfTheWindowSize) {
  const fs::path out = dir_ / "graph.bmp";
  const Outcome run = Run({"plot", three_, "2", "-o", out.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Bmp bmp{ReadFile(out)};
  ASSERT_GT(bmp.bytes.size(), 54u);
  EXPECT_EQ(bmp.bytes.substr(0, 2), "BM");
  EXPECT_EQ(bmp.Width(), 659u);
  EXPECT_EQ(bmp.Height(), 488u);
  EXPECT_EQ(bmp.Bits(), 24u);
  // The first frame is the maximum: a red marker at (0, 1); white in the corner.
  EXPECT_EQ(bmp.Pixel(54, 37), 0xFF0000u);
  EXPECT_EQ(bmp.Pixel(3, 484), 0xFFFFFFu);

  const fs::path small = dir_ / "small";  // no extension: written as given
  const Outcome sized = Run({"plot", three_, "0", "--size", "320x200", "-o", small.string()});
  EXPECT_EQ(sized.status, 0) << sized.err;
  const Bmp smallBmp{ReadFile(small)};
  ASSERT_GT(smallBmp.bytes.size(), 54u);
  EXPECT_EQ(smallBmp.Width(), 320u);
  EXPECT_EQ(smallBmp.Height(), 200u);
}

TEST_F(BarsPlotTest, PlotOfOneFrameFailsAndLeavesAnExistingPicture) {
  const std::string one = Write("one.txt", std::string(kThreeFrames).substr(0, 76));
  const std::string existing = Write("old.bmp", "old picture");
  const Outcome run = Run({"plot", one, "2", "-o", existing});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("two frames"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(existing), "old picture");
}

TEST_F(BarsPlotTest, APictureThatCannotBeWrittenNamesTheFileAndTheReason) {
  const std::string missing = (dir_ / "no-such-folder" / "graph.bmp").string();
  const Outcome run = Run({"plot", three_, "2", "-o", missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "moruvex2-cli: " + missing + ": No such file or directory\n");

  fs::create_directory(dir_ / "folder");
  const Outcome folder = Run({"plot", three_, "2", "-o", (dir_ / "folder").string()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find((dir_ / "folder").string() + ": "), std::string::npos);

  if (::geteuid() != 0) {  // permissions do not hold back root
    fs::create_directory(dir_ / "locked");
    const std::string existing = Write("locked/old.bmp", "old picture");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const Outcome locked = Run({"plot", three_, "2", "-o", existing});
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.err.find(existing + ": "), std::string::npos) << locked.err;
    EXPECT_EQ(ReadFile(existing), "old picture");
  }
}

}  // namespace
