// What tests of the store's readers share: value cells as the store holds
// them, a store of present rows, and texts cut into their CR LF lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "decode/graph_items.h"
#include "decode/telemetry_store.h"

namespace mrv::test {

// Right-aligns a value as the store holds it: eight characters.
inline std::string Cell(std::string_view shown) {
  return std::string(kValueWidth - shown.size(), ' ') + std::string(shown);
}

// Marks `row` as holding a frame.
inline void MarkPresent(TelemetryStore& store, int row) { store.TlmByte[row][1] = "72"; }

// Puts `shown` into the value cell of `item` in `row`.
inline void SetItemValue(TelemetryStore& store, int item, int row, std::string_view shown) {
  ItemValueText(store, item, row) = Cell(shown);
}

// A store whose rows 0 .. rows-1 are present with every item's value 0.0;
// DataLast is the last row.
inline TelemetryStore StoreWithRows(int rows) {
  TelemetryStore store;
  for (int row = 0; row < rows; ++row) {
    MarkPresent(store, row);
    for (int item = 0; item < kItems; ++item) SetItemValue(store, item, row, "0.0");
  }
  store.DataLast = static_cast<std::int16_t>(rows > 0 ? rows - 1 : 0);
  return store;
}

// The lines of a text whose every line ends with CR LF (a failure otherwise).
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
  return lines;
}

// Length in code points of a UTF-8 text.
inline std::size_t CodePoints(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace mrv::test
