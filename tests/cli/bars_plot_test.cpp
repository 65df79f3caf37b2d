// moruvex2-cli bars and plot, run as the real program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/sample_lines.h"
#include "tests/support/temp_dir.h"

namespace mrv {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;

// Runs the bars and plot commands as child processes on small telemetry files, and checks text
// output byte for byte and pictures pixel by pixel. SetUp clears the display variables and writes
// the three-frame file that many tests share. Pictures are read back through Bmp, which decodes
// the header fields and single pixels straight from the file's bytes. The failure tests also look
// at what stays on disk, since a failed plot must leave an earlier picture as it was.
class BarsPlotTest : public testing::Test {
 protected:
  void SetUp() override {
    // No display: plot must do without one.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    three_ = dir_.Write("three.txt", test::kThreeSampleLines);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    return dir_.Write(name, bytes);
  }
  test::ProcessResult Run(const std::vector<std::string>& args) {
    return test::RunProcess(MRV_CLI, args);
  }
  fs::path Path(const std::string& name) const { return dir_.path() / name; }

  test::TempDir dir_;
  std::string three_;
};

TEST_F(BarsPlotTest, BarsOfOneItemIsTheBarGraphTextByteForByte) {
  const test::ProcessResult run = Run({"bars", three_, "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The number of marks is the value divided by the step in the heading, rounded: 140.5 / 5 = 28.1
  // gives 28 marks, and 17.5 / 5 = 3.5 gives 4.
  EXPECT_EQ(run.out, "太陽角 (# 5deg)\r\n"
                     "\r\n"
                     " ( Data 1 )   140.5[deg] : " + std::string(28, '#') + "\r\n"
                     " ( Data 2 )    17.5[deg] : ####\r\n"
                     " ( Data 3 )    17.5[deg] : ####\r\n");
}

TEST_F(BarsPlotTest, BarsAllIsTheAllItemsReport) {
  const test::ProcessResult run = Run({"bars", three_, "all"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string head = "太陽電池発生電流 (# 50mA)\r\n"
                           " ( Data 1 )  1205.9[mA] : " + std::string(24, '#') + "\r\n";
  // 1205.9 / 50 = 24.1 gives the 24 marks of the first row.
  EXPECT_EQ(run.out.substr(0, head.size()), head);
  // A negative step draws bars for negative values: -608.4 / -20 = 30.4 gives 30 marks.
  EXPECT_NE(run.out.find("\r\n\r\nバッテリ充放電電流 (# -20mA)\r\n"
                         " ( Data 1 )  -608.4[mA] : " + std::string(30, '#') + "\r\n"),
            std::string::npos);
  // The report on all items writes the unit of this item as [d], where the single graph has [deg].
  const std::string tail = "\r\n\r\n太陽角 (# 5deg)\r\n"
                           " ( Data 1 )   140.5 [d] : " + std::string(28, '#') + "\r\n"
                           " ( Data 2 )    17.5 [d] : ####\r\n"
                           " ( Data 3 )    17.5 [d] : ####\r\n";
  // Must come before the subtraction below, which would wrap around for output shorter than the
  // tail.
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
}

TEST_F(BarsPlotTest, WrongArgumentsAreUsageErrors) {
  // The same word can be right for one command and wrong for the other: bars takes "all", plot
  // does not. Item 13 is past the last one, a size needs both numbers and neither may be 0, and an
  // option at the end lacks its value.
  const std::vector<std::vector<std::string>> cases = {
      {"bars", three_, "13"},   {"bars", three_, "-1"}, {"bars", three_, "x"},
      {"bars", three_},         {"bars", three_, "1", "2"},
      {"plot", three_, "13", "-o", "g.bmp"}, {"plot", three_, "all", "-o", "g.bmp"},
      {"plot", three_, "2"},    {"plot", three_, "2", "-o"},
      {"plot", three_, "2", "-o", "g.bmp", "--size", "0x10"},
      {"plot", three_, "2", "-o", "g.bmp", "--size", "640"},
      {"plot", three_, "2", "-o", "g.bmp", "--frames"}};
  for (const auto& args : cases) {
    const test::ProcessResult run = Run(args);
    // The joined arguments tell which case failed, as the checks are the same for each.
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find("Usage"), std::string::npos) << shown;
  }
  // The cases name the picture without a folder, so a wrongly written one would land in the
  // working directory.
  EXPECT_FALSE(fs::exists("g.bmp"));
}

TEST_F(BarsPlotTest, AFileThatIsNotTelemetryOrCannotBeReadFails) {
  const std::string text = Write("note.txt", "hello\r\n");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"bars", text, "1"}, {"plot", text, "1", "-o", Path("n.bmp").string()}}) {
    const test::ProcessResult run = Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Text that can be read but is no telemetry gets this fixed message. A file that cannot be
    // opened is reported by its name instead, as checked below.
    EXPECT_EQ(run.err, "データが正しくありません。\n");
  }
  const test::ProcessResult missing = Run({"bars", Path("none.txt").string(), "all"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("n.bmp")));
}

// Width, height and bits per pixel of a BMP file, and the colour of one pixel
// (top-left origin) as 0xRRGGBB.
struct Bmp {
  std::string bytes;
  // Puts four little-endian bytes together from the highest down: 93 02 00 00 gives 0x293 = 659.
  // at() throws past the end, so a short file fails the test and no stray memory is read.
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return v;
  }
  std::uint32_t Width() const { return U32(18); }
  std::uint32_t Height() const { return U32(22); }
  // The field is 16 bits wide. The mask cuts off the two bytes after it, which belong to the next
  // field.
  std::uint32_t Bits() const { return U32(28) & 0xFFFF; }
  // Works for 24-bit pictures with a positive height, whose rows are stored from the bottom up,
  // each padded to a multiple of 4 bytes: 659 pixels take 1977 bytes, stored as 1980. U32(10) is
  // where the pixels start. Each pixel is stored as blue, green, red, so the bytes are put
  // together in reverse.
  std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t row = (Width() * 3 + 3) / 4 * 4;
    const std::size_t at = U32(10) + (Height() - 1 - y) * row + x * 3;
    return static_cast<unsigned char>(bytes.at(at + 2)) << 16 |
           static_cast<unsigned char>(bytes.at(at + 1)) << 8 |
           static_cast<unsigned char>(bytes.at(at));
  }
};

