// Scores a decoder's frames against the frames a recording holds. Heard
// frames are matched to sent ones by their content, not by their order: a
// heard frame may stand for a sent frame only when the two agree in more
// groups than chance explains, and among those pairings the one with the
// fewest wrong groups is taken (an assignment, so no frame counts twice).
#pragma once

#include <string>
#include <vector>

#include "bench/listen/scoring.h"

namespace mrv::bench {

struct SentFrame {
  std::vector<std::string> groups;  // the 23 groups as keyed
  std::vector<bool> hidden;         // groups the recording does not hold (cut, dropout)
  bool complete = true;
};

struct FrameCounts {
  long sent = 0;           // frames sent, whole or in part
  long sentComplete = 0;   // of those, whole in the recording
  long heard = 0;          // frames the decoder wrote
  long found = 0;          // heard frames matched to a sent one
  long falseFrames = 0;    // heard frames matched to none
  long groups = 0;         // sent groups: 23 a sent frame
  long hidden = 0;         // sent groups the recording does not hold
  long wrong = 0;          // wrong, undecided or missing groups; 23 a false frame
  long confident = 0;      // written as two hex digits and wrong; 23 a false frame
  long undecided = 0;      // written with a "?" where a group was sent and heard

  FrameCounts& operator+=(const FrameCounts& o);
};

// How a written group is read: two hex digits, one with a "?", or anything else.
enum class GroupKind { kDecided, kUndecided, kMalformed };
GroupKind KindOf(const std::string& token);

// Whether a heard frame agrees with a sent one beyond chance: for the groups
// in place, or for the best shift of one against the other (a frame placed a
// few groups off), the chance that so many decided groups agree when the
// values are unrelated is below 1 %. A heard frame with fewer than three
// decided groups claims too little to be told apart: it is related to any.
bool Related(const SentFrame& sent, const ReportedFrame& heard);

// Counts of one pairing: a hidden group is right when written with a "?" or
// as its value, and confidently wrong when written as two other hex digits.
FrameCounts PairCounts(const SentFrame& sent, const ReportedFrame& heard);

FrameCounts MatchFrames(const std::vector<SentFrame>& sent, const std::vector<ReportedFrame>& heard);

}  // namespace mrv::bench
