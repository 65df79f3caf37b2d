// The equipment states carried by telemetry bytes 1 to 3, one state per bit.
#include <string>
#include <string_view>
#include <vector>

#include "byte_bits.h"
#include "decode_run.h"
#include "frame_states.h"

namespace mrv {

namespace {

enum class Kind {
  Bit,          // one bit selects one of two texts
  PacketRule,   // bits 3 and 4 of byte 1: packet bit rates
  PcuLevelRule  // bits 4 and 5 of byte 2: PCU level
};

// One row per reported bit, in the order the texts appear in the report.
struct StatusRow {
  int column;             // TlmByte column (2, 3, 4 = telemetry bytes 1, 2, 3)
  int bit;
  Kind kind;
  std::string_view textOne;   // text when the bit is 1
  std::string_view textZero;  // text when the bit is 0
  bool closesLine;            // CR LF follows the text
  std::string_view field;     // column of the spreadsheet export
  std::string_view wordOne;
  std::string_view wordZero;
};

constexpr StatusRow kStatusTable[] = {
    // Telemetry byte 1
    {2, 0, Kind::Bit, "\u3000メインリレー\u3000\u3000\u3000OFF   :  ", "\u3000メインリレー\u3000\u3000\u3000ON    :  ", false, "main_relay", "OFF", "ON"},
    {2, 1, Kind::Bit, "ＤＣＭ\u3000\u3000\u3000\u3000\u3000\u3000ON", "ＤＣＭ\u3000\u3000\u3000\u3000\u3000\u3000OFF", true, "dcm", "ON", "OFF"},
    {2, 2, Kind::Bit, "\u3000ＳＲＡＭ\u3000\u3000\u3000\u3000\u3000ON    :  ", "\u3000ＳＲＡＭ\u3000\u3000\u3000\u3000\u3000OFF   :  ", false, "sram", "ON", "OFF"},
    {2, 3, Kind::PacketRule, "", "", true, "packet", "", ""},
    {2, 5, Kind::Bit, "\u3000ＪＴＡ\u3000\u3000\u3000\u3000\u3000\u3000ON    :  ", "\u3000ＪＴＡ\u3000\u3000\u3000\u3000\u3000\u3000OFF   :  ", false, "jta", "ON", "OFF"},
    {2, 6, Kind::Bit, "ＪＴＤ\u3000\u3000\u3000\u3000\u3000\u3000ON", "ＪＴＤ\u3000\u3000\u3000\u3000\u3000\u3000OFF", true, "jtd", "ON", "OFF"},
    {2, 7, Kind::Bit, "\u3000地磁気センサー\u3000\u3000ON    :  ", "\u3000地磁気センサー\u3000\u3000OFF   :  ", true, "geomag_sensor", "ON", "OFF"},
    // Telemetry byte 2
    {3, 0, Kind::Bit, "\u3000太陽センサー\u3000\u3000\u3000ON    :  ", "\u3000太陽センサー\u3000\u3000\u3000OFF   :  ", false, "sun_sensor", "ON", "OFF"},
    {3, 1, Kind::Bit, "ＵＶＣ\u3000\u3000\u3000\u3000\u3000\u3000ON", "ＵＶＣ\u3000\u3000\u3000\u3000\u3000\u3000OFF", true, "uvc", "ON", "OFF"},
    {3, 2, Kind::Bit, "\u3000ＵＶＣレベル\u3000\u3000\u30002     :  ", "\u3000ＵＢＣレベル\u3000\u3000\u30001     :  ", false, "uvc_level", "2", "1"},
    {3, 3, Kind::Bit, "ＰＣＵモード\u3000\u3000\u3000MANU", "ＰＣＵモード\u3000\u3000\u3000AUTO", true, "pcu_mode", "MANU", "AUTO"},
    {3, 4, Kind::PcuLevelRule, "", "", false, "pcu_level", "", ""},
    {3, 6, Kind::Bit, "バッテリモード\u3000\u3000TRIC", "バッテリモード\u3000\u3000FULL", true, "battery_mode", "TRIC", "FULL"},
    {3, 7, Kind::Bit, "\u3000バッテリロジック\u3000TRIC  :  ", "\u3000バッテリロジック\u3000FULL  :  ", true, "battery_logic", "TRIC", "FULL"},
    // Telemetry byte 3: bits 0, 1, 2, 3 and 5 are not reported
    {4, 4, Kind::Bit, "\u3000デジトーカモード\u3000ON    :  ", "\u3000デジトーカモード\u3000OFF   :  ", false, "digitalker", "ON", "OFF"},
    {4, 6, Kind::Bit, "ＵＶＣ ACT/PAS\u3000\u3000ACT", "ＵＶＣ ACT/PAS\u3000\u3000PAS", true, "uvc_act_pas", "ACT", "PAS"},
    {4, 7, Kind::Bit, "\u3000ＣＰＵ RUN/RESET\u3000RUN   :  ", "\u3000ＣＰＵ RUN/RESET\u3000RESET :  ", true, "cpu", "RUN", "RESET"},
};

// The packet rule: three independent tests, each text closing its line.
constexpr std::string_view kPacket1200 = "パケット\u3000\u3000\u3000\u3000\u30001200bps";
constexpr std::string_view kPacket9600 = "パケット\u3000\u3000\u3000\u3000\u30009600bps";
constexpr std::string_view kPacketOff = "パケット\u3000\u3000\u3000\u3000\u3000OFF";

// The PCU level rule: three independent tests, each text leaving the line open.
constexpr std::string_view kPcuLevel2 = "\u3000ＰＣＵレベル\u3000\u3000\u30002     :  ";
constexpr std::string_view kPcuLevel3 = "\u3000ＰＣＵレベル\u3000\u3000\u30003     :  ";
constexpr std::string_view kPcuLevel1 = "\u3000ＰＣＵレベル\u3000\u3000\u30001     :  ";

// Applies a two-bit rule: appends its texts to `text` and its state word to
// `word`, each when given.
void ApplyRule(const StatusRow& row, int value, std::string* text, std::string* word) {
  const int low = Bit(value, row.bit);
  const int high = Bit(value, row.bit + 1);
  const std::string_view end = row.closesLine ? "\r\n" : "";
  const bool packet = row.kind == Kind::PacketRule;
  const std::string_view lowText = packet ? kPacket1200 : kPcuLevel2;
  const std::string_view highText = packet ? kPacket9600 : kPcuLevel3;
  const std::string_view noneText = packet ? kPacketOff : kPcuLevel1;
  const std::string_view lowWord = packet ? "1200bps" : "2";
  const std::string_view highWord = packet ? "9600bps" : "3";
  const std::string_view noneWord = packet ? "OFF" : "1";
  auto put = [&](std::string_view t, std::string_view w) {
    if (text != nullptr) text->append(t).append(end);
    if (word != nullptr) {
      if (!word->empty()) *word += '+';
      word->append(w);
    }
  };
  if (low == 1) put(lowText, lowWord);
  if (high == 1) put(highText, highWord);
  if (low == 0 && high == 0) put(noneText, noneWord);
}


// The three status bytes of a row, by column.
struct StatusBytes {
  int byColumn[5];
  StatusBytes(const TelemetryStore& store, int row)
      : byColumn{0, 0, ByteAt(store, row, 2), ByteAt(store, row, 3), ByteAt(store, row, 4)} {}
  int operator[](int column) const { return byColumn[column]; }
};

}  // namespace

void DecodeStatusBytes(const TelemetryStore& store, int row, std::string& lines) {
  const StatusBytes bytes(store, row);
  for (const StatusRow& status : kStatusTable) {
    const int value = bytes[status.column];
    if (status.kind != Kind::Bit) {
      ApplyRule(status, value, &lines, nullptr);
      continue;
    }
    lines += Bit(value, status.bit) == 1 ? status.textOne : status.textZero;
    if (status.closesLine) lines += "\r\n";
  }
}

std::string DecodeStatusBytes(const TelemetryStore& store, int row) {
  std::string lines;
  DecodeStatusBytes(store, row, lines);
  return lines;
}

std::vector<std::pair<std::string, std::string>> FrameStateWords(const TelemetryStore& store, int row) {
  std::vector<std::pair<std::string, std::string>> words;
  const StatusBytes bytes(store, row);
  for (const StatusRow& status : kStatusTable) {
    const int value = bytes[status.column];
    std::string word;
    if (status.kind != Kind::Bit) {
      ApplyRule(status, value, nullptr, &word);
    } else {
      word = Bit(value, status.bit) == 1 ? status.wordOne : status.wordZero;
    }
    words.emplace_back(std::string(status.field), std::move(word));
  }
  return words;
}

}  // namespace mrv
