// The second pass's mix-down: the intermediate signal mixed down along a tone
// track and decimated in two stages to a narrow complex baseband, each
// baseband sample with a flag saying whether the receiver was heard there
// (digital silence, runs of exact zeros, is not heard).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "audio/front_end.h"
#include "audio/front_end_settings.h"
#include "audio/tone_track.h"

namespace mrv::audio {

// Runs of digital silence in a stream: samples of magnitude at most silenceLevel
// for at least minRun samples on end, where the stream's own quiet is not
// digital silence: before such a run, runs of quietRun to longestKeyUp such
// samples (the length of a key-up) fill less than quietShare of the stream,
// the samples weighed down with their age over quietWindow samples. A
// quietWindow of 0 takes every run for silence.
class SilenceRuns {
 public:
  SilenceRuns(std::size_t minRun, float silenceLevel, double quietWindow = 0, std::size_t quietRun = 8,
              double quietShare = 0.2, std::size_t longestKeyUp = 0)
      : minRun_(static_cast<int64_t>(minRun)),
        quietRun_(static_cast<int64_t>(quietRun)),
        longestKeyUp_(longestKeyUp > 0 ? static_cast<int64_t>(longestKeyUp) : static_cast<int64_t>(quietWindow)),
        level_(silenceLevel),
        quietWindow_(quietWindow),
        quietShare_(quietShare) {}
  void Push(const float* x, std::size_t n);
  // Whether sample i (no earlier than one asked before, and at least minRun
  // samples behind those pushed) lies in such a run.
  bool Silent(int64_t i);

 private:
  void Closed(int64_t begin, int64_t end);  // a run of quiet samples [begin, end) has ended
  bool QuietBefore(int64_t begin) const;    // the stream's own quiet is digital silence up to begin
  int64_t minRun_, quietRun_, longestKeyUp_;
  float level_;
  double quietWindow_, quietShare_;
  double quiet_ = 0, weight_ = 0;  // weighed samples in key-up runs, and of all, up to quietAt_
  int64_t quietAt_ = 0;
  int64_t pushed_ = 0, openStart_ = -1;  // the run still going on, -1 when none
  std::deque<std::pair<int64_t, int64_t>> runs_;  // closed runs long enough, [begin, end)
};

// Takes the harmonics of mains hum out of a baseband mixed down along a
// track: each one near the tone is a steady complex exponential there, whose
// amplitude is followed by a slow average and subtracted (a notch a fraction
// of a Hz wide, which the tone's keying passes).
class HumCanceller {
 public:
  // Only the harmonics marked in `which` (by order) are taken out: those that
  // stood as steady lines. Where clipping lets the tone's keying move a
  // harmonic, it is no steady line, and following it would only add noise.
  // carriersHz: steady lines apart from the hum (a carrier), taken out the
  // same way wherever the track comes near them.
  HumCanceller(double mainsHz, const std::vector<bool>& which, double rate, double reachHz, double averageSec,
               const std::vector<double>& carriersHz = {});
  bool Active() const { return mainsHz_ > 0 || !carriers_.empty(); }
  // One baseband sample mixed down from mixHz.
  Complex Cancel(Complex y, double mixHz);

 private:
  // Its frequency is followed too: the fundamental is known to a thousandth
  // of a Hz or so, which a high harmonic multiplies. Means over blocks of the
  // averaging time's quarter turn as far as the frequency is off.
  struct Harmonic {
    Complex amplitude{0, 0};
    double phase = 0;    // turns
    double offsetHz = 0; // its frequency off k times the fundamental
    Complex blockSum{0, 0}, lastBlock{0, 0};
    int blockCount = 0;
    bool near = false;
  };
  // Follows one line at lineHz (before its own offset) and takes it out of y.
  void Follow(Harmonic& h, double lineHz, Complex& y, double mixHz) const;
  double mainsHz_;
  std::vector<bool> which_;
  double rate_, reachHz_, alpha_;
  int block_;
  long nearOrders_ = 2;
  bool Followed(long k) const;
  std::vector<Harmonic> harmonics_;  // harmonics_[k] for the k-th harmonic
  std::vector<std::pair<double, Harmonic>> carriers_;  // each line's frequency and its state
};

class ToneBaseband {
 public:
  // From intermediate sample `start` on (the first one Process is given).
  // mainsHz: the hum to take out (0: none); carriersHz: other steady lines to take out.
  ToneBaseband(double intermediateRate, const FrontEndSettings& settings, int64_t start = 0, double mainsHz = 0,
               const std::vector<bool>& harmonics = {}, const std::vector<double>& carriersHz = {});
  double Rate() const { return rate_; }
  // Mixes the next n intermediate samples down along the track; appends the
  // baseband samples they complete and one heard flag each.
  void Process(const float* x, std::size_t n, const ToneTrack& track, std::vector<Complex>& out,
               std::vector<uint8_t>& heard);

 private:
  FrontEndSettings settings_;
  double intermediate_, rate_ = 0;
  int wideFactor_, narrowFactor_;
  ToneMixer mixer_;
  Decimator<Complex> wide_, narrow_;
  SilenceRuns silence_;
  HumCanceller hum_;
  int64_t wideEmitted_ = 0;  // samples out of the wide stage
  double delay_ = 0;    // intermediate samples from a baseband sample's input window start to its centre
  int64_t start_ = 0;   // the intermediate sample of the first one given
  int64_t at_ = 0;      // intermediate samples mixed
  int64_t emitted_ = 0; // baseband samples given out
  std::vector<Complex> mixed_, wideOut_;
};

}  // namespace mrv::audio
