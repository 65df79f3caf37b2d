// The group decision: given how likely a dit and a dah are to start at each
// point of a fine time grid over a frame's data, a forward-backward pass over
// every way the 23 groups of two hexadecimal characters can lie there gives
// each group's posterior over its 256 values and the frame's likelihood.
//
// Keying is not ideal: dahs last 2.6-3.4 dits, elements and gaps wander by a
// few per cent, the speed creeps. So the grid is finer than a dit (a few
// units a dit), the dah's length in units is the pass's own, and every gap
// between characters and between groups may be a unit longer or shorter than
// its nominal 3 or 7 dits: the search takes up the timing again at every
// character instead of holding one grid over the ~700 dits of a frame.
// Positions in the gaps add nothing: every score is relative to all key-up.
#pragma once

#include <array>
#include <utility>
#include <vector>

namespace mrv::audio {

struct KeyingShape {
  int units = 4;   // grid units a dit
  int dah = 12;    // a dah, in units
  double dahDits = 3;  // and in dits: elements after dahs start where these sum to, rounded to a unit
  int charSlack = 1;  // a gap between characters may be this many units off
  int wordSlack = 1;  // and one between groups
};

struct GroupDecision {
  int value = 0;         // the most likely value, 0-255
  double posterior = 0;  // its posterior
  std::array<double, 16> hiPost{}, loPost{};  // each character's own posteriors
};

struct FrameDecision {
  std::vector<GroupDecision> groups;  // 23
  std::vector<char> keyDown;          // the decided frame, unit by unit from the data start
  std::vector<int> starts;            // where each group most likely begins, in units
  int end = 0;                        // one past the last element, in units
  double logZ = 0;                    // log of the sum over all frames, relative to all key-up up to the likeliest end
  // For each group (and the end), the first and last start within `kept` of
  // the likeliest: a later decision on a grid moved a little looks only
  // near them.
  std::vector<std::pair<int, int>> likely;
};

// dit[q], dah[q]: log-likelihood ratio (against key-up) of a dit and of a dah
// starting at unit q of the data; both as long as the data's grid. Positions
// dropped as more than `prune` below the best never hold the right frame.
// With `near`, group starts are looked for only within `margin` units of
// its likely starts. Up to unit `pauseUntil` whatever follows the frame is
// the pause before the next frame's "HI HI" (found there): key-up.
FrameDecision DecideGroups(const std::vector<double>& dit, const std::vector<double>& dah, const KeyingShape& shape,
                           double prune, const FrameDecision* near = nullptr, int margin = 0, int pauseUntil = 0);

// The same frame on a grid over the same stretch whose units are `scale`
// times as long (the grid's dit found to be the keyer's times scale).
void StretchUnits(FrameDecision& d, double scale);

}  // namespace mrv::audio
