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

class ToneBaseband {
 public:
  // From intermediate sample `start` on (the first one Process is given).
  ToneBaseband(double intermediateRate, const FrontEndSettings& settings, int64_t start = 0);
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
  double delay_ = 0;    // intermediate samples from a baseband sample's input window start to its centre
  int64_t start_ = 0;   // the intermediate sample of the first one given
  int64_t at_ = 0;      // intermediate samples mixed
  int64_t emitted_ = 0; // baseband samples given out
  std::vector<Complex> mixed_, wideOut_;
};

}  // namespace mrv::audio
