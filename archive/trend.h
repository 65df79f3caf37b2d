// The trend of one graph item across the passes of the archive: every
// frame's value, computed from its bytes by the decoder when it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decode/telemetry_store.h"

#include "archive/archive.h"

namespace mrv::archive {

struct TrendPoint {
  std::int64_t passId;
  std::int64_t passTime;  // UTC seconds
  int frame;              // from 1
  double value;           // as the report shows it
};

// One pass of a trend: the spread of its frames' values.
struct PassSpread {
  std::int64_t passId;
  std::int64_t passTime;
  int frames;
  double min, mean, max;
};

// The value of a graph item in a frame of bytes, as the decoder computes it.
// A value depends on one or two groups of the frame, so each distinct byte
// value (pair) is decoded once, by the decoder's part for the item, and kept.
class ItemValues {
 public:
  explicit ItemValues(int item);
  // The groups (0 to 22) the item's value is computed from.
  const std::vector<int>& Groups() const { return groups_; }
  double Value(const std::uint8_t* bytes);

 private:
  int item_;
  std::vector<int> groups_;
  std::vector<double> known_;  // by the groups' bytes; NaN: not decoded yet
  std::unique_ptr<TelemetryStore> store_;  // the one row the decoder fills
  std::string line_;                       // the report line it writes
};

// Every frame of the passes in `range` whose groups of `item` were read
// (a group not read would give a value nobody measured), oldest first.
std::vector<TrendPoint> Trend(Archive& archive, int item, const TimeRange& range = {});

// The points of each pass together, in the order of the points.
std::vector<PassSpread> SpreadByPass(const std::vector<TrendPoint>& points);

}  // namespace mrv::archive
