// Spin period (bytes 7 and 8, a bit-reversed 14-bit count of milliseconds) and
// sun angle (byte 10, a 7-bit Gray code of the sun sensor).
#include <string>

#include "byte_bits.h"
#include "decode_run.h"

namespace mrv {

namespace {

struct SpinWeight {
  int column;
  int bit;
  int milliseconds;
};

// Bits 0 and 1 of column 8 carry no weight.
constexpr SpinWeight kSpinWeights[] = {
    {8, 2, 8192}, {8, 3, 4096}, {8, 4, 2048}, {8, 5, 1024}, {8, 6, 512}, {8, 7, 256},
    {9, 0, 128},  {9, 1, 64},   {9, 2, 32},   {9, 3, 16},   {9, 4, 8},   {9, 5, 4},
    {9, 6, 2},    {9, 7, 1},
};

// Degrees by bits 0 to 6 of the sun byte; a row per value of bits 6 to 4, a
// column per value of bits 3 to 0.
constexpr double kSunAngles[8][16] = {
    {0.0, 17.5, 19.5, 18.5, 23.5, 22.5, 20.5, 21.5, 31.5, 30.5, 28.5, 29.5, 24.5, 25.5, 27.5, 26.5},
    {47.5, 46.5, 44.5, 45.5, 40.5, 41.5, 43.5, 42.5, 32.5, 33.5, 35.5, 34.5, 39.5, 38.5, 36.5, 37.5},
    {79.5, 78.5, 76.5, 77.5, 72.5, 73.5, 75.5, 74.5, 64.5, 65.5, 67.5, 66.5, 71.5, 70.5, 68.5, 69.5},
    {48.5, 49.5, 51.5, 50.5, 55.5, 54.5, 52.5, 53.5, 63.5, 62.5, 60.5, 61.5, 56.5, 57.5, 59.5, 58.5},
    {143.5, 142.5, 140.5, 141.5, 136.5, 137.5, 139.5, 138.5, 128.5, 129.5, 131.5, 130.5, 135.5, 134.5, 132.5, 133.5},
    {112.5, 113.5, 115.5, 114.5, 119.5, 118.5, 116.5, 117.5, 127.5, 126.5, 124.5, 125.5, 120.5, 121.5, 123.5, 122.5},
    {80.5, 81.5, 83.5, 82.5, 87.5, 86.5, 84.5, 85.5, 95.5, 94.5, 92.5, 93.5, 88.5, 89.5, 91.5, 90.5},
    {111.5, 110.5, 108.5, 109.5, 104.5, 105.5, 107.5, 106.5, 96.5, 97.5, 99.5, 98.5, 103.5, 102.5, 100.5, 101.5},
};

constexpr std::string_view kSpinLabel = "\u3000スピン周期\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000";
constexpr std::string_view kSunLabel = "\u3000太陽角(サンアングル)\u3000\u3000\u3000";

}  // namespace

int SpinCount(int column8, int column9) {
  int count = 0;
  for (const SpinWeight& weight : kSpinWeights) {
    const int value = weight.column == 8 ? column8 : column9;
    if (Bit(value, weight.bit) == 1) count += weight.milliseconds;
  }
  return count;
}

double SunAngleDegrees(int column11) {
  const int bits = column11 & 0x7F;  // bit 7 is not part of the reading
  return kSunAngles[bits >> 4][bits & 0x0F];
}

void DecodeSpinPeriod(TelemetryStore& store, int row, std::string& line) {
  const int count = SpinCount(ByteAt(store, row, 8), ByteAt(store, row, 9));
  std::string& value = store.SpinValue[static_cast<std::size_t>(row)];
  value = FormatValue(count);
  OfferMax(store, 0, row, value);
  line += kSpinLabel;
  line += value;
  line += " [msec]\r\n";
}

void DecodeSunAngle(TelemetryStore& store, int row, std::string& line) {
  std::string& value = store.SunValue[static_cast<std::size_t>(row)];
  value = FormatValue(SunAngleDegrees(ByteAt(store, row, 11)));
  OfferMax(store, 1, row, value);
  line += kSunLabel;
  line += value;
  line += " [deg]\r\n";
}

std::string DecodeSpinPeriod(TelemetryStore& store, int row) {
  std::string line;
  DecodeSpinPeriod(store, row, line);
  return line;
}

std::string DecodeSunAngle(TelemetryStore& store, int row) {
  std::string line;
  DecodeSunAngle(store, row, line);
  return line;
}

}  // namespace mrv
