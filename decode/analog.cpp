// The thirteen analog readings (bytes 11 to 23) in engineering units.
#include <array>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>

#include "byte_bits.h"
#include "decode_run.h"
#include "graph_items.h"

namespace mrv {

namespace {

// value = v × scale + offset, in double precision and in that order. A plain
// factor is the linear case; every equation of the channel table has this form
// (the battery current −(2000 − v × 19.6) is exactly v × 19.6 − 2000).
struct Conversion {
  double scale;
  double offset;
  double Apply(double v) const { return v * scale + offset; }
};

constexpr Conversion Linear(double scale) { return {scale, 0.0}; }
constexpr Conversion Affine(double scale, double offset) { return {scale, offset}; }

constexpr Conversion kGeomagnetic = Linear(490.196);
constexpr Conversion kTemperature = Affine(-0.388375, 81.883);

struct AnalogChannel {
  int column;
  Conversion conversion;
  std::string_view label;  // 14 characters
  std::string_view unit;
};

constexpr AnalogChannel kChannels[] = {
    {12, kGeomagnetic, "\u3000地磁気センサーＺ軸\u3000\u3000\u3000\u3000", " [nT]"},
    {13, kGeomagnetic, "\u3000地磁気センサーＸ軸\u3000\u3000\u3000\u3000", " [nT]"},
    {14, Linear(9.804), "\u3000太陽電池発生電流\u3000\u3000\u3000\u3000\u3000", " [mA]"},
    {15, Affine(19.6, -2000.0), "\u3000バッテリ充放電電流\u3000\u3000\u3000\u3000", " [mA]"},
    {16, Linear(0.10761), "\u3000バッテリ端子電圧\u3000\u3000\u3000\u3000\u3000", " [V]"},
    {17, Linear(0.04817), "\u3000バッテリ中間端子電圧\u3000\u3000\u3000", " [V]"},
    {18, Linear(0.09804), "\u3000バス電圧\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000", " [V]"},
    {19, Affine(6.4997, -98.0863), "\u3000アナログ送信電力\u3000\u3000\u3000\u3000\u3000", " [mW]"},
    {20, kTemperature, "\u3000構体温度１\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000", " [C]"},
    {21, kTemperature, "\u3000構体温度２\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000", " [C]"},
    {22, kTemperature, "\u3000構体温度３\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000", " [C]"},
    {23, kTemperature, "\u3000構体温度４\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000", " [C]"},
    {24, kTemperature, "\u3000バッテリセル温度\u3000\u3000\u3000\u3000\u3000", " [C]"},
};

// The GraphItem of every channel, from the item table (-1: in the report only).
const std::array<int, std::size(kChannels)>& ChannelItems() {
  static const std::array<int, std::size(kChannels)> items = [] {
    std::array<int, std::size(kChannels)> all{};
    for (std::size_t c = 0; c < std::size(kChannels); ++c) all[c] = GraphItemOfColumn(kChannels[c].column).value_or(-1);
    return all;
  }();
  return items;
}

// The value text and the whole report line of one byte value of one channel
// (a channel's value depends on its byte alone), made at its first use: a
// file of a few frames needs a few dozen of the 13 x 256.
struct ChannelLine {
  std::once_flag made;
  std::string value;
  std::string line;
};

using ChannelLines = std::array<std::array<ChannelLine, 256>, std::size(kChannels)>;

const ChannelLine& LineOf(std::size_t c, unsigned char byte) {
  // Never destroyed: a program's exit has nothing to free.
  static ChannelLines* const lines = new ChannelLines();
  ChannelLine& entry = (*lines)[c][byte];
  std::call_once(entry.made, [&entry, &ch = kChannels[c], byte] {
    entry.value = FormatValue(ch.conversion.Apply(byte));
    entry.line.reserve(ch.label.size() + entry.value.size() + ch.unit.size() + 2);
    entry.line.append(ch.label).append(entry.value).append(ch.unit).append("\r\n");
  });
  return entry;
}

}  // namespace

void DecodeAnalog(TelemetryStore& store, int row, std::string& lines) {
  auto& values = store.TlmValue[static_cast<std::size_t>(row)];
  const auto& items = ChannelItems();
  for (std::size_t c = 0; c < std::size(kChannels); ++c) {
    const AnalogChannel& channel = kChannels[c];
    const ChannelLine& entry = LineOf(c, static_cast<unsigned char>(ByteAt(store, row, channel.column) & 0xFF));
    SetCell(values[static_cast<std::size_t>(channel.column)], entry.value.data(), entry.value.size());
    lines += entry.line;
    if (items[c] >= 0) OfferMax(store, items[c], row, entry.value);
  }
}

std::string DecodeAnalog(TelemetryStore& store, int row) {
  std::string lines;
  DecodeAnalog(store, row, lines);
  return lines;
}

}  // namespace mrv
