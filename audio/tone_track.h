// The tone's frequency over time, from the survey's short spectra: a Viterbi
// search over a grid of frequencies in which a stretch's peak earns what its
// keying and level give it, slow drift is free, faster motion costs more the
// faster it is, and a jump to any frequency (an operator re-tuning, the next
// pass) costs a fixed amount; then smoothed between the jumps.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/front_end.h"
#include "audio/front_end_settings.h"

namespace mrv::audio {

class ToneTrack {
 public:
  ToneTrack() = default;
  // The best track through the blocks' peaks. Peaks for which `taken` says
  // true (another track's) are not looked at.
  ToneTrack(const std::vector<ToneBlock>& blocks, const FrontEndSettings& settings,
            const std::vector<std::vector<bool>>* taken = nullptr);
  bool Empty() const { return hz_.empty(); }
  double At(double timeSec) const;  // linear between the stretches, a step at a jump
  double MeanLevelDb() const { return meanLevel_; }
  // What the track earned in all: the sum of its stretches' evidence.
  double Evidence() const { return evidence_; }
  std::size_t Stretches() const { return hz_.size(); }
  double TimeOf(std::size_t i) const { return time_[i]; }
  double HzOf(std::size_t i) const { return hz_[i]; }
  // The stretch heard a keyed peak on the track.
  bool HeardAt(std::size_t i) const { return heard_[i]; }
  // The peaks of the blocks that lie on this track where it is heard, within
  // claimHz: marked in taken (one flag a peak) for the search of another track.
  void Claim(const std::vector<ToneBlock>& blocks, double claimHz, std::vector<std::vector<bool>>& taken) const;

 private:
  std::vector<double> time_, hz_;
  std::vector<bool> heard_, jumpAfter_;
  double meanLevel_ = 0, evidence_ = 0;
};

}  // namespace mrv::audio
