// The back end of the listening: the complex baseband around the tone in,
// the beacon's frames out. The keying speed comes from the spectrum of the
// keying edges (machine keying puts every edge on one grid of dit slots); each
// frame is found by its "HI HI" and then decided as a whole: a forward-backward
// search over every way the 23 groups of two hexadecimal characters can lie
// on the dit grid gives each group's posterior over its 256 values.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/fft.h"
#include "audio/element_model.h"
#include "audio/group_decision.h"
#include "audio/keying_speed.h"
#include "audio/residual_tone.h"

namespace mrv::audio {

using Complex = std::complex<float>;

struct HeardFrame {
  std::string line;    // "HI HI" and 23 groups, no line end
  int undecided = 0;   // characters written as "?"
  double startSec = 0; // where its "HI HI" begins
  double snrDb = 0;    // key-down tone power over the noise power in 3 kHz
  double endSec = 0;   // where its last group ends
  double score = 0;    // how much better "a frame lies here" explains its extent than "no frame" (log odds)
};

class BeaconSearch {
 public:
  explicit BeaconSearch(double rate);  // rate of the baseband in Hz
  // Appends baseband samples; frames whose whole extent is at hand are decided.
  // heard[i] == 0 marks a sample that carries nothing of the receiver (the
  // recording held digital silence there); heard may be null: all are heard.
  void Push(const Complex* z, const uint8_t* heard, std::size_t n);
  void Push(const Complex* z, std::size_t n) { Push(z, nullptr, n); }
  // The recording has ended: the rest is decided (a frame cut by the end keeps
  // "??" for the groups that were not heard).
  void Finish();
  const std::vector<HeardFrame>& Frames() const { return frames_; }
  double Wpm() const;

 private:
  struct Lattice {
    double start = 0;  // absolute sample of slot 0 ("HI HI" begins)
    double dit = 0;    // samples per slot
  };
  void Append(const Complex* z, std::size_t n);  // corrected baseband
  bool FollowSpeed(bool final);  // true when the speed changed
  void DropBefore(double keep);
  void Scan(bool final);
  double Detection(double start) const;
  // The start in [from, min(to, last)] (steps of step) whose "HI HI"
  // correlates best above contrast, which it raises to that; -1 for none.
  double StrongestHiHi(double from, double to, double last, double step, double& contrast) const;
  struct Candidate {
    HeardFrame frame;  // its score decides whether it is kept
    double dit = 0;    // samples per slot, refined on the frame
    std::vector<double> groupStarts;  // where each group most likely begins (samples)
    double dahDits = 0;  // the keyer's dah, measured on the frame
    int heardGroups = 0;  // of its 23, those whose slots were mostly heard
    // How much better the frame explains its extent than other keying does
    // (other text on its grid, keying at another speed, a coin, silence).
    double overKeying = 0;
    double lookStart = 0;  // the start it was decoded from (samples)
    std::vector<GroupDecision> groups;  // each group's posterior
    std::vector<char> heardCharacters;  // each character's (two a group): mostly heard where it was laid
    bool retimed = false;  // decided again under the keyer's pitches, which moved from those of its first look
    double weightDits = 0;  // the keyer's weighting (key-down longer by), measured on the frame
  };
  // measurePitches: the keyer's pitches are measured on the frame (each
  // character's start free) and the frame decided again under them; else
  // the timing is measured with the decided starts held. onlyRetimed: a
  // frame whose pitches did not move from its first look's is left
  // undecided (an empty candidate, retimed false).
  Candidate DecodeAt(double start, bool measurePitches, bool onlyRetimed = false);
  // The text of a frame placed under the held starts' timing, from its own
  // look decided again with the keyer's pitches measured (keyerPitches 2).
  HeardFrame ReadUnderPitches(const Candidate& placed);
  Complex Cumulative(double t) const;  // sum of the samples before absolute time t
  Complex SlotSum(double from, double to) const;
  bool Heard(double from, double to) const;  // every sample in [from, to) was heard
  // Samples of baseband kept, from base_ on.
  std::size_t Kept() const { return cumulative_.empty() ? 0 : cumulative_.size() - 1; }
  int64_t End() const { return base_ + static_cast<int64_t>(Kept()); }

  double rate_;
  ResidualTone residual_;
  std::vector<Complex> corrected_;
  // The baseband kept for the frames still to be decided, as its running
  // sum alone (every slot sum is a difference of two): cumulative_[i] is the
  // sum of the samples before absolute sample base_ + i.
  std::vector<std::complex<double>> cumulative_;
  std::vector<int32_t> unheard_;  // unheard_[i]: samples before base_ + i not heard, counted the same way
  std::vector<uint8_t> pendingHeard_;              // marks of the samples the residual tone still holds
  int64_t base_ = 0;  // absolute index of the first sample kept
  double scanPos_ = 0;
  double expectUntil_ = -1;  // up to here the next frame is due (samples)
  double lastEnd_ = -1;      // where the last frame kept ends (samples)
  double adjacentAt_ = -1;   // a word space after it: where a frame straight after it would begin, until looked at
  KeyingSpeed speed_;
  int spectraSeen_ = 0;
  double dit_ = 0;  // samples per dit slot, 0 while unknown
  KeyingShape shape_;  // the grid of the group decision
  double dahDits_ = 0;  // the dah of the last frame kept, 0 before one
  std::vector<HeardFrame> frames_;
};

}  // namespace mrv::audio
