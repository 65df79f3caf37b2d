/*
 * Checks the decoding of telemetry text from whole files down to single equations. The first group
 * runs complete inputs through the decode functions and compares the report, the tables and maxima
 * left in the store, and the progress calls. The later groups write decimal byte texts straight
 * into TlmByte and call one decoder, so that a wrong bit or coefficient shows up without the line
 * parser in between. The store links the two levels: decoders read bytes of a row from it and
 * write value texts and maxima back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "decode/decode_run.h"
#include "decode/tlm_file.h"
#include "tests/support/sample_lines.h"
#include "tests/support/store_values.h"
#include "tests/support/temp_dir.h"

namespace mrv {
namespace {

using test::kSampleBlock1;
using test::kSampleLine1;
using test::kSampleLine2;
using test::kSampleLine3;

// The CR LF that ends a text yields no extra empty entry, so the counts below are counts of real
// lines.
constexpr auto Lines = test::CrLfLines;
constexpr auto Characters = test::CodePoints;

// Records what the decode run tells its progress indicator, in order.
class RecordingProgress : public ProgressSink {
 public:
  std::vector<std::string> calls;
  std::vector<int> percents;

  // The percentage is worked out by ProgressPercent, so the expected lists check its rounding as
  // well as the number of calls.
  void ShowProgress(int done, int total) override {
    calls.push_back("progress");
    percents.push_back(ProgressPercent(done, total));
  }
  void CloseProgress() override { calls.push_back("close"); }
};

// The progress record is renewed for every Decode call, but the store is kept for the whole test.
// Tests that decode twice depend on this to see what an earlier run leaves behind.
class DecodeRun : public ::testing::Test {
 protected:
  DecodeResult Decode(const std::string& bytes) {
    ui = RecordingProgress();
    return DecodeTlmBytes(store, bytes, ui);
  }
  static std::string Frames(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
  }

  TelemetryStore store;
  RecordingProgress ui;
};

TEST_F(DecodeRun, FirstSampleLineGivesItsBlock) {
  const DecodeResult result = Decode(Frames({kSampleLine1}));
  ASSERT_TRUE(result.accepted);
  EXPECT_EQ(result.report, kSampleBlock1);
  EXPECT_EQ(result.rawText, kSampleLine1 + "\r\n");
  EXPECT_EQ(store.DataLast, 0);
  EXPECT_EQ(ui.percents, std::vector<int>({100}));
  // With a single frame, each maximum must be that frame's own value.
  for (int k = 0; k < kItems; ++k) EXPECT_EQ(store.MaxValue[k], ItemValueText(store, k, 0)) << k;
  // Column 11 holds the sun angle byte. Its value goes to SunValue, so the cell in TlmValue stays
  // blank.
  EXPECT_EQ(store.TlmValue[0][11], "        ");
}

TEST_F(DecodeRun, ThreeSampleLinesGiveThreeBlocksAndTheirMaxima) {
  const DecodeResult result = Decode(Frames({kSampleLine1, kSampleLine2, kSampleLine3}));
  const std::vector<std::string> lines = Lines(result.report);
  // A block takes 29 lines here, the last of them empty: 3 * 29 = 87, and the data headings stand
  // at 1, 30 and 59.
  ASSERT_EQ(lines.size(), 87u);
  EXPECT_EQ(lines[1], " データ 1");
  EXPECT_EQ(lines[30], " データ 2");
  EXPECT_EQ(lines[59], " データ 3");
  EXPECT_EQ(lines[86], "");
  EXPECT_EQ(result.report.substr(0, kSampleBlock1.size()), kSampleBlock1);
  EXPECT_EQ(store.DataLast, 2);
  // 1/3 and 2/3 of the lines round to 33 and 67.
  EXPECT_EQ(ui.percents, std::vector<int>({33, 67, 100}));
  EXPECT_EQ(ui.calls.back(), "close");
  EXPECT_EQ(store.MaxValue[0], " 16307.0");
  EXPECT_EQ(store.MaxValue[1], "   140.5");
  EXPECT_EQ(store.SpinValue[1], "  5253.0");
  EXPECT_EQ(store.SunValue[2], "    17.5");
}

TEST_F(DecodeRun, ProgressCountsEveryLineRead) {
  Decode(Frames({kSampleLine1, "", ""}));
  EXPECT_EQ(store.DataLines, 3);
  // The two empty lines count in the total but are not decoded, so the run ends at 1 of 3 and
  // never reports 100.
  EXPECT_EQ(ui.percents, std::vector<int>({33}));

  std::string eight;
  for (int i = 0; i < 8; ++i) eight += kSampleLine1 + "\r\n";
  Decode(eight);
  // Halves go to the even number: 12.5 becomes 12 and 37.5 becomes 38. FormatValue rounds its
  // halves differently, away from zero.
  EXPECT_EQ(ui.percents, std::vector<int>({12, 25, 38, 50, 62, 75, 88, 100}));

  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += kSampleLine1 + "\r\n";
  const DecodeResult result = Decode(sixty);
  EXPECT_EQ(result.frames, 50);
  // Decoding ends after 50 frames, yet the total stays 60: 50/60 gives 83.
  EXPECT_EQ(ui.percents.back(), 83);
  EXPECT_EQ(store.DataLast, 49);
}

TEST_F(DecodeRun, ShorterFileAfterLongerLeavesNoOldRows) {
  std::string five;
  for (int i = 0; i < 5; ++i) five += kSampleLine2 + "\r\n";
  Decode(five);
  const DecodeResult result = Decode(Frames({kSampleLine1, kSampleLine3}));
  EXPECT_EQ(Lines(result.report).size(), 58u);
  EXPECT_EQ(store.DataLast, 1);
  // Rows 2 to 4 were filled by the five-line file, so they are empty only if the tables are
  // cleared before the second file is stored.
  for (int r = 2; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) ASSERT_EQ(store.TlmByte[r][c], "") << r << "," << c;
  }
}

TEST_F(DecodeRun, RefusalShowsNothingClearsTheTablesAndKeepsEarlierValues) {
  Decode(Frames({kSampleLine1, kSampleLine2}));
  // The first line decides: mixed case in its opening, an opening with no data after it, an empty
  // line, zero bytes and no bytes at all are each refused, even when a proper line follows.
  const std::string refused[] = {
      "Hi HI A6 07\r\n",
      "HI HI\r\n" + kSampleLine1 + "\r\n",
      "\r\n" + kSampleLine1 + "\r\n",
      std::string(4096, '\0'),
      "",
  };
  // The store is not renewed between rounds, so the values of the one successful run must outlast
  // all five refusals.
  for (const std::string& bytes : refused) {
    const DecodeResult result = Decode(bytes);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(result.rawText, "");
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(ui.calls.empty());  // no progress, and the caller tells the user
    EXPECT_EQ(store.PresentRows(), 0);
    EXPECT_EQ(store.TlmValue[0][14], "        ");
    // What only a successful run writes stays from the earlier one.
    EXPECT_EQ(store.DataLast, 1);
    EXPECT_EQ(store.SpinValue[1], "  5253.0");
    EXPECT_EQ(store.MaxValue[0], " 16307.0");
  }
  // DecodeTlmFile is called directly here, so the record has to be reset by hand.
  ui = RecordingProgress();
  test::TempDir dir;
  const DecodeResult missing = DecodeTlmFile(store, dir.File("missing.txt"), ui);
  // Both flags are false for a file that cannot be opened; a file that was read but refused has
  // opened set. A caller can tell the two apart by this.
  EXPECT_FALSE(missing.accepted);
  EXPECT_FALSE(missing.opened);
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(DecodeRun, FileStreamAndBytesGiveTheSameResult) {
  // The second input is a UTF-16 little-endian byte order mark and ten characters. The length 20
  // is needed because the string constructor would otherwise stop at the first zero byte, and the
  // split literals keep \0 and 6 from merging into one octal escape.
  const std::string cases[] = {
      Frames({kSampleLine1, kSampleLine2, "wxyz"}),
      "\xFF\xFE" + std::string("H\0I\0 \0H\0I\0 \0""A\0""6\0\r\0\n\0", 20),
      "Hi HI A6 07\r\n",
  };
  test::TempDir dir;
  for (const std::string& bytes : cases) {
    // One store per route, so that leftovers from one cannot hide a difference in another.
    TelemetryStore fromFile, fromStream, fromBytes;
    NoProgress progress;
    std::istringstream in(bytes);
    const DecodeResult file = DecodeTlmFile(fromFile, dir.Write("tlm.txt", bytes), progress);
    const DecodeResult stream = DecodeTlmStream(fromStream, in, progress);
    const DecodeResult memory = DecodeTlmBytes(fromBytes, bytes, progress);
    for (const DecodeResult* other : {&stream, &memory}) {
      EXPECT_EQ(other->accepted, file.accepted);
      EXPECT_TRUE(other->opened);
      EXPECT_EQ(other->rawText, file.rawText);
      EXPECT_EQ(other->report, file.report);
      EXPECT_EQ(other->frames, file.frames);
      EXPECT_TRUE(std::equal(std::begin(file.invalidTokens), std::end(file.invalidTokens),
                             std::begin(other->invalidTokens)));
    }
    EXPECT_EQ(fromBytes.TlmValue, fromFile.TlmValue);
    EXPECT_EQ(fromStream.DataLines, fromFile.DataLines);
  }
}

TEST_F(DecodeRun, LowerCaseAndShortLinesDecode) {
  std::string lower = kSampleLine1;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Decode(Frames({lower})).report, kSampleBlock1);

  // A proper first line and a line of four letters: its bytes are all 0.
  const DecodeResult result = Decode(Frames({kSampleLine1, "wxyz"}));
  const std::vector<std::string> lines = Lines(result.report);
  ASSERT_EQ(lines.size(), 58u);
  // The second block starts at 29. A zero byte gives ON for the main relay, whose bit works the
  // other way round, and OFF for the text beside it.
  EXPECT_EQ(lines[29 + 3], "\u3000メインリレー\u3000\u3000\u3000ON    :  ＤＣＭ\u3000\u3000\u3000\u3000\u3000\u3000OFF");
  EXPECT_EQ(lines[29 + 17], "\u3000太陽電池発生電流\u3000\u3000\u3000\u3000\u3000     0.0 [mA]");
}

// ---- Status bytes -----------------------------------------------------------

class StatusBytes : public ::testing::Test {
 protected:
  // Telemetry bytes 1 to 3 stand in columns 2 to 4 as decimal text, the form in which the decoder
  // reads them.
  std::vector<std::string> StatusLines(int byte1, int byte2, int byte3) {
    store.TlmByte[0][1] = "0";
    store.TlmByte[0][2] = std::to_string(byte1);
    store.TlmByte[0][3] = std::to_string(byte2);
    store.TlmByte[0][4] = std::to_string(byte3);
    return Lines(DecodeStatusBytes(store, 0));
  }
  TelemetryStore store;
};

TEST_F(StatusBytes, SampleBytesGiveTheirStates) {
  const std::vector<std::string> lines = StatusLines(166, 7, 129);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "\u3000メインリレー\u3000\u3000\u3000ON    :  ＤＣＭ\u3000\u3000\u3000\u3000\u3000\u3000ON");
  EXPECT_EQ(lines[3], "\u3000地磁気センサー\u3000\u3000ON    :  ");
  EXPECT_EQ(lines[9], "\u3000ＣＰＵ RUN/RESET\u3000RUN   :  ");
}

TEST_F(StatusBytes, LineLengthsForAllZeroAndAllOneBits) {
  // Characters per line: the texts that leave a line open are 19 long (24 for
  // the CPU); the closing texts 11 to 16.
  const std::vector<std::size_t> zeros = {31, 31, 31, 19, 31, 32, 32, 19, 35, 24};
  // With all bits set there is one line more, since both packet rates are written and the second
  // takes a line of its own, 16 long. The 51 is two level texts of 19 and a closing text of 13.
  const std::vector<std::size_t> ones = {30, 35, 16, 30, 19, 30, 32, 51, 19, 35, 24};
  std::vector<std::size_t> lengths;
  for (const auto& line : StatusLines(0, 0, 0)) lengths.push_back(Characters(line));
  EXPECT_EQ(lengths, zeros);
  lengths.clear();
  for (const auto& line : StatusLines(255, 255, 255)) lengths.push_back(Characters(line));
  EXPECT_EQ(lengths, ones);
}

TEST_F(StatusBytes, EveryBitAtZeroAndOneGivesItsExactText) {
  // One bit set in one byte, all else 0: the lines of all zero bits with that
  // bit's text for 0 replaced by its text for 1.
  struct Case {
    int byte;  // telemetry byte 1, 2 or 3
    int bit;
    const char* one;
    const char* zero;
  };
  // The bits left out have tests of their own below: bits 3 and 4 of byte 1 and bits 4 and 5 of
  // byte 2 act in pairs, and bits 0 to 3 and 5 of byte 3 have no effect.
  const Case cases[] = {
      {1, 0, "\u3000メインリレー\u3000\u3000\u3000OFF   :  ", "\u3000メインリレー\u3000\u3000\u3000ON    :  "},
      {1, 1, "ＤＣＭ\u3000\u3000\u3000\u3000\u3000\u3000ON\r\n", "ＤＣＭ\u3000\u3000\u3000\u3000\u3000\u3000OFF\r\n"},
      {1, 2, "\u3000ＳＲＡＭ\u3000\u3000\u3000\u3000\u3000ON    :  ", "\u3000ＳＲＡＭ\u3000\u3000\u3000\u3000\u3000OFF   :  "},
      {1, 5, "\u3000ＪＴＡ\u3000\u3000\u3000\u3000\u3000\u3000ON    :  ", "\u3000ＪＴＡ\u3000\u3000\u3000\u3000\u3000\u3000OFF   :  "},
      {1, 6, "ＪＴＤ\u3000\u3000\u3000\u3000\u3000\u3000ON\r\n", "ＪＴＤ\u3000\u3000\u3000\u3000\u3000\u3000OFF\r\n"},
      {1, 7, "\u3000地磁気センサー\u3000\u3000ON    :  \r\n", "\u3000地磁気センサー\u3000\u3000OFF   :  \r\n"},
      {2, 0, "\u3000太陽センサー\u3000\u3000\u3000ON    :  ", "\u3000太陽センサー\u3000\u3000\u3000OFF   :  "},
      {2, 1, "ＵＶＣ\u3000\u3000\u3000\u3000\u3000\u3000ON\r\n", "ＵＶＣ\u3000\u3000\u3000\u3000\u3000\u3000OFF\r\n"},
      {2, 2, "\u3000ＵＶＣレベル\u3000\u3000\u30002     :  ", "\u3000ＵＢＣレベル\u3000\u3000\u30001     :  "},
      {2, 3, "ＰＣＵモード\u3000\u3000\u3000MANU\r\n", "ＰＣＵモード\u3000\u3000\u3000AUTO\r\n"},
      {2, 6, "バッテリモード\u3000\u3000TRIC\r\n", "バッテリモード\u3000\u3000FULL\r\n"},
      {2, 7, "\u3000バッテリロジック\u3000TRIC  :  \r\n", "\u3000バッテリロジック\u3000FULL  :  \r\n"},
      {3, 4, "\u3000デジトーカモード\u3000ON    :  ", "\u3000デジトーカモード\u3000OFF   :  "},
      {3, 6, "ＵＶＣ ACT/PAS\u3000\u3000ACT\r\n", "ＵＶＣ ACT/PAS\u3000\u3000PAS\r\n"},
      {3, 7, "\u3000ＣＰＵ RUN/RESET\u3000RUN   :  \r\n", "\u3000ＣＰＵ RUN/RESET\u3000RESET :  \r\n"},
  };
  auto text = [this](int byte1, int byte2, int byte3) {
    // Called only to fill the store. The text is then decoded again because the comparison needs
    // the CR LFs that StatusLines splits away.
    StatusLines(byte1, byte2, byte3);
    return DecodeStatusBytes(store, 0);
  };
  const std::string zeros = text(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte) + " bit " + std::to_string(c.bit));
    const std::size_t at = zeros.find(c.zero);
    ASSERT_NE(at, std::string::npos);
    // The replacement below changes one place only, so the text for 0 must not occur twice.
    ASSERT_EQ(zeros.find(c.zero, at + 1), std::string::npos) << "the text for 0 stands once";
    std::string expected = zeros;
    // The two texts can differ in length, as OFF and ON do, so the old one is cut out by its own
    // size in bytes.
    expected.replace(at, std::string_view(c.zero).size(), c.one);
    const int value = 1 << c.bit;
    EXPECT_EQ(text(c.byte == 1 ? value : 0, c.byte == 2 ? value : 0, c.byte == 3 ? value : 0), expected);
  }
}

TEST_F(StatusBytes, PacketAndPcuLevelRules) {
  const std::string sram = "\u3000ＳＲＡＭ\u3000\u3000\u3000\u3000\u3000";
  const std::string packet = "パケット\u3000\u3000\u3000\u3000\u3000";
  // 174 has bit 3 set and bit 4 clear, which gives 1200bps; 16 has only bit 4, which gives
  // 9600bps.
  EXPECT_EQ(StatusLines(174, 0, 0)[1], sram + "ON    :  " + packet + "1200bps");
  EXPECT_EQ(StatusLines(16, 0, 0)[1], sram + "OFF   :  " + packet + "9600bps");
  // 24 sets both bits. The 1200bps text closes the SRAM line, so the 9600bps text falls on the
  // next and pushes later lines down by one.
  const std::vector<std::string> both = StatusLines(24, 0, 0);
  ASSERT_EQ(both.size(), 11u);
  EXPECT_EQ(both[1], sram + "OFF   :  " + packet + "1200bps");
  EXPECT_EQ(both[2], packet + "9600bps");

  // 48 sets bits 4 and 5. Each adds its level text without ending the line, so both stand before
  // the battery mode.
  EXPECT_EQ(StatusLines(0, 48, 0)[6],
            "\u3000ＰＣＵレベル\u3000\u3000\u30002     :  \u3000ＰＣＵレベル\u3000\u3000\u30003     :  "
            "バッテリモード\u3000\u3000FULL");
}

TEST_F(StatusBytes, MainRelayReadsOffForOneAndIgnoredBitsChangeNothing) {
  // The state and separator before ＤＣＭ are nine ASCII bytes, so this finds OFF in the main relay's
  // field and not in the later one.
  EXPECT_EQ(StatusLines(1, 0, 0)[0].find("OFF"), StatusLines(1, 0, 0)[0].find("ＤＣＭ") - 9);
  const std::vector<std::string> zero = StatusLines(0, 0, 0);
  EXPECT_EQ(zero[0], "\u3000メインリレー\u3000\u3000\u3000ON    :  ＤＣＭ\u3000\u3000\u3000\u3000\u3000\u3000OFF");
  EXPECT_EQ(zero[2], "\u3000ＪＴＡ\u3000\u3000\u3000\u3000\u3000\u3000OFF   :  ＪＴＤ\u3000\u3000\u3000\u3000\u3000\u3000OFF");
  EXPECT_EQ(zero[3], "\u3000地磁気センサー\u3000\u3000OFF   :  ");
  // 47 is 32 + 15: bits 0 to 3 and 5 of byte 3.
  EXPECT_EQ(StatusLines(0, 0, 47), zero);
  EXPECT_EQ(zero[9], "\u3000ＣＰＵ RUN/RESET\u3000RESET :  ");
}

// ---- Spin period and sun angle ---------------------------------------------

TEST(SpinPeriod, BitReversedFourteenBitCount) {
  struct Case {
    int column8, column9, count;
  };
  // Column 9 reversed gives the low eight bits, and bits 2 to 7 of column 8 reversed give the
  // upper six; its bits 0 and 1 are ignored, hence 3, 0 gives 0. For 40, 161: bits 3 and 5 of 40
  // become 4096 + 1024, and 161 reversed is 133, together 5253.
  const Case cases[] = {{253, 205, 16307}, {40, 161, 5253}, {3, 0, 0},
                        {0, 1, 128},       {0, 128, 1},     {252, 255, 16383}};
  for (const auto& c : cases) EXPECT_EQ(SpinCount(c.column8, c.column9), c.count) << c.column8 << "," << c.column9;
}

TEST(SunAngle, GrayCodedByteGivesItsAngle) {
  const std::pair<int, double> cases[] = {{66, 140.5}, {1, 17.5}, {0, 0.0},   {128, 0.0},
                                          {64, 143.5}, {192, 143.5}, {2, 19.5}, {3, 18.5}};
  for (const auto& [byte, degrees] : cases) EXPECT_EQ(SunAngleDegrees(byte), degrees) << byte;
  for (int byte = 0; byte < 256; ++byte) {
    int n = 0;
    // XOR of all right shifts turns Gray code into a plain number; bit 7 is masked off first. For
    // 66 this gives 124, and 16.5 + 124 = 140.5. A result of 0 means 0.0, not 16.5.
    for (int gray = byte & 0x7F; gray != 0; gray >>= 1) n ^= gray;
    EXPECT_EQ(SunAngleDegrees(byte), n == 0 ? 0.0 : 16.5 + n) << byte;
  }
}

TEST(SpinSunLines, WriteValuesAndLines) {
  TelemetryStore store;
  store.TlmByte[0][8] = "253";
  store.TlmByte[0][9] = "205";
  store.TlmByte[0][11] = "66";
  EXPECT_EQ(DecodeSpinPeriod(store, 0),
            "\u3000スピン周期\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000 16307.0 [msec]\r\n");
  EXPECT_EQ(DecodeSunAngle(store, 0), "\u3000太陽角(サンアングル)\u3000\u3000\u3000   140.5 [deg]\r\n");
  EXPECT_EQ(store.SpinValue[0], " 16307.0");
  EXPECT_EQ(store.MaxValue[1], "   140.5");
}

// ---- Analog channels ---------------------------------------------------------

TEST(Analog, ChannelEquationsAtTheirEdges) {
  struct Case {
    int column;
    const char* byte;
    const char* value;
  };
  // Besides both ends of the byte range, the cases take the steps where a value changes sign:
  // column 15 goes from -0.8 at 102 to 18.8 at 103. The value 125000.0 fills all eight characters.
  const Case cases[] = {
      {12, "255", "125000.0"}, {13, "0", "     0.0"},  {15, "0", " -2000.0"}, {15, "102", "    -0.8"},
      {15, "103", "    18.8"}, {15, "255", "  2998.0"}, {19, "0", "   -98.1"}, {19, "255", "  1559.3"},
      {20, "0", "    81.9"},   {24, "0", "    81.9"},   {20, "211", "    -0.1"}, {21, "210", "     0.3"},
      {22, "152", "    22.9"}, {23, "255", "   -17.2"}, {14, "255", "  2500.0"}, {16, "255", "    27.4"},
      {17, "255", "    12.3"}, {18, "255", "    25.0"},
  };
  for (const auto& c : cases) {
    TelemetryStore store;
    for (int col = 0; col < kCols; ++col) store.TlmByte[0][col] = "0";
    store.TlmByte[0][c.column] = c.byte;
    DecodeAnalog(store, 0);
    EXPECT_EQ(store.TlmValue[0][c.column], c.value) << "column " << c.column << " byte " << c.byte;
  }
}

TEST(Analog, MidRangeBytesPinEveryCoefficientToItsFourthDigit) {
  // Bytes whose value text changes when the channel's coefficient changes in
  // its fourth significant digit (9.804 to 9.805, 0.04817 to 0.04818 or
  // 0.0481, -0.388375 to -0.3884, ...): a few per channel, near a rounding
  // edge where a coefficient is small.
  struct Case {
    int column;
    int byte;
    const char* value;
  };
  // Example for column 20, byte 66: 81.883 - 66 * 0.388375 = 56.25025 gives 56.3, while 0.3884
  // would give 56.2486 and so 56.2.
  const Case cases[] = {
      {12, 100, " 49019.6"}, {12, 128, " 62745.1"}, {13, 100, " 49019.6"}, {13, 128, " 62745.1"},
      {14, 70, "   686.3"},  {14, 128, "  1254.9"}, {15, 64, "  -745.6"},  {15, 128, "   508.8"},
      {16, 72, "     7.7"},  {16, 73, "     7.9"},  {17, 82, "     3.9"},  {17, 109, "     5.3"},
      {18, 127, "    12.5"}, {18, 128, "    12.5"}, {19, 64, "   317.9"},  {19, 128, "   733.9"},
      {20, 66, "    56.3"},  {20, 74, "    53.1"},  {21, 66, "    56.3"},  {21, 74, "    53.1"},
      {22, 66, "    56.3"},  {22, 74, "    53.1"},  {23, 66, "    56.3"},  {23, 74, "    53.1"},
      {24, 66, "    56.3"},  {24, 74, "    53.1"},
  };
  for (const auto& c : cases) {
    TelemetryStore store;
    for (int col = 0; col < kCols; ++col) store.TlmByte[0][col] = "0";
    store.TlmByte[0][c.column] = std::to_string(c.byte);
    DecodeAnalog(store, 0);
    EXPECT_EQ(store.TlmValue[0][c.column], c.value) << "column " << c.column << " byte " << c.byte;
  }
}

TEST(Analog, LabelsAreFourteenCharactersAndLinesCarryUnits) {
  TelemetryStore store;
  for (int col = 0; col < kCols; ++col) store.TlmByte[0][col] = "0";
  const std::vector<std::string> lines = Lines(DecodeAnalog(store, 0));
  ASSERT_EQ(lines.size(), 13u);
  const char* units[13] = {" [nT]", " [nT]", " [mA]", " [mA]", " [V]", " [V]", " [V]",
                           " [mW]", " [C]",  " [C]",  " [C]",  " [C]", " [C]"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string unit = units[i];
    // Guards the subtraction in the next line, which would wrap round for a line shorter than its
    // unit.
    ASSERT_GE(lines[i].size(), unit.size() + 8);
    EXPECT_EQ(lines[i].substr(lines[i].size() - unit.size()), unit) << i;
    EXPECT_EQ(Characters(lines[i]), 14 + 8 + Characters(unit)) << i;
  }
}

TEST_F(DecodeRun, AnalogMaximaFollowTextOrder) {
  // Battery currents −608.4, −98.8, −98.8; solar currents 1205.9, 1117.7, 1196.1.
  std::string a = kSampleLine1, b = kSampleLine1, c = kSampleLine1;
  // Group 14 starts at character 3 * 14 = 42, and five characters cover two groups with the space
  // between. 0x61 is 97, which column 15 turns into -98.8.
  b.replace(42, 5, "72 61");  // bytes 12, 13 → columns 14 and 15
  c.replace(42, 5, "7A 61");
  Decode(Frames({a, b, c}));
  EXPECT_EQ(store.TlmValue[1][15], "   -98.8");
  EXPECT_EQ(store.TlmValue[1][14], "  1117.7");
  // The maximum is the greatest text: in the third character the minus sign of -608.4 sorts above
  // the space that -98.8 has there.
  EXPECT_EQ(store.MaxValue[3], "  -608.4");
  EXPECT_EQ(store.MaxValue[2], "  1205.9");
}

}  // namespace
}  // namespace mrv
