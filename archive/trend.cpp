#include "archive/trend.h"

#include <cmath>
#include <limits>
#include <string>

#include "decode/decode_run.h"
#include "decode/graph_items.h"

namespace mrv::archive {

namespace {

// The report's columns count "HI", "HI" and then the groups.
constexpr int kFirstGroupColumn = 2;

std::vector<int> GroupsOfItem(int item) {
  const GraphItemDef& def = GraphItem(item);
  switch (def.source) {
    case ValueSource::Spin:
      return {8 - kFirstGroupColumn, 9 - kFirstGroupColumn};
    case ValueSource::Sun:
      return {11 - kFirstGroupColumn};
    case ValueSource::TlmValue:
      break;
  }
  return {def.column - kFirstGroupColumn};
}

}  // namespace

ItemValues::ItemValues(int item)
    : item_(item),
      groups_(GroupsOfItem(item)),
      known_(std::size_t{1} << (8 * groups_.size()), std::numeric_limits<double>::quiet_NaN()) {}

double ItemValues::Value(const std::uint8_t* bytes) {
  std::size_t key = 0;
  for (int g : groups_) key = key << 8 | bytes[g];
  double& value = known_[key];
  if (!std::isnan(value)) return value;
  // One frame holding those bytes, decoded as a file of it would be.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = "HI HI";
  for (int g = 0; g < kFrameBytes; ++g) {
    line += ' ';
    line += kHex[bytes[g] >> 4];
    line += kHex[bytes[g] & 0xF];
  }
  line += "\r\n";
  TelemetryStore store;
  NoProgress progress;
  const DecodeResult result = DecodeTlmBytes(store, line, progress);
  value = result.accepted ? ReadValueText(ItemValueText(store, item_, 0)) : 0.0;
  return value;
}

std::vector<TrendPoint> Trend(Archive& archive, int item, const TimeRange& range) {
  ItemValues values(item);
  std::uint32_t groupMask = 0;
  for (int g : values.Groups()) groupMask |= 1u << g;
  std::vector<TrendPoint> points;
  archive.ForEachFrame(range, [&](const FrameRow& row) {
    if (row.badGroups & groupMask) return;
    points.push_back(TrendPoint{row.passId, row.passTime, row.number, values.Value(row.bytes)});
  });
  return points;
}

std::vector<PassSpread> SpreadByPass(const std::vector<TrendPoint>& points) {
  std::vector<PassSpread> spreads;
  double sum = 0;
  for (const TrendPoint& p : points) {
    if (spreads.empty() || spreads.back().passId != p.passId) {
      if (!spreads.empty()) spreads.back().mean = sum / spreads.back().frames;
      spreads.push_back(PassSpread{p.passId, p.passTime, 0, p.value, 0, p.value});
      sum = 0;
    }
    PassSpread& s = spreads.back();
    ++s.frames;
    sum += p.value;
    s.min = std::min(s.min, p.value);
    s.max = std::max(s.max, p.value);
  }
  if (!spreads.empty()) spreads.back().mean = sum / spreads.back().frames;
  return spreads;
}

}  // namespace mrv::archive
