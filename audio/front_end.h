// The front end of the listening: decimation of the recording to an
// intermediate rate, the tone survey of the first pass, and the tone track.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace mrv::audio {

using Complex = std::complex<float>;

// A decimating FIR filter (a polyphase decimator): liquid-dsp's Kaiser design
// and dot product, evaluated only at every factor-th input. T is float or Complex.
template <typename T>
class Decimator {
 public:
  // rate: input rate in Hz; the filter passes passHz and stops from stopHz on.
  Decimator(int factor, double rate, double passHz, double stopHz);
  int Factor() const { return factor_; }
  // Appends the outputs that the new inputs complete.
  void Process(const T* in, std::size_t n, std::vector<T>& out);

 private:
  int factor_;
  std::vector<float> taps_;
  std::vector<T> buffer_;  // the last taps-1 inputs, then the new ones
  std::size_t next_ = 0;   // where the next output's window starts in buffer_
};

// Tone candidates of one stretch of the recording: the strongest spectral peaks.
struct TonePeak {
  float hz = 0;
  float level = 0;  // peak power over the stretch's median power, in dB
};

struct ToneBlock {
  double timeSec = 0;  // centre of the stretch
  std::vector<TonePeak> peaks;
};

// First pass: short spectra of the intermediate signal, a few per second.
class ToneSurvey {
 public:
  ToneSurvey(double rate, double lowHz, double highHz);
  ~ToneSurvey();
  ToneSurvey(const ToneSurvey&) = delete;
  ToneSurvey& operator=(const ToneSurvey&) = delete;
  void Process(const float* x, std::size_t n);
  const std::vector<ToneBlock>& Blocks() const { return blocks_; }

 private:
  void Analyse();
  double rate_;
  std::size_t size_, hop_;
  std::size_t lowBin_, highBin_;
  std::vector<float> window_, pending_;
  std::vector<Complex> in_, out_;
  void* plan_ = nullptr;
  long long consumed_ = 0;  // samples before pending_[0]
  std::vector<ToneBlock> blocks_;
};

// The tone frequency over time, found from the survey by a Viterbi search that
// respects how fast the Doppler residual can move, then smoothed.
class ToneTrack {
 public:
  ToneTrack() = default;
  ToneTrack(const std::vector<ToneBlock>& blocks, double maxRateHzPerSec);
  bool Empty() const { return hz_.empty(); }
  double At(double timeSec) const;  // linear between the stretches
  double MeanLevelDb() const { return meanLevel_; }

 private:
  std::vector<double> time_, hz_;
  double meanLevel_ = 0;
};

}  // namespace mrv::audio
