#include "audio/channel_mix.h"

#include "audio/front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mrv::audio {
namespace {

constexpr int kMaxWeighed = 8;             // more channels than this are averaged
constexpr double kBlockSec = 2;            // the weights are measured anew every block
constexpr std::size_t kMaxBlockSamples = 1 << 20;  // frames x channels held for one block (4 MiB)
// The short spectra: about 32 ms, so that the key-up gaps of 3 dits hold
// whole ones up to 30 WPM and the tone (a few Hz wide) falls in a bin of
// about 30 Hz, where it stands 20 dB higher over the noise than in 3 kHz.
constexpr double kPeriodogramSec = 0.032;
// A bin's level is the power of its quietest quarter of spectra there, put
// back to the mean by what that quarter gives for noise alone: a steady tone
// keeps it high, the keying much less.
constexpr double kQuietShare = 0.25;
// A steady tone is told by the quietest tenth of a bin's spectra standing
// this far over the channel's noise (noise alone: about 1, within a factor
// of 2 for 60 spectra); the keying's edges never reach that tenth.
constexpr double kSteadyShare = 0.1;
constexpr double kSteadyOverNoise = 4;
// The loudest and the quietest share of the spectra around a bin are set
// against each other: the beacon is keyed down about half of the time.
constexpr double kLoudShare = 0.4;
constexpr double kBandLowHz = 200, kBandHighHz = 3000;
// The spectra are taken at about 8 kHz (at least 8, below 16): the band is
// all they need, and a recording of 48 kHz costs a sixth of the transforms.
constexpr double kMeasureHz = 8000;
constexpr double kDecimatorStopDb = 25;
constexpr std::size_t kMinPeriodograms = 16;    // a shorter block (the recording's last) keeps the weights it has
// What a bin's keyed power keeps of itself from block to block: a memory of
// about five blocks (10 s), within which the tone drifts less than a bin.
constexpr double kKeep = 0.8;
// The keyed power (over the noise, in the three bins around the tone, kept
// over the blocks, beyond what the bins of noise give) that counts as a
// beacon heard. Noise alone stays below it in every bin; the beacon at -12 dB
// in 3 kHz gives several times as much in the channel that has it.
constexpr double kHeard = 2.5;
// A channel's own keyed power at the tone, beyond what it has in the bins
// of noise, that gives it a weight: the spread of that for noise alone, kept
// over the blocks, is about 0.3.
constexpr double kChannelHeard = 1.0;
constexpr double kRampSec = 0.2;           // new weights are faded in over this, so the mix has no click
// Of the loudest channel's noise: a digitally silent channel, whose spectra hold
// only what the shared transform leaks into it from its partner (about -120 dB)
// and the rounding; 40 dB down leaves that far below every real weight.
constexpr double kNoiseFloor = 1e-4;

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


// The mean of the (k+1)-th smallest of n draws of an exponential variable of
// mean 1: what the quiet quarter of noise-only spectra gives.
double QuietOfNoise(std::size_t k, std::size_t n) {
  double sum = 0;
  for (std::size_t j = 0; j <= k; ++j) sum += 1.0 / static_cast<double>(n - j);
  return sum;
}

}  // namespace

struct ChannelMix::Decimators {
  std::vector<Decimator<float>> each;
};

ChannelMix::ChannelMix(int channels, double rate)
    : channels_(std::max(1, channels)),
      blockFrames_(std::max<std::size_t>(
          1, std::min(static_cast<std::size_t>(std::lround(kBlockSec * rate)),
                      std::max<std::size_t>(4096, kMaxBlockSamples / static_cast<std::size_t>(std::max(1, channels)))))),
      rampFrames_(static_cast<std::size_t>(std::lround(kRampSec * rate))),
      weighed_(channels > 1 && channels <= kMaxWeighed),
      weights_(static_cast<std::size_t>(channels_), 1.0 / channels_) {
  if (!weighed_) return;
  factor_ = std::max<std::size_t>(1, static_cast<std::size_t>(rate / kMeasureHz));
  if (factor_ > 1) {
    // What folds onto the band from above lies beyond the measuring rate
    // less 3 kHz: 25 dB down, a noise as strong there as in the band adds
    // about 2 % to a channel's noise, all the folds of 48 kHz together.
    decimators_ = std::make_unique<Decimators>();
    const double measured = rate / static_cast<double>(factor_);
    for (int k = 0; k < channels_; ++k) {
      decimators_->each.emplace_back(static_cast<int>(factor_), rate, kBandHighHz, measured - kBandHighHz, kDecimatorStopDb);
    }
  }
  rate /= static_cast<double>(factor_);
  const std::size_t size = std::size_t{1} << static_cast<int>(std::lround(std::log2(kPeriodogramSec * rate)));
  fft_ = std::make_unique<ForwardFft>(size);
  window_.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * (static_cast<double>(i) + 0.5) / size));
  }
  const double binHz = rate / static_cast<double>(size);
  binLow_ = static_cast<std::size_t>(std::ceil(kBandLowHz / binHz));
  binHigh_ = std::max(binLow_ + 3, static_cast<std::size_t>(std::floor(std::min(kBandHighHz, 0.45 * rate) / binHz)));
}

