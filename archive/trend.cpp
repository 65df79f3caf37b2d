/*
 * Turns archived frame bytes into values of one graph item and sums them up by pass. Trend walks
 * the frames of a range, drops those where a group the item needs was not read, and asks
 * ItemValues for the rest, which keeps decoded values in a table indexed by those groups' bytes.
 * SpreadByPass then reduces the points to a least, mean and greatest value.
 */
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

// The table has one slot for each possible key: 256 for one group, 65536 for two.
ItemValues::ItemValues(int item)
    : item_(item),
      groups_(GroupsOfItem(item)),
      known_(std::size_t{1} << (8 * groups_.size()), std::numeric_limits<double>::quiet_NaN()),
      store_(std::make_unique<TelemetryStore>()) {
  store_->TlmByte[0][0] = store_->TlmByte[0][1] = "72";  // "HI" as the conversion leaves it
}

double ItemValues::Value(const std::uint8_t* bytes) {
  std::size_t key = 0;
  // The first group ends up in the high byte: bytes 1 and 2 give 1 * 256 + 2 = 258.
  for (int g : groups_) key = key << 8 | bytes[g];
  double& value = known_[key];
  if (!std::isnan(value)) return value;
  // A row holding those bytes as the file reading leaves it, through the
  // decoder's own conversion of the item's part of the report.
  TelemetryStore& store = *store_;
  auto& cells = store.TlmByte[0];
  for (int g : groups_) cells[static_cast<std::size_t>(g + kFirstGroupColumn)] = std::to_string(bytes[g]);
  line_.clear();
  switch (GraphItem(item_).source) {
    case ValueSource::Spin:
      DecodeSpinPeriod(store, 0, line_);
      break;
    case ValueSource::Sun:
      DecodeSunAngle(store, 0, line_);
      break;
    case ValueSource::TlmValue:
      DecodeAnalog(store, 0, line_);
      break;
  }
  value = ReadValueText(ItemValueText(store, item_, 0));
  return value;
}

std::vector<TrendPoint> Trend(Archive& archive, int item, const TimeRange& range) {
  ItemValues values(item);
  std::uint32_t groupMask = 0;
  // Groups 6 and 7, those of the spin period, give the mask 0xC0.
  for (int g : values.Groups()) groupMask |= 1u << g;
  std::vector<TrendPoint> points;
  points.reserve(static_cast<std::size_t>(archive.FrameCount(range)));
  archive.ForEachFrame(range, [&](const FrameRow& row) {
    if (row.badGroups & groupMask) return;
    points.push_back(TrendPoint{row.passId, row.passTime, row.number, values.Value(row.bytes)});
  });
  return points;
}

// The points of one pass must stand together, since a change of passId closes a pass; one that
// came back later would start a second entry.
std::vector<PassSpread> SpreadByPass(const std::vector<TrendPoint>& points) {
  std::vector<PassSpread> spreads;
  double sum = 0;
  for (const TrendPoint& p : points) {
    if (spreads.empty() || spreads.back().passId != p.passId) {
      // The mean waits until the pass is complete: values 2 and 4 give 6 / 2 = 3.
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
