// Byte values of a decoded row: the converted decimal texts of TlmByte.
#pragma once

#include <string>

#include "telemetry_store.h"

namespace mrv {

// The value (0 to 255) held in TlmByte column `column` of `row`.
inline int ByteAt(const TelemetryStore& store, int row, int column) {
  const std::string& text = store.TlmByte[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Bit k (0 = least significant) of a byte value.
constexpr int Bit(int value, int k) { return (value >> k) & 1; }

}  // namespace mrv
