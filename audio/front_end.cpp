#include "audio/front_end.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace mrv::audio {
namespace {

constexpr double kStopDb = 60;          // stopband attenuation of the decimation filters
constexpr int kPeaksPerBlock = 6;       // tone candidates kept from each short spectrum
constexpr double kSurveyHopSec = 1.0;   // one short spectrum a second
constexpr double kSlackHz = 4;          // track steps always allowed, beyond the drift rate
constexpr double kJumpDb = 25;          // cost of a step beyond what the drift allows
constexpr int kSmoothHalf = 4;          // stretches on each side of the track smoothing

void Dot(float* taps, const float* x, unsigned n, float* y) { dotprod_rrrf_run4(taps, const_cast<float*>(x), n, y); }
void Dot(float* taps, const Complex* x, unsigned n, Complex* y) {
  dotprod_crcf_run4(taps, reinterpret_cast<liquid_float_complex*>(const_cast<Complex*>(x)), n,
                    reinterpret_cast<liquid_float_complex*>(y));
}

}  // namespace

template <typename T>
Decimator<T>::Decimator(int factor, double rate, double passHz, double stopHz) : factor_(std::max(1, factor)) {
  const double width = std::max(1e-3, (stopHz - passHz) / rate);
  int length = static_cast<int>(std::ceil((kStopDb - 8) / (2.285 * 2 * M_PI * width)));
  length = std::max(3, length | 1);
  taps_.resize(static_cast<std::size_t>(length));
  liquid_firdes_kaiser(static_cast<unsigned>(length), static_cast<float>(0.5 * (passHz + stopHz) / rate),
                       static_cast<float>(kStopDb), 0.0f, taps_.data());
  double sum = 0;
  for (float t : taps_) sum += t;
  for (float& t : taps_) t = static_cast<float>(t / sum);  // unit gain at DC
  buffer_.assign(taps_.size() - 1, T{});
}

template <typename T>
void Decimator<T>::Process(const T* in, std::size_t n, std::vector<T>& out) {
  buffer_.insert(buffer_.end(), in, in + n);
  const std::size_t length = taps_.size();
  while (next_ + length <= buffer_.size()) {
    T y{};
    Dot(taps_.data(), buffer_.data() + next_, static_cast<unsigned>(length), &y);
    out.push_back(y);
    next_ += static_cast<std::size_t>(factor_);
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
}

template class Decimator<float>;
template class Decimator<Complex>;

ToneSurvey::ToneSurvey(double rate, double lowHz, double highHz) : rate_(rate) {
  size_ = 256;
  while (static_cast<double>(size_) < rate / 3) size_ *= 2;
  hop_ = std::max(size_, static_cast<std::size_t>(rate * kSurveyHopSec));
  const double binHz = rate / static_cast<double>(size_);
  lowBin_ = static_cast<std::size_t>(std::max(2.0, std::floor(lowHz / binHz)));
  highBin_ = static_cast<std::size_t>(std::min(static_cast<double>(size_ / 2 - 2), std::ceil(highHz / binHz)));
  window_.resize(size_);
  for (std::size_t i = 0; i < size_; ++i) window_[i] = liquid_hann(static_cast<unsigned>(i), static_cast<unsigned>(size_));
  in_.resize(size_);
  out_.resize(size_);
  plan_ = fft_create_plan(static_cast<unsigned>(size_), reinterpret_cast<liquid_float_complex*>(in_.data()),
                          reinterpret_cast<liquid_float_complex*>(out_.data()), LIQUID_FFT_FORWARD, 0);
}

ToneSurvey::~ToneSurvey() { fft_destroy_plan(static_cast<fftplan>(plan_)); }

void ToneSurvey::Process(const float* x, std::size_t n) {
  pending_.insert(pending_.end(), x, x + n);
  while (pending_.size() >= hop_) {
    Analyse();
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(hop_));
    consumed_ += static_cast<long long>(hop_);
  }
}

void ToneSurvey::Analyse() {
  // The spectrum of the middle of the hop.
  const std::size_t start = (hop_ - size_) / 2;
  for (std::size_t i = 0; i < size_; ++i) in_[i] = Complex(pending_[start + i] * window_[i], 0);
  fft_execute(static_cast<fftplan>(plan_));
  std::vector<float> power(highBin_ + 2);
  for (std::size_t k = lowBin_ - 1; k <= highBin_ + 1; ++k) power[k] = std::norm(out_[k]) + 1e-30f;
  std::vector<float> band(power.begin() + static_cast<std::ptrdiff_t>(lowBin_),
                          power.begin() + static_cast<std::ptrdiff_t>(highBin_ + 1));
  std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2), band.end());
  const float median = band[band.size() / 2];
  ToneBlock block;
  block.timeSec = (static_cast<double>(consumed_) + static_cast<double>(start) + static_cast<double>(size_) / 2) / rate_;
  std::vector<std::pair<float, std::size_t>> maxima;
  for (std::size_t k = lowBin_; k <= highBin_; ++k) {
    if (power[k] > power[k - 1] && power[k] >= power[k + 1]) maxima.emplace_back(power[k], k);
  }
  const std::size_t keep = std::min<std::size_t>(kPeaksPerBlock, maxima.size());
  std::partial_sort(maxima.begin(), maxima.begin() + static_cast<std::ptrdiff_t>(keep), maxima.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  const double binHz = rate_ / static_cast<double>(size_);
  for (std::size_t i = 0; i < keep; ++i) {
    const std::size_t k = maxima[i].second;
    const double a = std::log(power[k - 1]), b = std::log(power[k]), c = std::log(power[k + 1]);
    const double d = a - 2 * b + c;
    const double offset = d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
    block.peaks.push_back({static_cast<float>((static_cast<double>(k) + offset) * binHz),
                           static_cast<float>(10 * std::log10(power[k] / median))});
  }
  blocks_.push_back(std::move(block));
}

