/*
 * Checks the notes made about a decoded telemetry text: which lines were decoded, which character
 * groups in them could not be read, and why later lines were left out. A case builds the bytes of
 * a file, runs them through DecodeTlmBytes and hands the raw text, frame count and line count of
 * the result to MakeReadNotes. The expectations then compare line states, marked ranges and
 * totals. Each run gets a new store, so nothing carries over between cases.
 */
#include "decode/read_notes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode_run.h"
#include "tests/support/sample_lines.h"

namespace mrv {
namespace {

using test::kSampleLine1;
using test::kSampleLine2;

// Decodes the bytes as the windows and moruvex2-cli do and takes the notes.
ReadNotes NotesOf(const std::string& bytes) {
  TelemetryStore store;
  NoProgress progress;
  const DecodeResult result = DecodeTlmBytes(store, bytes, progress);
  EXPECT_TRUE(result.accepted);
  return MakeReadNotes(result.rawText, result.frames, result.lines);
}

std::vector<LineState> States(const ReadNotes& notes) {
  std::vector<LineState> states;
  for (const LineNote& line : notes.lines) states.push_back(line.state);
  return states;
}

// Each line gets its CR LF, the last one too. That ending opens no further line, so a file with a
// trailing empty line needs an explicit empty string at the end of the list.
std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

TEST(ReadNotes, CleanFilesInEitherCaseHaveNoNotes) {
  std::string lower = kSampleLine2;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The last file has no line end at all; its only line must still count as decoded.
  for (const std::string& bytes : {Lines({kSampleLine1}), Lines({kSampleLine1, lower}), kSampleLine1}) {
    const ReadNotes notes = NotesOf(bytes);
    EXPECT_TRUE(notes.framesWithBadGroups.empty());
    EXPECT_EQ(notes.notDecoded, 0);
    EXPECT_EQ(notes.firstNotDecoded, 0);
    for (const LineNote& line : notes.lines) {
      EXPECT_EQ(line.state, LineState::Decoded);
      EXPECT_EQ(line.BadCount(), 0);
    }
  }
}

// Groups are found where the reading takes them: characters 3c to 3c + 1 of
// the line (from 0), counted in characters, not bytes.
TEST(ReadNotes, GroupsThatAreNotTwoHexadecimalDigitsAreMarkedWhereTheyStand) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::pair<int, int>> bad;  // start, length
    int missing;
  };
  // The 18 characters cut off are six groups of three. The openings put in their place below are
  // also 18 characters long, so the tail keeps its positions. The wide letter takes three bytes in
  // UTF-8 but counts as one character, hence the range 6, 2.
  const std::string tail = kSampleLine1.substr(18);  // from group 5 on
  // A line has 25 groups, 0 to 24. The short line ends with one character at 12, in group 4, so
  // groups 5 to 24 are missing: 20. The characters of wxyz reach only groups 0 and 1, which get no
  // marks, and 23 are missing.
  const Case cases[] = {
      {"received frame", "HI HI A6 ?? 81 7? " + tail, {{9, 2}, {15, 2}}, 0},
      {"letters past F", "HI HI G7 07 81 77 " + tail, {{6, 2}}, 0},
      {"wide letter", "HI HI \uFF216 07 81 77 " + tail, {{6, 2}}, 0},
      {"cut in a group", kSampleLine1.substr(0, 73), {{72, 1}}, 0},
      {"short line", "HI HI A6 07 8", {{12, 1}}, 20},
      {"junk", "wxyz", {}, 23},
  };
  for (const Case& c : cases) {
    const ReadNotes notes = NotesOf(Lines({kSampleLine1, c.line}));
    ASSERT_EQ(notes.lines.size(), 2u) << c.what;
    const LineNote& note = notes.lines[1];
    EXPECT_EQ(note.state, LineState::Decoded) << c.what;
    std::vector<std::pair<int, int>> bad;
    for (const CharRange& r : note.badGroups) bad.emplace_back(r.start, r.length);
    EXPECT_EQ(bad, c.bad) << c.what;
    EXPECT_EQ(note.missingGroups, c.missing) << c.what;
    // Frames are numbered from 1, and missing groups alone are enough to list one, as the junk
    // line shows.
    EXPECT_EQ(notes.framesWithBadGroups, std::vector<int>{2}) << c.what;
    EXPECT_EQ(notes.lines[0].BadCount(), 0) << c.what;
  }
}

TEST(ReadNotes, LinesNotDecodedSayWhy) {
  using S = LineState;
  std::vector<std::string> sixty(60, kSampleLine2);
  sixty[55] = "";  // an empty line past the 50th changes nothing
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<S> states;
    int notDecoded, first;
    S why;
    bool stopEmpty;
  };
  const Case cases[] = {
      {"empty third line", Lines({kSampleLine1, kSampleLine2, "", kSampleLine1}),
       {S::Decoded, S::Decoded, S::StopLine, S::AfterStop}, 2, 3, S::StopLine, true},
      {"short second line", Lines({kSampleLine1, "HI", kSampleLine1, ""}),
       {S::Decoded, S::StopLine, S::AfterStop, S::AfterStop}, 3, 2, S::StopLine, false},
      {"trailing empty line", Lines({kSampleLine1, ""}), {S::Decoded, S::StopLine}, 1, 2, S::StopLine, true},
      {"sixty lines", Lines(sixty), {}, 10, 51, S::Beyond50, false},
  };
  for (const Case& c : cases) {
    const ReadNotes notes = NotesOf(c.bytes);
    if (!c.states.empty()) {
      EXPECT_EQ(States(notes), c.states) << c.what;
    } else {
      ASSERT_EQ(notes.lines.size(), 60u);
      for (int i = 0; i < 60; ++i) EXPECT_EQ(notes.lines[i].state, i < 50 ? S::Decoded : S::Beyond50) << i;
    }
    EXPECT_EQ(notes.notDecoded, c.notDecoded) << c.what;
    EXPECT_EQ(notes.firstNotDecoded, c.first) << c.what;
    EXPECT_EQ(notes.why, c.why) << c.what;
    EXPECT_EQ(notes.stopEmpty, c.stopEmpty) << c.what;
    // Lines not decoded carry no group marks: nothing of them was read.
    for (const LineNote& line : notes.lines) {
      if (line.state != S::Decoded) {
        EXPECT_EQ(line.BadCount(), 0) << c.what;
      }
    }
  }
}

// DataLines is a 16-bit count and stops at 32767; the lines not decoded are
// counted on, so that a large file is not told as having 32767 lines.
TEST(ReadNotes, LinesPastTheSixteenBitCountAreCountedToo) {
  for (const std::int64_t lines : {32767, 32768, 50000}) {
    std::string bytes = Lines(std::vector<std::string>(50, kSampleLine2));
    // For 32768 lines the store stays at 32767, the result says 32768 and the notes give 32768 -
    // 50 = 32718.
    for (std::int64_t i = 50; i < lines; ++i) bytes += "x\r\n";
    TelemetryStore store;
    NoProgress progress;
    const DecodeResult result = DecodeTlmBytes(store, bytes, progress);
    EXPECT_EQ(store.DataLines, 32767) << lines;
    EXPECT_EQ(result.lines, lines);
    const ReadNotes notes = MakeReadNotes(result.rawText, result.frames, result.lines);
    EXPECT_EQ(notes.notDecoded, lines - 50);
    EXPECT_EQ(notes.firstNotDecoded, 51) << lines;
    EXPECT_EQ(notes.why, LineState::Beyond50) << lines;
  }
}

}  // namespace
}  // namespace mrv