ChannelMix::~ChannelMix() = default;

bool ChannelMix::Measure(const float* interleaved, std::size_t frames, std::vector<double>& weights) {
  const std::size_t c = static_cast<std::size_t>(channels_), size = fft_->Size();
  const std::size_t samples = frames / factor_;  // of each channel at the lower rate
  const std::size_t bins = binHigh_ - binLow_, spectra = samples / size;
  if (spectra < kMinPeriodograms) return false;
  memory_.resize(bins * c * c, 0.0);
  memoryNoise_.resize(bins * c, 0.0);
  decimated_.assign(samples * c, 0.0f);
  channel_.resize(frames);
  for (std::size_t k = 0; k < c; ++k) {
    float* to = decimated_.data() + k * samples;
    if (factor_ == 1) {
      for (std::size_t i = 0; i < samples; ++i) to[i] = interleaved[i * c + k];
      continue;
    }
    for (std::size_t i = 0; i < frames; ++i) channel_[i] = interleaved[i * c + k];
    lowered_.clear();
    decimators_->each[k].Process(channel_.data(), frames, lowered_);
    std::copy_n(lowered_.data(), std::min(samples, lowered_.size()), to);
  }
  // Two real channels a transform: one as the real part, one as the
  // imaginary, told apart by the symmetry of a real signal's spectrum.
  spectra_.resize(spectra * bins * c);  // [spectrum][bin][channel]
  for (std::size_t t = 0; t < spectra; ++t) {
    for (std::size_t k = 0; k < c; k += 2) {
      const float* x = decimated_.data() + k * samples + t * size;
      const float* y = k + 1 < c ? decimated_.data() + (k + 1) * samples + t * size : nullptr;
      ForwardFft::Complex* in = fft_->In();
      for (std::size_t i = 0; i < size; ++i) in[i] = {window_[i] * x[i], y != nullptr ? window_[i] * y[i] : 0.0f};
      fft_->Execute();
      const ForwardFft::Complex* z = fft_->Out();
      for (std::size_t b = 0; b < bins; ++b) {
        const ForwardFft::Complex here = z[binLow_ + b], mirror = std::conj(z[size - binLow_ - b]);
        spectra_[(t * bins + b) * c + k] = 0.5f * (here + mirror);
        if (y != nullptr) spectra_[(t * bins + b) * c + k + 1] = ForwardFft::Complex(0, -0.5f) * (here - mirror);
      }
    }
  }
  auto power = [&](std::size_t t, std::size_t b, std::size_t k) { return std::norm(spectra_[(t * bins + b) * c + k]); };
  // Each channel's noise: in every bin the median of its spectra (the
  // median of noise power is ln 2 of its mean), and over the bins the median
  // of those, which the few bins of the tone or a hum do not move. And each
  // bin's own level, from its quietest spectra: a steady tone keeps it high.
  std::vector<float> column(spectra), levels(bins);
  std::vector<double> noise(c), level(bins * c), floorLevel(bins * c);
  const std::size_t quiet = static_cast<std::size_t>(kQuietShare * static_cast<double>(spectra));
  const std::size_t quietest = static_cast<std::size_t>(kSteadyShare * static_cast<double>(spectra));
  const double quietOfNoise = QuietOfNoise(quiet, spectra), quietestOfNoise = QuietOfNoise(quietest, spectra);
  for (std::size_t k = 0; k < c; ++k) {
    for (std::size_t b = 0; b < bins; ++b) {
      for (std::size_t t = 0; t < spectra; ++t) column[t] = power(t, b, k);
      std::nth_element(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(spectra / 2), column.end());
      levels[b] = column[spectra / 2] / static_cast<float>(M_LN2);
      std::nth_element(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(quiet), column.end());
      level[b * c + k] = column[quiet] / quietOfNoise;
      std::nth_element(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(quietest), column.begin() + static_cast<std::ptrdiff_t>(quiet));
      floorLevel[b * c + k] = column[quietest] / quietestOfNoise;
    }
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(bins / 2), levels.end());
    noise[k] = levels[bins / 2];
  }
  const double loudest = *std::max_element(noise.begin(), noise.end());
  for (double& n : noise) n = std::max({n, kNoiseFloor * loudest, 1e-30});  // a silent channel has none
  // A bin whose very quietest spectra stand well above the channel's noise
  // holds a steady tone there (a hum's harmonics, a carrier): their beats
  // make its power rise and fall as if keyed, so that channel is not heard
  // in the bin at all. The keying never reaches the quietest tenth.
  std::vector<float> heardIn(bins * c);
  for (std::size_t b = 0; b < bins; ++b) {
    for (std::size_t k = 0; k < c; ++k) {
      level[b * c + k] = std::max(level[b * c + k], noise[k]);
      heardIn[b * c + k] = floorLevel[b * c + k] > kSteadyOverNoise * noise[k] ? 0.0f : 1.0f;
    }
  }

  // Around every bin, the spectra sorted by how loud they are over each
  // bin's level: the loudest ones less the quietest ones leave the keyed
  // tone, for noise and steady tones are alike in both. Each channel's noise
  // there is what its quietest spectra hold: the key-up gaps for the
  // channel of the beacon, a hum and its beats for a channel of hum.
  const std::size_t share = static_cast<std::size_t>(kLoudShare * static_cast<double>(spectra));
  std::vector<std::pair<double, std::size_t>> loudness(spectra);
  std::vector<double> keyed(c * c), quietPower(c), values, vectors, leads(bins * c), tops(bins, 0), noises(bins * c),
      own(bins * c);
  for (std::size_t b = 1; b + 1 < bins; ++b) {
    for (std::size_t t = 0; t < spectra; ++t) {
      double z = 0;
      for (std::size_t bb = b - 1; bb <= b + 1; ++bb)
        for (std::size_t k = 0; k < c; ++k) z += heardIn[bb * c + k] * power(t, bb, k) / level[bb * c + k];
      loudness[t] = {z, t};
    }
    std::sort(loudness.begin(), loudness.end());
    std::fill(keyed.begin(), keyed.end(), 0.0);
    std::fill(quietPower.begin(), quietPower.end(), 0.0);
    for (std::size_t r = 0; r < share; ++r) {
      for (const std::size_t t : {loudness[spectra - 1 - r].second, loudness[r].second}) {
        const bool quietOne = t == loudness[r].second;
        for (std::size_t bb = b - 1; bb <= b + 1; ++bb) {
          const std::complex<float>* x = spectra_.data() + (t * bins + bb) * c;
          const float* heard = heardIn.data() + bb * c;
          for (std::size_t i = 0; i < c; ++i) {
            if (quietOne) quietPower[i] += heard[i] * std::norm(x[i]);
            for (std::size_t j = i; j < c; ++j) {
              keyed[i * c + j] += (quietOne ? -1 : 1) * heard[i] * heard[j] * (x[i] * std::conj(x[j])).real();
            }
          }
        }
      }
    }
    for (std::size_t i = 0; i < c; ++i) quietPower[i] = std::max(quietPower[i], 3.0 * share * noise[i]);
    for (std::size_t i = 0; i < c; ++i) {
      for (std::size_t j = i; j < c; ++j) {
        keyed[i * c + j] /= std::sqrt(quietPower[i] * quietPower[j]);
        keyed[j * c + i] = keyed[i * c + j];
      }
    }
    // What the blocks before said of the bin counts too, fading: the keying
    // adds up from block to block where the noise does not.
    double* kept = memory_.data() + b * c * c;
    double* keptNoise = memoryNoise_.data() + b * c;
    for (std::size_t e = 0; e < c * c; ++e) kept[e] = kKeep * kept[e] + keyed[e];
    for (std::size_t i = 0; i < c; ++i) keptNoise[i] = kKeep * keptNoise[i] + quietPower[i] / (3.0 * share);
    SymmetricEigen(std::vector<double>(kept, kept + c * c), channels_, values, vectors);
    const std::size_t top = static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    tops[b] = values[top];
    for (std::size_t i = 0; i < c; ++i) {
      leads[b * c + i] = vectors[i * c + top];
      noises[b * c + i] = keptNoise[i];
      own[b * c + i] = kept[i * c + i];
    }
  }
  // The tone stands out of what the bins of noise give (their median).
  const std::size_t best = static_cast<std::size_t>(std::max_element(tops.begin(), tops.end()) - tops.begin());
  std::vector<double> others(tops.begin() + 1, tops.end() - 1);
  std::nth_element(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(others.size() / 2), others.end());
  if (tops[best] - others[others.size() / 2] < kHeard) return false;
  double magnitude = 0;
  weights.resize(c);
  for (std::size_t i = 0; i < c; ++i) {
    // A channel that has no keyed power of its own at the tone gets no
    // weight: its share of the eigenvector is only the estimate's noise,
    // which its own low noise there (a hum's channel is quiet between the
    // harmonics) would blow up into a weight that brings the hum in. Its
    // own power is set against what it has in the bins of noise, for the
    // sorting by loudness, which its noise takes part in, leaves some there.
    std::vector<double> ownHere;
    for (std::size_t b = 1; b + 1 < bins; ++b) ownHere.push_back(own[b * c + i]);
    std::nth_element(ownHere.begin(), ownHere.begin() + static_cast<std::ptrdiff_t>(ownHere.size() / 2), ownHere.end());
    const bool hasTone = own[best * c + i] >= ownHere[ownHere.size() / 2] + kChannelHeard;
    weights[i] = hasTone ? leads[best * c + i] / std::sqrt(noises[best * c + i]) : 0.0;
    magnitude += std::abs(weights[i]);
  }
  if (!(magnitude > 0)) return false;
  for (double& w : weights) w /= magnitude;
  return true;
}

