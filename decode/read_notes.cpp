#include "read_notes.h"

#include <algorithm>

#include "telemetry_store.h"

namespace mrv {

namespace {

constexpr int kTokenChars = 74;  // characters of a line that hold groups

bool IsHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The groups 1 to 23 of a decoded line (columns 2 to 24 of its row) that are
// not two hexadecimal digits, found at the same fixed places as the reading
// takes them.
void NoteGroups(std::string_view line, LineNote& note) {
  // Of each of the first characters: is it a hexadecimal digit?
  bool hex[kTokenChars] = {};
  int chars = 0;
  for (std::size_t i = 0; i < line.size() && chars < kTokenChars; ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte of a character already counted
    hex[chars++] = IsHexDigit(b);
  }
  for (int column = 2; column < kCols; ++column) {
    const int start = 3 * column;
    if (start >= chars) {
      ++note.missingGroups;
      continue;
    }
    const int length = std::min(2, chars - start);
    if (length < 2 || !hex[start] || !hex[start + 1]) note.badGroups.push_back({start, length});
  }
}

}  // namespace

ReadNotes MakeReadNotes(std::string_view rawText, int frames, std::int64_t lines) {
  ReadNotes notes;
  const bool stopped = frames < kRows;  // decoding ended at a short line, not at the 50th
  for (std::size_t at = 0; at < rawText.size();) {
    std::size_t end = rawText.find("\r\n", at);
    if (end == std::string_view::npos) end = rawText.size();
    const std::string_view line = rawText.substr(at, end - at);
    at = end + 2;

    const int index = static_cast<int>(notes.lines.size());
    LineNote& note = notes.lines.emplace_back();
    note.empty = line.empty();
    if (index < frames) {
      NoteGroups(line, note);
      if (note.BadCount() > 0) notes.framesWithBadGroups.push_back(index + 1);
    } else if (!stopped) {
      note.state = LineState::Beyond50;
    } else {
      note.state = index == frames ? LineState::StopLine : LineState::AfterStop;
      if (index == frames) notes.stopEmpty = note.empty;
    }
  }
  notes.notDecoded = std::max<std::int64_t>(0, lines - frames);
  if (notes.notDecoded > 0) {
    notes.firstNotDecoded = frames + 1;
    notes.why = stopped ? LineState::StopLine : LineState::Beyond50;
  }
  return notes;
}

}  // namespace mrv
