// The channels of a recording mixed to one, each weighed by its quality.
//
// Summing would cancel channels that carry the beacon in opposite polarity
// (L and -L) and let a silent, noisier or hum-only channel cost SNR. Instead,
// over blocks of a couple of seconds, each channel's noise is estimated from
// its quietest stretches (the key-up gaps of the keying), the channels are
// scaled to equal noise, and the leading eigenvector of their covariance in
// the beacon's band, less the part noise alone would give, tells how the
// beacon lies across them. Its weights divided by each channel's noise are
// maximal-ratio combining: a channel gets weight in proportion to its
// beacon's amplitude over its noise power. The sign is kept continuous from
// block to block and the weights move over a short ramp, so the mix has no
// clicks.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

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
  // The weights the last block ended with, one a channel; their magnitudes add up to 1.
  const std::vector<double>& Weights() const { return weights_; }

 private:
  struct BandFilters;
  void Measure(const float* interleaved, std::size_t frames);

  int channels_;
  std::size_t blockFrames_;
  std::size_t stretchFrames_;  // the short stretches among which the quietest are looked for
  std::size_t rampFrames_;     // over which new weights are faded in
  bool weighed_;               // few enough channels to weigh; more are averaged
  std::unique_ptr<BandFilters> filters_;
  double noiseOnlyRatio_ = 1;  // block power over the quiet stretches' power, for noise alone
  std::vector<double> covariance_;  // C x C, of the last block, in the beacon's band
  std::vector<double> noise_;       // each channel's noise power in the band, of the last block
  std::vector<double> excess_;      // C x C, smoothed from block to block: what noise alone does not explain
  double excessWeight_ = 0;         // how much the smoothed excess has taken in
  std::vector<double> weights_;
  bool established_ = false;        // the weights follow a beacon heard (not the start's plain average)
  std::vector<float> band_;         // one channel of the block, filtered
  std::vector<double> stretchPower_;
};

}  // namespace mrv::audio