void ChannelMix::Mix(const float* interleaved, std::size_t frames, float* mono) {
  const std::size_t c = static_cast<std::size_t>(channels_);
  if (c == 1) {
    std::copy(interleaved, interleaved + frames, mono);
    return;
  }
  std::vector<double> target = weights_;
  const bool heard = Update(interleaved, frames, target);
  // Before a beacon was first heard the mix is a plain average of channels
  // that carry noise only: the weights jump to the first ones heard.
  const std::size_t ramp = established_ ? std::min(frames, rampFrames_) : 0;
  for (std::size_t i = 0; i < ramp; ++i) {
    const double t = static_cast<double>(i + 1) / static_cast<double>(ramp);
    double sum = 0;
    for (std::size_t k = 0; k < c; ++k) sum += (weights_[k] + t * (target[k] - weights_[k])) * interleaved[i * c + k];
    mono[i] = static_cast<float>(sum);
  }
  std::vector<float> w(target.begin(), target.end());
  for (std::size_t i = ramp; i < frames; ++i) {
    float sum = 0;
    for (std::size_t k = 0; k < c; ++k) sum += w[k] * interleaved[i * c + k];
    mono[i] = sum;
  }
  weights_ = target;
  established_ = established_ || heard;
}

void ChannelMix::Learn(const float* interleaved, std::size_t frames) {
  if (channels_ == 1) return;
  std::vector<double> target = weights_;
  if (Update(interleaved, frames, target)) {
    weights_ = target;
    established_ = true;
  }
}

bool ChannelMix::Update(const float* interleaved, std::size_t frames, std::vector<double>& target) {
  const std::size_t c = static_cast<std::size_t>(channels_);
  const bool heard = weighed_ && Measure(interleaved, frames, target);
  if (heard) {
    // Keep the sign the mix had, or at the first beacon heard, that of its
    // strongest channel.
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
  return heard;
}

}  // namespace mrv::audio
