/*
 * Exercises the path from the bytes of a telemetry text file to decimal cells in a TelemetryStore.
 * Reading fills the store's line count and raw tokens and returns the raw text with its flags;
 * ConvertTlmBytes then rewrites the tokens in place, so it has to run after the read and before a
 * row is compared with the sample values. Many cases feed an in-memory stream through both steps,
 * while the file-opening wrapper is used for one file that exists and one that does not. The
 * remaining cases pin down the token and head rules and the limits on rows, line count, shown text
 * and bytes consumed.
 */
#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "decode/tlm_file.h"
#include "tests/support/sample_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/utf16.h"

namespace mrv {
namespace {

using test::kSampleLine1;
using test::kSampleLine2;

// Decimal text expected in each column once the first sample line is converted. HI in columns 0
// and 1 has no hex digit and gives 0; A6 in column 2 gives 10 × 16 + 6 = 166. ExpectSampleRow
// indexes this with kCols, so the two sizes must agree.
const char* const kSampleBytes[25] = {"0",   "0",   "166", "7",   "129", "119", "0",   "156", "253",
                                      "205", "12",  "66",  "121", "93",  "123", "71",  "145", "142",
                                      "156", "105", "197", "195", "196", "196", "191"};

std::string Lower(std::string text) {
  // std::tolower is defined only for EOF and values that fit an unsigned char, so a negative char
  // has to be cast first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads and converts like the decode run does.
TlmReadResult ReadAndConvert(TelemetryStore& store, const std::string& bytes) {
  std::istringstream in(bytes);
  TlmReadResult result = ReadTlmStream(store, in);
  ConvertTlmBytes(store);
  return result;
}

void ExpectSampleRow(const TelemetryStore& store, int row) {
  for (int c = 0; c < kCols; ++c) EXPECT_EQ(store.TlmByte[row][c], kSampleBytes[c]) << "column " << c;
}

TEST(ReadTlmFile, SampleLineGivesItsTokensAndRawText) {
  test::TempDir dir;
  TelemetryStore store;
  const TlmReadResult result = ReadTlmFile(store, dir.Write("a.txt", kSampleLine1 + "\r\n"));
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.rawText, kSampleLine1 + "\r\n");
  EXPECT_EQ(store.DataLines, 1);
  ConvertTlmBytes(store);
  ExpectSampleRow(store, 0);
  // Conversion must not fill rows that have no line: row 1 stays empty rather than turning to "0".
  EXPECT_EQ(store.TlmByte[1][1], "");
}

TEST(ReadTlmFile, LineEndsEncodingsAndCaseReadAlike) {
  const std::string two = kSampleLine1 + "\r\n" + kSampleLine1;
  const std::pair<const char*, std::string> cases[] = {
      {"CR LF", kSampleLine1 + "\r\n" + kSampleLine1 + "\r\n"},
      {"lone CR", kSampleLine1 + "\r" + kSampleLine1 + "\r"},
      {"lone LF", kSampleLine1 + "\n" + kSampleLine1 + "\n"},
      {"no end on the last line", two},
      {"lower case", Lower(two)},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + two},
  };
  for (const auto& [name, bytes] : cases) {
    TelemetryStore store;
    const TlmReadResult result = ReadAndConvert(store, bytes);
    EXPECT_EQ(store.DataLines, 2) << name;
    // This also shows that the byte-order mark was dropped from the raw text, since it would
    // otherwise stand where the H is expected.
    EXPECT_TRUE(CheckTlmHead(result.rawText)) << name;
    ExpectSampleRow(store, 0);
    ExpectSampleRow(store, 1);
  }
}

TEST(ReadTlmFile, Utf16FilesWithByteOrderMarkAreRead) {
  for (bool little : {true, false}) {
    TelemetryStore store;
    const TlmReadResult result = ReadAndConvert(store, test::Utf16WithMark(kSampleLine1 + "\r\n" + kSampleLine1 + "\r\n", little));
    // The raw text comes back as UTF-8 without the mark, whichever byte order the file had.
    EXPECT_EQ(result.rawText, kSampleLine1 + "\r\n" + kSampleLine1 + "\r\n");
    EXPECT_EQ(store.DataLines, 2);
    ExpectSampleRow(store, 1);
  }
}

TEST(ReadTlmFile, InvalidUtf8ShowsAsReplacementAndConvertsToZero) {
  std::string line = kSampleLine1;
  line[6] = '\xFF';  // first character of byte 1
  TelemetryStore store;
  const TlmReadResult result = ReadAndConvert(store, line + "\r\n");
  // Six ASCII bytes, the three bytes of U+FFFD and the 6 make the ten bytes compared. The literal
  // is split because a hex escape takes in every hex digit that follows, so the 6 would become
  // part of it.
  EXPECT_EQ(result.rawText.substr(0, 10), "HI HI \xEF\xBF\xBD" "6");
  EXPECT_EQ(store.TlmByte[0][2], "6");  // 0 × 16 + 6
  EXPECT_EQ(store.TlmByte[0][3], "7");  // the tokens after it keep their places
  // The HI tokens in columns 0 and 1 also convert to 0 but do not add to this count.
  EXPECT_EQ(result.invalidTokens[0], 1);
}

TEST(ReadTlmFile, TokensAreTakenByCharacterPositions) {
  // Full-width characters are one character each, whatever their UTF-8 length.
  TelemetryStore store;
  const TlmReadResult result = ReadAndConvert(store, "HI ＨＩ A6 0７\r\n");
  EXPECT_TRUE(CheckTlmHead(result.rawText));
  EXPECT_EQ(store.TlmByte[0][1], "0");
  EXPECT_EQ(store.TlmByte[0][2], "166");
  EXPECT_EQ(store.TlmByte[0][3], "0");  // "0７": first 0, last not a digit
  EXPECT_EQ(store.TlmByte[0][4], "0");  // past the end of the line
  // Columns 2 to 24 are 23 tokens and only A6 is valid; "0７" and the 21 columns past the end of
  // the line make up the 22.
  EXPECT_EQ(result.invalidTokens[0], 23 - 1);
}

TEST(TokenValue, ConvertsOddTokens) {
  // The value is the first character times 16 plus the last, with 0 for a character that is not a
  // hex digit. A single character serves as both: "5" gives 5 × 16 + 5 = 85, while "G7" gives 0 ×
  // 16 + 7 = 7.
  const std::pair<const char*, int> cases[] = {
      {"AE", 174}, {"ae", 174}, {"HI", 0}, {"", 0}, {"5", 85}, {"G7", 7}, {"FF", 255}, {"0f", 15},
      {"\xEF\xBC\xA6", 0},  // full-width F
  };
  for (const auto& [token, value] : cases) EXPECT_EQ(TokenValue(token), value) << '"' << token << '"';
}

TEST(CheckTlmHead, ExaminesOnlyTheFirstSixCharacters) {
  // A head is HI or hi, a space, two free characters and another space. A first line that is too
  // short is not completed from the line below it.
  const std::pair<std::string, bool> cases[] = {
      {kSampleLine1 + "\r\n", true},
      {Lower(kSampleLine1) + "\r\n", true},
      {"HI XY A6\r\n", true},           // characters 4 and 5 are not examined
      {"HI あい A6\r\n", true},
      {"Hi HI A6\r\n", false},          // mixed case
      {"hI HI A6\r\n", false},
      {"HI HI\r\n" + kSampleLine1 + "\r\n", false},  // 5 characters only
      {"\r\n" + kSampleLine1 + "\r\n", false},       // empty first line
      {"HIxHI A6\r\n", false},
      {"HI HIxA6\r\n", false},
      {"", false},
      {"HI HI ", true},
  };
  for (const auto& [raw, ok] : cases) EXPECT_EQ(CheckTlmHead(raw), ok) << '"' << raw << '"';
}

TEST(ReadTlmFile, ShortLinesAndEmptyLinesStopTheRows) {
  TelemetryStore store;
  const std::string bytes = kSampleLine1 + "\r\nwxyz\r\nHI HI 01\r\n\r\n" + kSampleLine2 + "\r\n";
  const TlmReadResult result = ReadAndConvert(store, bytes);
  // The count includes the empty line and the one after it, so it can exceed the number of present
  // rows.
  EXPECT_EQ(store.DataLines, 5);
  EXPECT_EQ(result.rawText, bytes);
  // "wxyz": column 0 "wx" and the one-letter column 1 "z" both convert to 0.
  EXPECT_EQ(store.TlmByte[1][0], "0");
  EXPECT_EQ(store.TlmByte[1][1], "0");
  EXPECT_EQ(store.TlmByte[1][24], "0");
  EXPECT_EQ(store.TlmByte[2][2], "1");
  EXPECT_EQ(store.TlmByte[2][3], "0");
  // The empty fourth line stops the rows; the fifth keeps its raw tokens.
  EXPECT_EQ(store.PresentRows(), 3);
  EXPECT_EQ(store.TlmByte[3][1], "");
  // A converted AE would read 174, so the hex text shows that conversion ended at the empty row.
  EXPECT_EQ(store.TlmByte[4][2], "AE");
}

TEST(ReadTlmFile, OnlyTheFirstFiftyLinesGetRows) {
  std::string bytes;
  // Lines from the 51st on differ from the sample, so a late line that overwrote row 49 would fail
  // the row check.
  for (int i = 0; i < 60; ++i) bytes += (i < 50 ? kSampleLine1 : kSampleLine2) + "\r\n";
  TelemetryStore store;
  const TlmReadResult result = ReadAndConvert(store, bytes);
  EXPECT_EQ(store.DataLines, 60);
  EXPECT_EQ(result.rawText, bytes);
  EXPECT_EQ(store.PresentRows(), 50);
  ExpectSampleRow(store, 49);
}

TEST(ReadTlmFile, LineCountStopsAt32767) {
  // 40001 lines in all, so the count has to stick at the largest signed 16-bit value. The valid
  // first line keeps the stream from being refused at its head.
  std::string bytes = kSampleLine1 + "\n";
  for (int i = 0; i < 40000; ++i) bytes += "x\n";
  TelemetryStore store;
  ReadAndConvert(store, bytes);
  EXPECT_EQ(store.DataLines, 32767);
}

// An endless stream of one byte that counts what was taken from it.
class EndlessBuf : public std::streambuf {
 public:
  explicit EndlessBuf(char fill) { buffer_.assign(1 << 16, fill); }
  std::size_t taken = 0;

