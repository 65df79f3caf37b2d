// The front end of the listening: decimation of the recording to an
// intermediate rate, the tone survey of the first pass, and the tone track.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/fft.h"
#include "audio/front_end_settings.h"

namespace mrv::audio {

using Complex = std::complex<float>;

// A decimating FIR filter (a polyphase decimator): liquid-dsp's Kaiser design
// and dot product, evaluated only at every factor-th input. T is float or Complex.
template <typename T>
class Decimator {
 public:
  // rate: input rate in Hz; the filter passes passHz and stops from stopHz
  // on, stopDb down.
  Decimator(int factor, double rate, double passHz, double stopHz, double stopDb = 60);
  int Factor() const { return factor_; }
  const std::vector<float>& Taps() const { return taps_; }
  // Appends the outputs that the new inputs complete.
  void Process(const T* in, std::size_t n, std::vector<T>& out);

 private:
  int factor_;
  std::vector<float> taps_;
  std::vector<T> buffer_;  // the inputs from the next output's window on
  std::vector<T> phases_;  // the inputs split into their phases, kept between calls
};

// The intermediate signal kept from the first pass for the second, so that
// the recording is decoded and decimated only once: in memory while it is
// short, beyond that in a temporary file whose name is removed at once (its
// space is given back when the store goes), so memory stays bounded.
class IntermediateStore {
 public:
  explicit IntermediateStore(std::size_t memorySamples);
  ~IntermediateStore();
  IntermediateStore(const IntermediateStore&) = delete;
  IntermediateStore& operator=(const IntermediateStore&) = delete;
  // False once the samples cannot be kept (no temporary file can be written);
  // Error() says why.
  bool Append(const float* x, std::size_t n);
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  int64_t Size() const { return size_; }
  // Reading back from the first sample; Read returns 0 at the end.
  bool Rewind();
  std::size_t Read(float* x, std::size_t n);

 private:
  bool Spill();
  std::size_t memorySamples_;
  std::vector<float> memory_;
  int fd_ = -1;
  bool failed_ = false;
  std::string error_;
  int64_t size_ = 0, readPos_ = 0;
};

// A temporary file in TMPDIR (or /tmp) whose name is already removed; -1 and
// error set when none can be made.
int UnnamedTempFile(std::string& error);
// Writes all n bytes; false (errno set) on failure.
bool WriteAll(int fd, const void* data, std::size_t n);

// Mixing a real signal down to the complex baseband around a tone whose
// frequency changes slowly: a phase accumulator indexing one period of the
// complex exponential, tabled from liquid-dsp's oscillator. Its spurs lie
// some 70 dB down, below anything the decoder can hear.
class ToneMixer {
 public:
  explicit ToneMixer(double rate);
  // out[i] = x[i] * exp(-i phase), the phase advancing by hz a sample and
  // running on from the previous call.
  void MixDown(const float* x, std::size_t n, double hz, Complex* out);

 private:
  double rate_;
  uint32_t phase_ = 0;
  std::vector<Complex> table_;
};

// Tone candidates of one stretch of the recording: the strongest spectral peaks.
struct TonePeak {
  float hz = 0;
  float level = 0;  // peak power over the stretch's median power, in dB
  // How keyed the signal at the peak is over the stretch: the log of its mean
  // power over its mean log power, over what noise alone gives (about 1 for
  // noise, near 0 for a steady line, more for keying well over the noise).
  float keyed = 1;
};

struct ToneBlock {
  double timeSec = 0;  // centre of the stretch
  std::vector<TonePeak> peaks;
};

// How keyed the signal is in each band of a stretch: spectra of about 40 ms,
// a few tens a second, over the whole stretch; per band the log of the mean power
// less the mean of the log power. Two spectra share one complex FFT.
class KeyingMeter {
 public:
  // Periodograms of windowSec, one every hopSec (at least back to back).
  KeyingMeter(double rate, double lowHz, double highHz, double windowSec, double hopSec);
  // Measures the n samples of one stretch.
  void Measure(const float* x, std::size_t n);
  // The measure at hz for the stretch last measured, over what noise gives.
  float At(double hz) const;

 private:
  double binHz_;
  std::size_t size_, hop_, lowBin_, highBin_;
  std::vector<float> window_;
  std::vector<double> sum_, sumLog_;
  std::vector<float> keyed_;
  ForwardFft fft_;
};

// First pass: short spectra of the intermediate signal, a few per second. Two
// stretches share one complex FFT (one as its real part, one as its
// imaginary part), which liquid-dsp computes in about the time of one.
class ToneSurvey {
 public:
  ToneSurvey(double rate, double lowHz, double highHz, const FrontEndSettings& settings = {});
  void Process(const float* x, std::size_t n);
  // The signal has ended: a stretch still waiting for its partner is analysed.
  void Finish();
  // The blocks of the stretches surveyed, handed over once.
  std::vector<ToneBlock> TakeBlocks() { return std::move(blocks_); }
  // After Finish: the fundamental of the mains hum whose harmonics stand as
  // steady lines in the spectra, 0 when there is none.
  double MainsHz() const { return mainsHz_; }
  // Which of its harmonics were seen as steady lines (by order, true when seen).
  const std::vector<bool>& MainsHarmonics() const { return mainsHarmonics_; }
  // After Finish: the other steady lines (carriers), each at its mean frequency.
  const std::vector<double>& CarriersHz() const { return carriersHz_; }

 private:
  void Analyse(std::size_t at, bool pair);
  void FindMains();
  void FindMainsIn(const std::vector<double>& lines);
  std::vector<double> SteadyLines(const std::vector<std::pair<double, int>>& counted) const;
  void Peaks(const std::vector<float>& power, long long hopStart, const float* hop);
  FrontEndSettings settings_;
  KeyingMeter keying_;
  double rate_;
  std::size_t size_, hop_;
  std::size_t lowBin_, highBin_;
  std::vector<float> window_, pending_, first_, second_;
  ForwardFft fft_;
  long long consumed_ = 0;  // samples before pending_[0]
  std::vector<ToneBlock> blocks_;
  // Steady lines seen, by the whole Hz: the sum of their frequencies and their count.
  std::vector<std::pair<double, int>> lines_;
  // The same of the lines steady enough for a carrier (a weaker carrier's keying measure is higher).
  std::vector<std::pair<double, int>> carrierLines_;
  double mainsHz_ = 0;
  std::vector<bool> mainsHarmonics_;
  std::vector<double> carriersHz_;
};

}  // namespace mrv::audio
