// The decoded telemetry store: the one program-wide set of tables that holds
// the result of the last decode run. Every value is held as text, exactly as
// the report shows it; readers turn it back into a number with ReadValueText.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mrv {

inline constexpr int kRows = 50;   // frames decoded at most (lines 1 to 50)
inline constexpr int kCols = 25;   // tokens of a line: "HI", "HI" and 23 bytes
inline constexpr int kItems = 13;  // graphable quantities (GraphItem 0 to 12)
inline constexpr int kValueWidth = 8;

// Eight blanks: the value cell that holds nothing.
inline const std::string kBlankValue(kValueWidth, ' ');

struct TelemetryStore {
  TelemetryStore();

  // [row][column]; see the column table of the decoder for what each holds.
  std::array<std::array<std::string, kCols>, kRows> TlmByte;
  std::array<std::array<std::string, kCols>, kRows> TlmValue;
  std::array<std::string, kRows> SpinValue;
  std::array<std::string, kRows> SunValue;
  std::array<std::string, kItems> MaxValue;
  std::int16_t DataLast = 0;
  std::int16_t DataLines = 0;

  // A row holds a frame when its column 1 is not empty.
  bool RowPresent(int row) const { return !TlmByte[row][1].empty(); }
  // Number of frames seen by every reader: present rows counted from row 0 up
  // to the first absent one.
  int PresentRows() const;
};

// Replaces the text of a short cell in place (no allocation for cells that
// fit the string's own buffer).
inline void SetCell(std::string& cell, const char* text, std::size_t size) {
  if (cell.size() != size) cell.resize(size);
  std::memcpy(cell.data(), text, size);
}

// Empties TlmByte and sets every TlmValue cell to eight blanks. The spin and
// sun values, the maxima, DataLast and DataLines stay as they are.
void ClearTlmTables(TelemetryStore& store);

// The value text of a number: rounded to 15 significant digits, then to one
// decimal (halves away from zero), written "#####0.0" and right-aligned in 8.
std::string FormatValue(double x);

// Reads a value text back as a number: leading blanks, an optional minus sign,
// digits and one decimal point as far as they go; no number reads as 0.
double ReadValueText(std::string_view text);

// The nearest whole number, halves to the even one (2.5 gives 2, 3.5 gives 4),
// as every count and percentage of the program is rounded.
double RoundHalfEven(double x);

// The running maximum of GraphItem k: row 0 sets it, a later row replaces it
// when its text is greater in ordinal character comparison.
void OfferMax(TelemetryStore& store, int k, int row, const std::string& text);

}  // namespace mrv
