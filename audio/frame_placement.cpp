#include "audio/frame_placement.h"

#include <algorithm>
#include <numeric>

namespace mrv::audio {

// Weighted interval scheduling: in the order of their ends, the best total
// up to each candidate either leaves it out or takes it with the best total
// of the candidates that end before it starts.
std::vector<std::size_t> PlaceFrames(const std::vector<FrameCandidate>& candidates, double logPriorOdds) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].llr > logPriorOdds && candidates[i].end > candidates[i].start) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return candidates[a].end < candidates[b].end || (candidates[a].end == candidates[b].end && a < b);
  });
  const std::size_t n = order.size();
  std::vector<double> best(n + 1, 0);     // best[j]: of the first j in order
  std::vector<std::size_t> before(n, 0);  // how many in order end at or before candidate order[j] starts
  std::vector<char> taken(n, 0);
  for (std::size_t j = 0; j < n; ++j) {
    const FrameCandidate& c = candidates[order[j]];
    const auto ends = order.begin() + static_cast<std::ptrdiff_t>(j);
    before[j] = static_cast<std::size_t>(
        std::upper_bound(order.begin(), ends, c.start, [&](double s, std::size_t i) { return s < candidates[i].end; }) -
        order.begin());
    const double with = c.llr - logPriorOdds + best[before[j]];
    taken[j] = with > best[j];
    best[j + 1] = taken[j] ? with : best[j];
  }
  std::vector<std::size_t> kept;
  for (std::size_t j = n; j > 0;) {
    if (taken[j - 1]) {
      kept.push_back(order[j - 1]);
      j = before[j - 1];
    } else {
      --j;
    }
  }
  std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return candidates[a].start < candidates[b].start; });
  return kept;
}

}  // namespace mrv::audio
