// The tone's frequency over time, from the survey's short spectra: a Viterbi
// search over a grid of frequencies in which a stretch's peak earns what its
// keying and level give it, slow drift is free, faster motion costs more the
// faster it is, and a jump to any frequency (an operator re-tuning, the next
// pass) costs a fixed amount; then smoothed between the jumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/front_end.h"
#include "audio/front_end_settings.h"

namespace mrv::audio {

// The search's steps back are kept for this many bytes' worth of stretches
// at a time (a byte a state and stretch): a full band over 12 hours would
// need 40 MB. Over a longer recording the search keeps the scores at the
// start of each such segment instead and works a segment's steps out again
// as the path is traced back through it, so that its memory does not grow
// with the recording's length (an hour of a full band, 3.4 MB, is one
// segment; twelve hours are ten, and the search takes twice as long).
constexpr std::size_t kTrackStepBytes = std::size_t{4} << 20;

// The peaks of every block that a track has claimed, a flag a peak in one
// array (a vector of flags a block cost some 56 bytes a second of recording).
class TakenPeaks {
 public:
  explicit TakenPeaks(const std::vector<ToneBlock>& blocks);
  bool At(std::size_t block, std::size_t peak) const { return flags_[first_[block] + peak] != 0; }
  void Take(std::size_t block, std::size_t peak) { flags_[first_[block] + peak] = 1; }

 private:
  std::vector<std::size_t> first_;  // the first peak's flag of each block
  std::vector<uint8_t> flags_;
};

class ToneTrack {
 public:
  ToneTrack() = default;
  // The best track through the blocks' peaks. Peaks for which `taken` says
  // true (another track's) are not looked at. stepBytes bounds the memory of
  // the search's steps back (the track is the same whatever it is).
  ToneTrack(const std::vector<ToneBlock>& blocks, const FrontEndSettings& settings,
            const TakenPeaks* taken = nullptr, std::size_t stepBytes = kTrackStepBytes);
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
  // And that peak stood out clearly, well keyed: a signal, not noise.
  bool StrongAt(std::size_t i) const { return strong_[i]; }
  // The track jumps between this stretch and the next.
  bool JumpAfter(std::size_t i) const { return jumpAfter_[i]; }
  // The level of the peak heard on the track (dB over the stretch's median), 0 when none.
  double LevelAt(std::size_t i) const { return level_[i]; }
  // The peaks of the blocks that lie on this track where it is heard, within
  // claimHz: marked in taken (one flag a peak) for the search of another track.
  void Claim(const std::vector<ToneBlock>& blocks, double claimHz, TakenPeaks& taken) const;
  // Where this track and another both jump, each onto where the other was
  // (two keyed signals at once, the search hopping to whichever is stronger
  // for a while), the two are swapped from there on, so that each follows
  // one signal throughout: the frames then tell which one is the beacon.
  // A jump onto a frequency no other track holds (re-tuning) stays. Two
  // frequencies within claimHz are one signal.
  void Untangle(ToneTrack& other, double claimHz);
  // Where one track comes strongly onto the signal the other last held and
  // the other, no longer heard there, is next heard on the first one's
  // signal (it slid or coasted across rather than jumping, so no pair of
  // jumps marks the crossing), the two are swapped from there on, or only
  // over the visit when the first comes back to its own signal within
  // visitStretches. A track takes a new frequency for its signal after
  // settleStrong strong stretches there. Near a re-tuning nothing is
  // swapped: there a crossing cannot be told from the beacon landing on the
  // other signal. Between a track's strong stretches on its signal it holds
  // that signal's frequency.
  void KeepToSignals(ToneTrack& other, double claimHz, std::size_t settleStrong, std::size_t visitStretches);

 private:
  void SwapFrom(std::size_t i, ToneTrack& other);
  std::vector<double> time_, hz_, level_;
  std::vector<bool> heard_, strong_, jumpAfter_;
  double meanLevel_ = 0, evidence_ = 0;
};

// A stretch of time in which a track is listened to.
struct ListenSpan {
  std::size_t track = 0;
  double fromSec = 0, toSec = 0;
};

// The tracks to listen to: the best one over the whole recording, and up to
// extraTracks more, each found with the peaks near those before it taken,
// listened to only around where it hears a strong keyed signal apart from
// them (another Morse signal there may hide the beacon from the first track;
// the frames' fit decides between them).
struct TrackPlan {
  std::vector<ToneTrack> tracks;
  std::vector<ListenSpan> spans;
  double mainsHz = 0;  // the hum's fundamental, 0 when there is none
  std::vector<bool> mainsHarmonics;  // those of its harmonics seen as steady lines
  std::vector<double> carriersHz;    // steady lines apart from the hum (carriers)
};
// mainsHz: the hum's fundamental (0 when there is none); peaks on its
// harmonics are not the tone's.
// The blocks are taken by value (a caller done with them moves them in):
// twelve hours of them are some 8 MB.
TrackPlan PlanTracks(std::vector<ToneBlock> blocks, const FrontEndSettings& settings, double endSec,
                     double mainsHz = 0);

}  // namespace mrv::audio