 protected:
  int_type underflow() override {
    // A whole 64 KiB block counts as taken once it is handed out, even if the reader uses one byte
    // of it. End of file is never reported, so the reader has to stop by itself.
    taken += buffer_.size();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    // to_int_type maps '\xFF' to 255; converting a signed char directly would give -1, the usual
    // end-of-file value.
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::string buffer_;
};

TEST(ReadTlmFile, NonTelemetryIsRefusedWithoutReadingOn) {
  for (char fill : {'\0', '\xFF', 'A'}) {
    EndlessBuf buf(fill);
    std::istream in(&buf);
    TelemetryStore store;
    const TlmReadResult result = ReadTlmStream(store, in);
    EXPECT_TRUE(result.headRefused) << int(fill);
    // 1 << 17 bytes are two blocks, the most the reader may take before it decides.
    EXPECT_LE(buf.taken, std::size_t{1} << 17) << int(fill);
    EXPECT_LT(result.rawText.size(), std::size_t{64});
  }
}

TEST(ReadTlmFile, HugeLineWithoutLineEndIsOneLineShownInPart) {
  const std::string bytes = kSampleLine1 + std::string(10 * 1024 * 1024, 'Z');
  TelemetryStore store;
  const TlmReadResult result = ReadAndConvert(store, bytes);
  EXPECT_EQ(store.DataLines, 1);
  // The raw text shows the first 4096 characters and marks the cut.
  EXPECT_EQ(result.rawText, bytes.substr(0, 4096) + " \u2026\r\n");
  // The cut affects only the shown text; the tokens at the start of the line still reach the
  // store.
  ExpectSampleRow(store, 0);
}

TEST(ReadTlmFile, RawTextOfAHugeFileStopsAtAboutOneMebibyte) {
  // Lines of 1000 characters: the size is reached before the number of lines.
  const std::string line = kSampleLine1 + std::string(1000 - kSampleLine1.size(), 'Z') + "\r\n";
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += line;
  TelemetryStore store;
  const TlmReadResult result = ReadAndConvert(store, bytes);
  EXPECT_EQ(store.DataLines, 2000);  // every line still counts
  EXPECT_EQ(store.PresentRows(), 50);
  // Each line is 1002 bytes with its CR LF. 1046 lines give 1048092 bytes, still below 1048576, so
  // the 1047th is shown whole too and the text reaches 1049094 bytes. The closing mark adds 5:
  // three for the ellipsis, two for CR LF.
  ASSERT_GE(result.rawText.size(), std::size_t{1} << 20);
  EXPECT_LT(result.rawText.size(), (std::size_t{1} << 20) + line.size() + 5);
  // Whole lines, then one line that says the rest is left out.
  const std::size_t lastLine = result.rawText.size() - 5;
  EXPECT_EQ(result.rawText.substr(lastLine), "\u2026\r\n");
  EXPECT_EQ(result.rawText.substr(0, lastLine), bytes.substr(0, lastLine));

  // A file that just reaches the size with its last line has nothing left out.
  const std::size_t lines = ((std::size_t{1} << 20) + line.size() - 1) / line.size();
  TelemetryStore whole;
  const std::string exact = bytes.substr(0, lines * line.size());
  EXPECT_EQ(ReadAndConvert(whole, exact).rawText, exact);
  // The size is already reached, so even one more empty line is left out and brings up the mark.
  EXPECT_EQ(ReadAndConvert(whole, exact + "\r\n").rawText, exact + "\u2026\r\n");
}

TEST(ReadTlmFile, RawTextOfManyShortLinesStopsAt2048Lines) {
  // Two frames and then 100 000 empty lines: 200 kB, far below the size limit.
  std::string bytes = kSampleLine1 + "\r\n" + kSampleLine2 + "\r\n";
  for (int i = 0; i < 100000; ++i) bytes += "\r\n";
  TelemetryStore store;
  const TlmReadResult result = ReadAndConvert(store, bytes);
  EXPECT_EQ(store.DataLines, 32767);  // counted as far as the count goes
  EXPECT_EQ(store.PresentRows(), 2);
  std::string expected = kSampleLine1 + "\r\n" + kSampleLine2 + "\r\n";
  // Starts at 2 because the two frames already count towards the 2048 lines.
  for (int i = 2; i < 2048; ++i) expected += "\r\n";
  EXPECT_EQ(result.rawText, expected + "\u2026\r\n");
  // Bounds the memory held as well: a buffer sized for the whole 200 kB input would fail here.
  EXPECT_LT(result.rawText.capacity(), std::size_t{64} << 10);

  // 2048 lines are shown whole, with no mark.
  TelemetryStore exact;
  const std::string lines = kSampleLine1 + "\n" + std::string(2047, '\n');
  // Lone LF input is shown with CR LF; the lambda supplies the 2047 empty lines after the first.
  EXPECT_EQ(ReadAndConvert(exact, lines).rawText, kSampleLine1 + "\r\n" + [] {
    std::string ends;
    for (int i = 1; i < 2048; ++i) ends += "\r\n";
    return ends;
  }());
}

TEST(ReadTlmFile, MissingFileReadsAsNoLines) {
  test::TempDir dir;
  TelemetryStore store;
  // Stands for the count of an earlier read, which has to be reset even when the file cannot be
  // opened.
  store.DataLines = 7;
  const TlmReadResult result = ReadTlmFile(store, dir.File("missing.txt"));
  EXPECT_FALSE(result.opened);
  EXPECT_EQ(result.rawText, "");
  EXPECT_EQ(store.DataLines, 0);
  EXPECT_FALSE(CheckTlmHead(result.rawText));
}

}  // namespace
}  // namespace mrv
