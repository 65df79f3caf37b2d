// Test support: an ASCII text as a UTF-16 file with its byte-order mark, as
// an editor on Windows saves it ("Unicode").
#pragma once

#include <string>

namespace mrv::test {

inline std::string Utf16WithMark(const std::string& ascii, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : ascii) {
    out += littleEndian ? c : '\0';
    out += littleEndian ? '\0' : c;
  }
  return out;
}

}  // namespace mrv::test
