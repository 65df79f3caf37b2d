// What the reading of a telemetry file passed over without a word: the groups
// that are not exactly two hexadecimal digits (each "?" of a received frame
// among them), which turn into values all the same, and the lines that were
// not decoded, with the reason. The report and the values stay as they are;
// the results window marks these places in its raw-data box and moruvex2-cli
// tells them on standard error.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mrv {

enum class LineState {
  Decoded,
  StopLine,    // empty or shorter than 4 characters: it ends the decoding
  AfterStop,   // after such a line
  Beyond50,    // after the 50th line
};

// A place in a line: characters (code points) counted from 0.
struct CharRange {
  int start = 0;
  int length = 0;
};

struct LineNote {
  LineState state = LineState::Decoded;
  // Of a decoded line: the groups 1 to 23 (after "HI HI") that are present
  // but not two hexadecimal digits, in line order.
  std::vector<CharRange> badGroups;
  int missingGroups = 0;  // groups that start after the end of the line
  bool empty = false;     // the line holds no character
  int BadCount() const { return static_cast<int>(badGroups.size()) + missingGroups; }
};

struct ReadNotes {
  std::vector<LineNote> lines;  // one per line of the raw text
  std::int64_t notDecoded = 0;  // lines read but not decoded
  int firstNotDecoded = 0;      // its line number (from 1), 0 when every line was decoded
  LineState why = LineState::Decoded;  // StopLine or Beyond50 when lines were left
  bool stopEmpty = false;       // the line that ended the decoding is empty
  // Line numbers (from 1) of the decoded lines that hold bad groups.
  std::vector<int> framesWithBadGroups;
};

// The notes of an accepted read: `rawText` as the decoder gives it (every line
// followed by CR LF), `frames` the number of decoded frames (the first lines)
// and `lines` the number of lines read (the decode result's count, not
// DataLines, which stops at 32767). A refused file has no notes.
ReadNotes MakeReadNotes(std::string_view rawText, int frames, std::int64_t lines);

}  // namespace mrv
