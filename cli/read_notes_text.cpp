/*
 * Prints up to two lines about a decoded file: one lists the frames with bad groups, the other
 * says which lines were not decoded and why. A file with neither prints nothing.
 */
#include <cstdint>
#include <ostream>
#include <string>

#include "cli.h"
#include "decode/read_notes.h"
#include "input.h"

namespace mrv::cli {

namespace {

std::string Counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string LineSpan(std::int64_t first, std::int64_t count) {
  if (count == 1) return "line " + std::to_string(first);
  return "lines " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

}  // namespace

void PrintReadNotes(const std::string& path, const DecodeResult& result, std::ostream& err) {
  const ReadNotes notes = MakeReadNotes(result.rawText, result.frames, result.lines);
  const std::string head = "moruvex2-cli: " + DisplayNameOf(path) + ": ";
  if (!notes.framesWithBadGroups.empty()) {
    std::string line = head + "groups that are not two hexadecimal digits:";
    // Changes after the first entry, giving "digits: frame 2 (1 group), frame 5 (3 groups)".
    const char* separator = " frame ";
    for (int frame : notes.framesWithBadGroups) {
      // Frames are numbered from 1 but `lines` is indexed from 0, so frame 1 is lines[0].
      const int bad = notes.lines[static_cast<std::size_t>(frame - 1)].BadCount();
      line += separator + std::to_string(frame) + " (" + Counted(bad, "group", "groups") + ")";
      separator = ", frame ";
    }
    err << line << "\n";
  }
  if (notes.notDecoded > 0) {
    const int first = notes.firstNotDecoded;
    std::string why;
    if (notes.why == LineState::Beyond50) {
      why = "only the first 50 lines are decoded";
    } else {
      why = "line " + std::to_string(first) + (notes.stopEmpty ? " is empty" : " has fewer than 4 characters");
      why += ", and decoding stops there";
    }
    err << head << Counted(notes.notDecoded, "line", "lines") << " not decoded (" << LineSpan(first, notes.notDecoded)
        << "): " << why << "\n";
  }
}

}  // namespace mrv::cli
