/*
 * Picks frames greedily: sorted by falling score, each is kept only if it overlaps none kept
 * before it, so a dropped frame blocks no other. The survivors are then sorted by start.
 */
#include "audio/frame_merge.h"

#include <algorithm>

namespace mrv::audio {

std::vector<TrackFrame> MergeFrames(std::vector<TrackFrame> frames, double lengthSec) {
  const auto end = [&](const TrackFrame& f) {
    return f.frame.endSec > f.frame.startSec ? f.frame.endSec : f.frame.startSec + lengthSec;
  };
  std::stable_sort(frames.begin(), frames.end(), [](const TrackFrame& a, const TrackFrame& b) {
    return a.frame.score != b.frame.score ? a.frame.score > b.frame.score : a.track < b.track;
  });
  std::vector<TrackFrame> kept;
  for (const TrackFrame& f : frames) {
    const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const TrackFrame& k) {
      // Strict on both sides: a frame starting at 10 does not overlap one that ends at 10.
      return f.frame.startSec < end(k) && k.frame.startSec < end(f);
    });
    if (!overlaps) kept.push_back(f);
  }
  std::sort(kept.begin(), kept.end(),
            [](const TrackFrame& a, const TrackFrame& b) { return a.frame.startSec < b.frame.startSec; });
  return kept;
}

}  // namespace mrv::audio
