#include "audio/channel_mix.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mrv::audio {
namespace {

constexpr int kMaxWeighed = 8;             // more channels than this are averaged
constexpr double kBlockSec = 2;            // the weights are measured anew every block
constexpr std::size_t kMaxBlockSamples = 1 << 20;  // frames x channels held for one block (4 MiB)
constexpr double kStretchSec = 0.010;      // shorter than the shortest key-up gap (a dit at 40 WPM is 30 ms)
constexpr double kQuietShare = 0.2;        // the quietest fifth of the stretches is taken for noise
constexpr double kBandLowHz = 200, kBandHighHz = 3000;
// The smoothed excess keeps this share of itself from block to block: a
// memory of about five blocks, so that a channel's quality may change within
// a pass while one block's estimation noise does not turn the weights.
constexpr double kKeep = 0.8;
// The largest eigenvalue of the excess (beacon power over noise power, summed
// over the channels) that counts as a beacon heard: several times what one
// block's estimation noise reaches, and below what the beacon gives at the
// lowest SNR it is read at.
constexpr double kHeard = 0.03;
constexpr double kRampSec = 0.2;           // new weights are faded in over this, so the mix has no click
constexpr double kNoiseFloor = 1e-6;       // of the loudest channel's power: a digitally silent channel

// The eigenvalues and eigenvectors of the symmetric n x n matrix a (row
// major), by Jacobi rotations: exact enough for the few channels weighed.
void SymmetricEigen(std::vector<double> a, int n, std::vector<double>& values, std::vector<double>& vectors) {
  vectors.assign(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) vectors[static_cast<std::size_t>(i * n + i)] = 1;
  auto at = [n](std::vector<double>& m, int r, int c) -> double& { return m[static_cast<std::size_t>(r * n + c)]; };
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = 0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off += at(a, p, q) * at(a, p, q);
    if (off < 1e-30) break;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const double apq = at(a, p, q);
        if (std::abs(apq) < 1e-300) continue;
        const double theta = (at(a, q, q) - at(a, p, p)) / (2 * apq);
        const double t = (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = at(a, k, p), akq = at(a, k, q);
          at(a, k, p) = c * akp - s * akq;
          at(a, k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = at(a, p, k), aqk = at(a, q, k);
          at(a, p, k) = c * apk - s * aqk;
          at(a, q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = at(vectors, k, p), vkq = at(vectors, k, q);
          at(vectors, k, p) = c * vkp - s * vkq;
          at(vectors, k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  values.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = at(a, i, i);
}

}  // namespace

// The beacon's band, 200 Hz to 3 kHz (or what the rate leaves of it), one
// pair of filters a channel.
struct ChannelMix::BandFilters {
  BandFilters(int channels, double rate) {
    const float low = static_cast<float>(kBandLowHz / rate);
    const float high = static_cast<float>(std::min(kBandHighHz, 0.45 * rate) / rate);
    for (int c = 0; c < channels; ++c) {
      highPass.push_back(iirfilt_rrrf_create_prototype(LIQUID_IIRDES_BUTTER, LIQUID_IIRDES_HIGHPASS,
                                                       LIQUID_IIRDES_SOS, 2, low, 0, 1, 60));
      lowPass.push_back(iirfilt_rrrf_create_prototype(LIQUID_IIRDES_BUTTER, LIQUID_IIRDES_LOWPASS,
                                                      LIQUID_IIRDES_SOS, 4, high, 0, 1, 60));
    }
  }
  ~BandFilters() {
    for (iirfilt_rrrf f : highPass) iirfilt_rrrf_destroy(f);
    for (iirfilt_rrrf f : lowPass) iirfilt_rrrf_destroy(f);
  }
  void Run(int channel, float* x, std::size_t n) {
    iirfilt_rrrf_execute_block(highPass[static_cast<std::size_t>(channel)], x, static_cast<unsigned>(n), x);
    iirfilt_rrrf_execute_block(lowPass[static_cast<std::size_t>(channel)], x, static_cast<unsigned>(n), x);
  }
  std::vector<iirfilt_rrrf> highPass, lowPass;
};

namespace {

// The power of each short stretch of x.
void StretchPowers(const float* x, std::size_t n, std::size_t stretch, std::vector<double>& out) {
  out.clear();
  for (std::size_t at = 0; at + stretch <= n; at += stretch) {
    double sum = 0;
    for (std::size_t i = at; i < at + stretch; ++i) sum += static_cast<double>(x[i]) * x[i];
    out.push_back(sum / static_cast<double>(stretch));
  }
}

double QuietPower(std::vector<double>& powers) {
  const auto k = static_cast<std::ptrdiff_t>(kQuietShare * static_cast<double>(powers.size()));
  std::nth_element(powers.begin(), powers.begin() + k, powers.end());
  return powers[static_cast<std::size_t>(k)];
}

}  // namespace

ChannelMix::ChannelMix(int channels, double rate)
    : channels_(std::max(1, channels)),
      blockFrames_(std::max<std::size_t>(
          1, std::min(static_cast<std::size_t>(std::lround(kBlockSec * rate)),
                      std::max<std::size_t>(4096, kMaxBlockSamples / static_cast<std::size_t>(std::max(1, channels)))))),
      stretchFrames_(std::max<std::size_t>(16, static_cast<std::size_t>(std::lround(kStretchSec * rate)))),
      rampFrames_(static_cast<std::size_t>(std::lround(kRampSec * rate))),
      weighed_(channels > 1 && channels <= kMaxWeighed),
      weights_(static_cast<std::size_t>(channels_), 1.0 / channels_) {
  if (!weighed_) return;
  const std::size_t c = static_cast<std::size_t>(channels_);
  filters_ = std::make_unique<BandFilters>(channels_, rate);
  covariance_.assign(c * c, 0);
  excess_.assign(c * c, 0);
  noise_.assign(c, 0);
  // What the quietest stretches give for white noise alone through the same
  // filter: their power falls short of the noise power by this ratio, which
  // the noise estimate puts back (a hum's power is nearly the same in every
  // stretch, so its channel is not thought cleaner than it is).
  BandFilters probe(1, rate);
  std::vector<float> noise(std::max<std::size_t>(blockFrames_, 200 * stretchFrames_));
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto uniform = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
  };
  for (std::size_t i = 0; i < noise.size(); i += 2) {
    const double r = std::sqrt(-2 * std::log(uniform())), phi = 2 * M_PI * uniform();
    noise[i] = static_cast<float>(r * std::cos(phi));
    if (i + 1 < noise.size()) noise[i + 1] = static_cast<float>(r * std::sin(phi));
  }
  probe.Run(0, noise.data(), noise.size());
  const std::size_t settle = std::min(noise.size() / 4, static_cast<std::size_t>(std::lround(0.05 * rate)));
  StretchPowers(noise.data() + settle, noise.size() - settle, stretchFrames_, stretchPower_);
  double mean = 0;
  for (double p : stretchPower_) mean += p / static_cast<double>(stretchPower_.size());
  const double quiet = QuietPower(stretchPower_);
  noiseOnlyRatio_ = quiet > 0 ? mean / quiet : 1;
}

ChannelMix::~ChannelMix() = default;

void ChannelMix::Measure(const float* interleaved, std::size_t frames) {
  const std::size_t c = static_cast<std::size_t>(channels_);
  band_.resize(frames * c);
  for (std::size_t k = 0; k < c; ++k) {
    float* y = band_.data() + k * frames;
    for (std::size_t i = 0; i < frames; ++i) y[i] = interleaved[i * c + k];
    filters_->Run(static_cast<int>(k), y, frames);
  }
  for (std::size_t a = 0; a < c; ++a) {
    for (std::size_t b = a; b < c; ++b) {
      const float* x = band_.data() + a * frames;
      const float* y = band_.data() + b * frames;
      double sum = 0;
      for (std::size_t i = 0; i < frames; ++i) sum += static_cast<double>(x[i]) * y[i];
      covariance_[a * c + b] = covariance_[b * c + a] = sum / static_cast<double>(frames);
    }
    StretchPowers(band_.data() + a * frames, frames, stretchFrames_, stretchPower_);
    noise_[a] = QuietPower(stretchPower_) * noiseOnlyRatio_;
  }
}

void ChannelMix::Mix(const float* interleaved, std::size_t frames, float* mono) {
  const std::size_t c = static_cast<std::size_t>(channels_);
  if (c == 1) {
    std::copy(interleaved, interleaved + frames, mono);
    return;
  }
  std::vector<double> target = weights_;
  bool heard = false;
  // A block too short for its quietest stretches to tell the noise (the
  // recording's last) keeps the weights it has.
  if (weighed_ && frames >= 20 * stretchFrames_) {
    Measure(interleaved, frames);
    double loudest = 0;
    for (std::size_t k = 0; k < c; ++k) loudest = std::max(loudest, covariance_[k * c + k]);
    std::vector<double> sigma(c);
    for (std::size_t k = 0; k < c; ++k) {
      sigma[k] = std::sqrt(std::max({noise_[k], kNoiseFloor * loudest, 1e-30}));
    }
    const double share = static_cast<double>(frames) / static_cast<double>(blockFrames_);
    for (std::size_t a = 0; a < c; ++a) {
      for (std::size_t b = 0; b < c; ++b) {
        const double whitened = covariance_[a * c + b] / (sigma[a] * sigma[b]) - (a == b ? 1.0 : 0.0);
        excess_[a * c + b] = kKeep * excess_[a * c + b] + share * whitened;
      }
    }
    excessWeight_ = kKeep * excessWeight_ + share;
    std::vector<double> values, vectors;
    SymmetricEigen(excess_, channels_, values, vectors);
    const std::size_t lead =
        static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    if (values[lead] / excessWeight_ > kHeard) {
      heard = true;
      double magnitude = 0;
      for (std::size_t k = 0; k < c; ++k) {
        target[k] = vectors[k * c + lead] / sigma[k];
        magnitude += std::abs(target[k]);
      }
      for (double& w : target) w /= magnitude;
      // Keep the sign the mix had, or at the first beacon heard, that of
      // its strongest channel.
      double along = 0;
      std::size_t strongest = 0;
      for (std::size_t k = 0; k < c; ++k) {
        along += target[k] * weights_[k];
        if (std::abs(target[k]) > std::abs(target[strongest])) strongest = k;
      }
      if ((established_ && along < 0) || (!established_ && target[strongest] < 0)) {
        for (double& w : target) w = -w;
      }
    }
  }
  // Before a beacon was first heard the mix is a plain average of channels
  // that carry noise only: the weights jump to the first ones heard.
  const std::size_t ramp = established_ ? std::min(frames, rampFrames_) : 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = i < ramp ? static_cast<double>(i + 1) / static_cast<double>(ramp) : 1.0;
    double sum = 0;
    for (std::size_t k = 0; k < c; ++k) sum += (weights_[k] + t * (target[k] - weights_[k])) * interleaved[i * c + k];
    mono[i] = static_cast<float>(sum);
  }
  weights_ = target;
  established_ = established_ || heard;
}

}  // namespace mrv::audio
