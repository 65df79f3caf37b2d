// Frames heard on several tone tracks put together: where two of them overlap
// in time they are one frame heard twice or a frame against something that
// is not one, and the one that fits better (the higher score) is kept.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/beacon_search.h"

namespace mrv::audio {

struct TrackFrame {
  HeardFrame frame;       // times in seconds of the recording
  std::size_t track = 0;  // which track heard it; the first wins ties
};

// The frames kept, in time order. A frame whose end is not known is taken to
// last lengthSec.
std::vector<TrackFrame> MergeFrames(std::vector<TrackFrame> frames, double lengthSec);

}  // namespace mrv::audio
