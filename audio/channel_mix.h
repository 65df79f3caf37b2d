// The channels of a recording mixed to one, each weighed by its quality.
//
// Summing would cancel channels that carry the beacon in opposite polarity
// (L and -L) and let a silent, noisier or hum-only channel cost SNR. Instead,
// block by block (a couple of seconds), short spectra of every channel give,
// in each frequency bin of the beacon's band (200 Hz to 3 kHz), the channels'
// cross-spectral matrix and each channel's noise there, taken from its
// quietest spectra (the key-up gaps of the keying). Scaled to equal noise,
// the matrix less what noise alone gives is the keyed power; the bins where
// it is largest hold the beacon's tone, and the leading eigenvector there
// tells how the tone lies across the channels. That vector divided by each
// channel's noise is maximal-ratio combining: a channel is weighed by its
// tone's amplitude over its noise power. A steady tone (hum, a carrier) has no
// quiet spectra and so no keyed power: its channel gets no weight for it.
// The sign is kept from block to block and new weights fade in over a short
// ramp, so the mix has no clicks.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "audio/fft.h"

namespace mrv::audio {

class ChannelMix {
 public:
  ChannelMix(int channels, double rate);
  ~ChannelMix();
  ChannelMix(const ChannelMix&) = delete;
  ChannelMix& operator=(const ChannelMix&) = delete;

  // Frames in one block: the weights are measured on the block they mix.
  std::size_t BlockFrames() const { return blockFrames_; }
  // Mixes up to BlockFrames() interleaved frames into `mono`.
  void Mix(const float* interleaved, std::size_t frames, float* mono);
  // Measures a block without mixing it: the reader learns the weights from
  // the recording's first blocks before it mixes them, so that the start is
  // not a plain average.
  void Learn(const float* interleaved, std::size_t frames);
  // The weights the last block ended with, one a channel; their magnitudes add up to 1.
  const std::vector<double>& Weights() const { return weights_; }

 private:
  // The weights the block's spectra call for, or none when they hear no beacon.
  bool Measure(const float* interleaved, std::size_t frames, std::vector<double>& weights);
  // Measure, and the new weights' sign kept to the mix's.
  bool Update(const float* interleaved, std::size_t frames, std::vector<double>& target);

  int channels_;
  std::size_t blockFrames_;
  std::size_t rampFrames_;  // over which new weights are faded in
  bool weighed_;            // few enough channels to weigh; more are averaged
  struct Decimators;
  std::unique_ptr<Decimators> decimators_;  // to about 8 kHz for the spectra, from a higher rate
  std::size_t factor_ = 1;
  std::unique_ptr<ForwardFft> fft_;
  std::vector<float> window_;
  std::size_t binLow_ = 0, binHigh_ = 0;  // the beacon's band, [low, high)
  std::vector<double> weights_;
  bool established_ = false;  // the weights follow a beacon heard (not the start's plain average)
  std::vector<double> memory_;       // each bin's keyed power, kept over the blocks
  std::vector<double> memoryNoise_;  // each bin's noise of every channel, kept alike
  std::vector<std::complex<float>> spectra_;  // of the block: [spectrum][bin][channel]
  std::vector<float> channel_, lowered_, decimated_;  // one channel of the block, lowered; every channel at the lower rate
};

}  // namespace mrv::audio
