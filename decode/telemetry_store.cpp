#include "telemetry_store.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mrv {

TelemetryStore::TelemetryStore() {
  for (auto& row : TlmValue) row.fill(kBlankValue);
  SpinValue.fill(kBlankValue);
  SunValue.fill(kBlankValue);
}

int TelemetryStore::PresentRows() const {
  int rows = 0;
  while (rows < kRows && RowPresent(rows)) ++rows;
  return rows;
}

void ClearTlmTables(TelemetryStore& store) {
  for (auto& row : store.TlmByte) {
    for (auto& cell : row) cell.clear();
  }
  for (auto& row : store.TlmValue) {
    for (auto& cell : row) {
      if (cell.size() == kValueWidth) {
        std::memset(cell.data(), ' ', kValueWidth);
      } else {
        cell = kBlankValue;
      }
    }
  }
}

namespace {

// Tenths of |x| after rounding to 15 significant digits and then to one
// decimal with halves away from zero, through the exact decimal digits.
std::int64_t TenthsViaDecimal(double magnitude) {
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.14e", magnitude);  // d.dddddddddddddde±XX
  std::int64_t mantissa = digits[0] - '0';                   // 15 digits, < 10^15
  for (int i = 2; i < 16; ++i) mantissa = mantissa * 10 + (digits[i] - '0');
  const int exponent = std::atoi(digits + 17);
  // magnitude = mantissa × 10^(exponent − 14); tenths = that × 10.
  int shift = exponent - 13;
  if (shift >= 0) {
    while (shift-- > 0) mantissa *= 10;
    return mantissa;
  }
  if (shift < -18) return 0;
  std::int64_t divisor = 1;
  while (shift++ < 0) divisor *= 10;
  return (mantissa + divisor / 2) / divisor;
}

std::int64_t RoundedTenths(double magnitude) {
  // Far from a half tenth, rounding to 15 digits first cannot change the
  // result, and plain arithmetic gives it; near one the decimal digits decide.
  const double scaled = magnitude * 10.0;
  const double lower = std::floor(scaled);
  const double fraction = scaled - lower;
  if (std::fabs(fraction - 0.5) > 1e-6 && scaled < 1e12) {
    return static_cast<std::int64_t>(fraction > 0.5 ? lower + 1.0 : lower);
  }
  return TenthsViaDecimal(magnitude);
}

}  // namespace

std::string FormatValue(double x) {
  if (!std::isfinite(x) || std::fabs(x) >= 1e15) x = 0.0;
  const std::int64_t tenths = RoundedTenths(std::fabs(x));
  // Written from the right: one decimal, the point, the integer part, the sign.
  std::string value(kValueWidth, ' ');
  char digits[24];
  std::size_t at = sizeof digits;
  std::int64_t rest = tenths;
  digits[--at] = static_cast<char>('0' + rest % 10);
  digits[--at] = '.';
  rest /= 10;
  do {
    digits[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (x < 0 && tenths != 0) digits[--at] = '-';
  const std::size_t length = sizeof digits - at;
  if (length > value.size()) value.resize(length);
  value.replace(value.size() - length, length, digits + at, length);
  return value;
}

double ReadValueText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      number += c;
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  return std::strtod(number.c_str(), nullptr);
}

double RoundHalfEven(double x) {
  const double lower = std::floor(x);
  const double fraction = x - lower;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) return lower + 1.0;
  return lower;
}

void OfferMax(TelemetryStore& store, int k, int row, const std::string& text) {
  std::string& max = store.MaxValue[static_cast<std::size_t>(k)];
  if (row == 0) {
    max = text;
    return;
  }
  // Ordinal order: the characters compared as unsigned values, left to right.
  const bool greater = text.size() == kValueWidth && max.size() == kValueWidth
                           ? std::memcmp(text.data(), max.data(), kValueWidth) > 0
                           : text.compare(max) > 0;
  if (greater) SetCell(max, text.data(), text.size());
}

}  // namespace mrv