TEST_F(BarsPlotTest, PlotWritesTheLineGraphAsABmpOfTheWindowSize) {
  const fs::path out = Path("graph.bmp");
  const test::ProcessResult run = Run({"plot", three_, "2", "-o", out.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Bmp bmp{ReadAll(out)};
  // The two headers take 14 + 40 bytes, so a longer file has pixels and the header reads below
  // stay within it.
  ASSERT_GT(bmp.bytes.size(), 54u);
  EXPECT_EQ(bmp.bytes.substr(0, 2), "BM");
  EXPECT_EQ(bmp.Width(), 659u);
  EXPECT_EQ(bmp.Height(), 488u);
  EXPECT_EQ(bmp.Bits(), 24u);
  // The first frame is the maximum: a red marker at (0, 1); white in the corner.
  EXPECT_EQ(bmp.Pixel(54, 37), 0xFF0000u);
  EXPECT_EQ(bmp.Pixel(3, 484), 0xFFFFFFu);

  const fs::path small = Path("small");  // no extension: written as given
  const test::ProcessResult sized = Run({"plot", three_, "0", "--size", "320x200", "-o", small.string()});
  EXPECT_EQ(sized.status, 0) << sized.err;
  const Bmp smallBmp{ReadAll(small)};
  ASSERT_GT(smallBmp.bytes.size(), 54u);
  // --size replaces the default 659 x 488 seen above.
  EXPECT_EQ(smallBmp.Width(), 320u);
  EXPECT_EQ(smallBmp.Height(), 200u);
}

// Structure temperature 1 of 5.4, 6.1 and -0.1: the running maximum is the
// text "-0.1", yet every marker lies in the picture with its true sign.
// Structure temperature 1 of 5.4, 6.1, -0.1, -12.1 and 10.4: divided by 12.1,
// the frame grows to -1 below zero, with a line at zero.
TEST_F(BarsPlotTest, PlotOfValuesOfBothSignsKeepsEveryPointInThePicture) {
  std::string file;
  // Swaps the two hex digits at positions 60 and 61 and leaves the rest of the sample line as it
  // is, so the five frames differ in this one value.
  for (const char* byte : {"C5", "C3", "D3", "F2", "B8"}) file += test::kSampleLine1.substr(0, 60) + byte + test::kSampleLine1.substr(62) + "\r\n";
  const fs::path out = Path("mixed.bmp");
  const test::ProcessResult run = Run({"plot", Write("mixed.txt", file), "8", "-o", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bmp bmp{ReadAll(out)};
  ASSERT_GT(bmp.bytes.size(), 54u);
  // Pixel of frame f at ratio y on 659 x 488 for n = 4, y from 1.1 to -1.2.
  auto x = [](double f) { return static_cast<std::uint32_t>((f + 0.4) / 4.8 * 659); };
  // The ratio 1.1 is the top edge and -1.2 the bottom, 2.3 in all. Zero falls on 1.1 / 2.3 * 488 =
  // 233 and -1 on 445, both cut to whole pixels.
  auto y = [](double r) { return static_cast<std::uint32_t>((1.1 - r) / 2.3 * 488); };
  const double values[] = {5.4, 6.1, -0.1, -12.1, 10.4};
  for (int f = 0; f < 5; ++f) EXPECT_EQ(bmp.Pixel(x(f), y(values[f] / 12.1)), 0xFF0000u) << f;
  // The dot of the third frame sits just below the line at zero, not above it.
  EXPECT_EQ(bmp.Pixel(x(2), y(-0.1 / 12.1) + 4), 0xFF0000u);
  // Halfway between two frames no marker covers the line.
  EXPECT_EQ(bmp.Pixel(x(0.5), y(0.0)), 0x000000u);
  EXPECT_EQ(bmp.Pixel(x(0.5), y(-1.0)), 0x000000u);  // the frame axis
}

TEST_F(BarsPlotTest, PlotOfOneFrameFailsAndLeavesAnExistingPicture) {
  const std::string one = Write("one.txt", test::kSampleLine1 + "\r\n");
  const std::string existing = Write("old.bmp", "old picture");
  const test::ProcessResult run = Run({"plot", one, "2", "-o", existing});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("two frames"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // The run fails for want of a second frame, and the file already under that name must keep its
  // content.
  EXPECT_EQ(ReadAll(existing), "old picture");
}

TEST_F(BarsPlotTest, APictureThatCannotBeWrittenNamesTheFileAndTheReason) {
  const std::string missing = (Path("no-such-folder") / "graph.bmp").string();
  const test::ProcessResult run = Run({"plot", three_, "2", "-o", missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "moruvex2-cli: " + missing + ": No such file or directory\n");

  fs::create_directory(Path("folder"));
  const test::ProcessResult folder = Run({"plot", three_, "2", "-o", Path("folder").string()});
  EXPECT_EQ(folder.status, 1);
  // Only the path is checked here, not the wording of the reason.
  EXPECT_NE(folder.err.find(Path("folder").string() + ": "), std::string::npos);

  // Each link points to the other by a relative name, so following either of them never reaches a
  // file.
  fs::create_symlink("loop-b.bmp", Path("loop-a.bmp"));
  fs::create_symlink("loop-a.bmp", Path("loop-b.bmp"));
  const test::ProcessResult loop = Run({"plot", three_, "2", "-o", Path("loop-a.bmp").string()});
  EXPECT_EQ(loop.status, 1);
  EXPECT_EQ(loop.err, "moruvex2-cli: " + Path("loop-a.bmp").string() + ": Too many levels of symbolic links\n");
  // The link itself must survive: putting a new file in its place would make the write succeed but
  // destroy the link.
  EXPECT_TRUE(fs::is_symlink(Path("loop-a.bmp")));
  EXPECT_EQ(fs::read_symlink(Path("loop-a.bmp")), "loop-b.bmp");

  const std::string readOnly = Write("read-only.bmp", "old picture");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // This stands outside the check for root below, so the refusal is expected whichever user runs
  // the test.
  const test::ProcessResult refused = Run({"plot", three_, "2", "-o", readOnly});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "moruvex2-cli: " + readOnly + ": Permission denied\n");
  EXPECT_EQ(ReadAll(readOnly), "old picture");

  if (::geteuid() != 0) {  // permissions do not hold back root
    fs::create_directory(Path("locked"));
    const std::string existing = Write("locked/old.bmp", "old picture");
    // The old picture has to be written before this, since the folder then allows no new entries.
    // The file itself stays writable, so it is the folder that stands in the way.
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    const test::ProcessResult locked = Run({"plot", three_, "2", "-o", existing});
    // Given back before the checks, because files in a folder without write permission cannot be
    // deleted afterwards.
    fs::permissions(Path("locked"), fs::perms::owner_all);
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.err.find(existing + ": "), std::string::npos) << locked.err;
    EXPECT_EQ(ReadAll(existing), "old picture");
  }
}

}  // namespace
}  // namespace mrv
