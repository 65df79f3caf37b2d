// The keying speed, followed over the recording: machine keying puts every
// edge on one grid of dit slots, so the spectrum of the keying edges has
// lines at half the dit rate and its harmonics. Periodograms are taken over
// stretches of about a minute (half overlapping) and the last ones kept: the
// speed of a stretch of the recording is the line of their sum.
#pragma once

#include <complex>
#include <cstddef>
#include <deque>
#include <vector>

#include "audio/fft.h"

namespace mrv::audio {

class KeyingSpeed {
 public:
  using Complex = std::complex<float>;
  // rate of the baseband in Hz; keep: how many of the last spectra are kept.
  KeyingSpeed(double rate, int keep);
  void Push(const Complex* z, std::size_t n);
  // The recording has ended: one that gave no spectrum yet (shorter than a
  // stretch, longer than 10 s) gives one of what it has.
  void Finish();
  int Periodograms() const { return taken_; }  // spectra taken so far
  double PeriodogramStepSec() const;         // seconds between two spectra
  double PeriodogramSec() const;             // seconds one spectrum covers
  // Samples per dit from the sum of the kept spectra that begin at sample
  // `from` or later (samples counted from the first pushed); 0 when there are
  // fewer than `least` of them or no line stands out clearly (noise, a
  // pause, other keying).
  double DitSince(double from, int least = 1) const;

 private:
  void TakePeriodogram();
  // Samples per dit from the summed spectra (of `used` stretches): from
  // their line, or from the lags of the edges' autocorrelation; 0 for none.
  double LineDit(const std::vector<double>& power) const;
  double CombDit(const std::vector<double>& power, int used) const;
  std::vector<double> Edges(const float* envelope, std::size_t n) const;
  struct CombPeak {
    double sum = 0;
    double dit = 0;
  };
  // The comb over the autocorrelation r at a dit: the even multiples of it
  // from 2 * first on (less the odd ones with `odd`), over r's value at lag 0.
  static double Comb(const std::vector<double>& r, double zero, double dit, int first = 1, bool odd = true);
  static CombPeak BestComb(const std::vector<double>& r, double zero, double lo, double hi, double step, bool odd);

  double rate_;
  std::size_t keep_;
  ForwardFft fft_;
  mutable ForwardFft acf_;  // the edges' autocorrelation, from their summed power
  std::vector<float> envelope_;                // power of the samples not yet in a spectrum
  std::deque<std::vector<float>> spectra_;     // the last ones, normalised to a sum of 1
  std::deque<double> begins_;                  // the first sample of each
  int taken_ = 0;
};

}  // namespace mrv::audio
