// Where frames lie: of the candidate frames looked at, each with its extent
// and how much better "a frame lies here" explains that extent than "no
// frame" (a log-likelihood ratio), the kept set is the one of frames that do
// not overlap whose total of (ratio - log prior odds against a frame) is the
// largest. Frames back to back (a word space apart) are kept together; of a
// frame and a start one group early, or one placed groups into it, the one
// that explains more is kept: the same rule for each.
#pragma once

#include <cstddef>
#include <vector>

namespace mrv::audio {

struct FrameCandidate {
  double start = 0, end = 0;  // its extent; two candidates overlap when each starts before the other ends
  double llr = 0;             // against "no frame" over the extent
};

// Indices of the candidates kept, in the order of their starts. A candidate
// whose ratio does not exceed logPriorOdds is never kept.
std::vector<std::size_t> PlaceFrames(const std::vector<FrameCandidate>& candidates, double logPriorOdds);

}  // namespace mrv::audio
