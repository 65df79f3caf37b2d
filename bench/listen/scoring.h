// Token error rate of a decoder's text against the frames that were sent.
#pragma once

#include <string>
#include <vector>

namespace mrv::bench {

constexpr int kGroups = 23;  // two-digit groups after "HI HI" in a frame

// One frame as a decoder reported it: every token after its "HI HI" up to the
// next "HI HI" (or the end), as the decoder spaced them.
using ReportedFrame = std::vector<std::string>;

// Finds the frames in a decoder's text: each starts at "HI HI" (or "HIHI",
// which a decoder that misjudges one word gap writes).
std::vector<ReportedFrame> ParseFrames(const std::string& text);

struct Score {
  long sentFrames = 0;
  long reportedFrames = 0;
  long groups = 0;  // sent groups: 23 a sent frame
  long errors = 0;  // token errors of the best pairing of sent and reported frames
};

// Pairs sent and reported frames in order so that the errors are fewest. A
// paired frame costs one a group that is wrong, undecided or missing; an
// unpaired sent or reported frame costs 23. With `shiftTolerant` a paired
// frame costs the edit distance between its tokens and the sent groups
// (capped at 23), which forgives a decoder that drops or splits a token.
Score ScoreFrames(const std::vector<std::string>& sentLines, const std::vector<ReportedFrame>& reported,
                  bool shiftTolerant = false);

}  // namespace mrv::bench
