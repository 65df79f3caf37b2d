// What the tone track of the first pass leaves over: the baseband's own tone
// offset, found block by block and mixed away before the dit slots are summed.
//
// The first pass follows the tone through short spectra of the whole band and
// can lie some Hz off, worst in the first seconds of a recording. Slot sums
// over a 60-100 ms dit lose their energy at an offset of a few Hz, so the
// baseband (some 450 Hz wide) is looked at again: the power spectra of three
// neighbouring blocks of a few seconds, summed, show the keyed tone's carrier
// as a line; where it stands clearly above the rest, its frequency (to a
// fraction of a bin) is mixed down over the middle block. Where no line stands
// out (noise, a pause) the last offset is kept.
#pragma once

#include <complex>
#include <cstddef>
#include <deque>
#include <vector>

#include "audio/fft.h"

namespace mrv::audio {

class ResidualTone {
 public:
  using Complex = std::complex<float>;
  explicit ResidualTone(double rate);  // rate of the baseband in Hz
  // Takes baseband samples; appends to out those that are corrected (a block
  // and a half late).
  void Push(const Complex* z, std::size_t n, std::vector<Complex>& out);
  // The input has ended: the rest, corrected, to out.
  void Finish(std::vector<Complex>& out);
  double OffsetHz() const { return offsetHz_; }  // the offset mixed away last

 private:
  void AddBlockPower(const Complex* z);  // the power spectrum of one block, appended to spectra_
  void Correct(std::size_t n, std::vector<Complex>& out);  // the oldest n pending samples

  double rate_;
  std::size_t block_, size_;
  ForwardFft fft_;                           // of one block, zero-padded
  std::vector<Complex> pending_;             // samples not yet corrected
  std::deque<std::vector<float>> spectra_;   // power spectra of the last blocks
  std::size_t blocks_ = 0;                   // blocks whose spectrum is taken
  std::size_t corrected_ = 0;                // blocks corrected
  double offsetHz_ = 0;
  double phase_ = 0;                         // of the mixing oscillator, in cycles
};

}  // namespace mrv::audio
