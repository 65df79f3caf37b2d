/*
 * Parses a truth file line by line into a Truth: ReadTruth checks the first line, Fields splits
 * each record at its tabs and ReadRecord stores it by its first field. Element records also fill
 * in the ends of frames already read, so frames must come before their elements. The first bad
 * line ends the reading.
 */
#include "audio/passgen/truth_reader.h"

#include <cstdlib>
#include <sstream>

namespace mrv::passgen {

namespace {

// Empty fields are kept, so n tabs give n + 1 fields and the f[0] that ReadRecord reads is there
// even for an empty line.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) fields.push_back(line.substr(at, tab - at));
  fields.push_back(line.substr(at));
  return fields;
}

bool Integer(const std::string& text, std::int64_t& value) {
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  // The number must reach the end of the text, so "12x" is refused, as is an empty text.
  return !text.empty() && *end == '\0';
}

bool Real(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

bool ReadRecord(const std::vector<std::string>& f, Truth& truth) {
  const std::string& kind = f[0];
  std::int64_t a = 0, b = 0, c = 0, d = 0, e = 0;
  double x = 0, y = 0;
  if (kind == "param") {
    if (f.size() != 3) return false;
    truth.params[f[1]] = f[2];
  } else if (kind == "frame") {
    if (f.size() != 8 || !Integer(f[1], a) || !Integer(f[2], b) || !Integer(f[3], c) || !Integer(f[4], d) ||
        !Real(f[5], x) || !Integer(f[6], e) || (e != 0 && e != 1)) {
      return false;
    }
    TruthFrame frame;
    frame.index = static_cast<int>(a);
    frame.lineBegin = b;
    frame.lineEnd = c;
    frame.dataBegin = d;
    frame.ditSamples = x;
    frame.complete = e == 1;
    frame.text = f[7];
    truth.frames.push_back(frame);
  } else if (kind == "element") {
    if (f.size() != 4 || !Integer(f[1], a) || !Integer(f[2], b) || !Integer(f[3], c)) return false;
    // Each element overwrites its frame's end below, so the last one in the file decides it.
    truth.elements.push_back({static_cast<int>(a), b, c});
    // Frames come first, numbered from 0.
    if (a >= 0 && a < static_cast<std::int64_t>(truth.frames.size())) truth.frames[static_cast<std::size_t>(a)].end = c;
  } else if (kind == "tone") {
    if (f.size() != 4 || !Integer(f[1], a) || !Real(f[2], x) || !Real(f[3], y)) return false;
    truth.tones.push_back({a, x, y});
  } else if (kind == "dropout") {
    if (f.size() != 3 || !Integer(f[1], a) || !Integer(f[2], b)) return false;
    truth.dropouts.push_back({a, b});
  } else {
    // Every other kind is taken as a header entry with one value; an unknown kind with more fields
    // is refused.
    if (f.size() != 2) return false;
    truth.header[kind] = f[1];
  }
  return true;
}

}  // namespace

bool ReadTruth(std::istream& in, Truth& truth, std::string& error) {
  // Drops whatever the caller's Truth held; after a failure it keeps the records read before the
  // bad line.
  truth = Truth();
  std::string line;
  int number = 0;
  bool first = true;
  while (std::getline(in, line)) {
    ++number;
    if (first && line != "# passgen truth 1") {
      error = "line 1: not a passgen truth file";
      return false;
    }
    first = false;
    if (line.empty() || line[0] == '#') continue;
    if (!ReadRecord(Fields(line), truth)) {
      error = "line " + std::to_string(number) + ": " + line;
      return false;
    }
  }
  if (first) {
    error = "empty file";
    return false;
  }
  return true;
}

}  // namespace mrv::passgen