ToneTrack::ToneTrack(const std::vector<ToneBlock>& blocks, double maxRateHzPerSec) {
  const std::size_t n = blocks.size();
  if (n == 0) return;
  // Viterbi over the candidates of every stretch: a candidate's level is its
  // score, a step faster than the drift can move costs kJumpDb.
  std::vector<std::vector<double>> score(n);
  std::vector<std::vector<int>> from(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& peaks = blocks[i].peaks;
    score[i].assign(std::max<std::size_t>(1, peaks.size()), 0);
    from[i].assign(score[i].size(), -1);
    for (std::size_t j = 0; j < peaks.size(); ++j) {
      double best = i == 0 || blocks[i - 1].peaks.empty() ? 0 : -std::numeric_limits<double>::infinity();
      if (i > 0) {
        const double allowed = maxRateHzPerSec * (blocks[i].timeSec - blocks[i - 1].timeSec) + kSlackHz;
        for (std::size_t p = 0; p < blocks[i - 1].peaks.size(); ++p) {
          const double step = std::abs(peaks[j].hz - blocks[i - 1].peaks[p].hz);
          const double s = score[i - 1][p] - (step > allowed ? kJumpDb : 0);
          if (s > best) {
            best = s;
            from[i][j] = static_cast<int>(p);
          }
        }
      }
      score[i][j] = best + std::clamp<double>(peaks[j].level, 0, 40);
    }
  }
  std::vector<double> hz(n, 0), weight(n, 0);
  int j = static_cast<int>(std::max_element(score[n - 1].begin(), score[n - 1].end()) - score[n - 1].begin());
  for (std::size_t i = n; i-- > 0;) {
    if (blocks[i].peaks.empty() || j < 0) {
      j = 0;
      continue;
    }
    hz[i] = blocks[i].peaks[static_cast<std::size_t>(j)].hz;
    const double over = std::max(0.0, static_cast<double>(blocks[i].peaks[static_cast<std::size_t>(j)].level) - 12.0);
    weight[i] = over * over;
    meanLevel_ += blocks[i].peaks[static_cast<std::size_t>(j)].level / static_cast<double>(n);
    j = from[i][static_cast<std::size_t>(j)];
  }
  // Local weighted quadratic fit; stretches far from it (no key-down in them)
  // are left out of a second fit.
  time_.resize(n);
  hz_.resize(n);
  std::vector<double> fitted(n);
  for (int round = 0; round < 2; ++round) {
    const std::vector<double> previous = fitted;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t lo = i >= kSmoothHalf ? i - kSmoothHalf : 0, hi = std::min(n - 1, i + kSmoothHalf);
      double s[5] = {0, 0, 0, 0, 0}, r[3] = {0, 0, 0};
      for (std::size_t k = lo; k <= hi; ++k) {
        double w = weight[k] + 1e-3;
        if (round == 1 && std::abs(hz[k] - previous[k]) > 6 + maxRateHzPerSec) w = 1e-6;
        const double t = blocks[k].timeSec - blocks[i].timeSec;
        double p = w;
        for (int e = 0; e < 5; ++e, p *= t) {
          s[e] += p;
          if (e < 3) r[e] += p * hz[k];
        }
      }
      // Solve the 3x3 normal equations for the value at t = 0 (Cramer's rule).
      const double m[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
      const auto det3 = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
      };
      const double det = det3(m);
      double value = r[0] / s[0];
      if (std::abs(det) > 1e-9 * std::max(1.0, s[0] * s[2] * s[4])) {
        const double m0[3][3] = {{r[0], s[1], s[2]}, {r[1], s[2], s[3]}, {r[2], s[3], s[4]}};
        value = det3(m0) / det;
      }
      fitted[i] = value;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    time_[i] = blocks[i].timeSec;
    hz_[i] = fitted[i];
    if (std::getenv("MRV_LISTEN_DEBUG") != nullptr && std::getenv("MRV_LISTEN_TRACK") != nullptr) {
      std::fprintf(stderr, "track %.1f s: chosen %.1f Hz (weight %.0f) fitted %.1f Hz\n", time_[i], hz[i], weight[i], hz_[i]);
    }
  }
}

double ToneTrack::At(double timeSec) const {
  if (hz_.empty()) return 0;
  if (timeSec <= time_.front()) return hz_.front();
  if (timeSec >= time_.back()) return hz_.back();
  const auto it = std::upper_bound(time_.begin(), time_.end(), timeSec);
  const std::size_t i = static_cast<std::size_t>(it - time_.begin());
  const double f = (timeSec - time_[i - 1]) / (time_[i] - time_[i - 1]);
  return hz_[i - 1] + f * (hz_[i] - hz_[i - 1]);
}

}  // namespace mrv::audio
