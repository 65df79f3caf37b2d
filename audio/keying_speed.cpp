#include "audio/keying_speed.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "audio/listen_settings.h"

namespace mrv::audio {
namespace {

constexpr std::size_t kSegment = 1 << 15;  // samples of one spectrum (about a minute at the baseband's rate)

bool Debug() {
  static const bool on = std::getenv("MRV_LISTEN_DEBUG") != nullptr;
  return on;
}

// The autocorrelation r (lags 0, 1, ...) at a fractional lag: a cubic
// through the four lags around it.
double At(const std::vector<double>& r, double lag) {
  const std::size_t i = static_cast<std::size_t>(lag);
  if (i < 1 || i + 2 >= r.size()) return 0.0;
  const double f = lag - static_cast<double>(i);
  const double a = r[i - 1], b = r[i], c = r[i + 1], d = r[i + 2];
  return b + 0.5 * f * (c - a + f * (2 * a - 5 * b + 4 * c - d + f * (3 * (b - c) + d - a)));
}

}  // namespace

double KeyingSpeed::Comb(const std::vector<double>& r, double zero, double dit, int first, bool odd) {
  double s = 0;
  for (int m = first; m < first + 4; ++m) s += At(r, 2 * m * dit) - (odd ? At(r, (2 * m - 1) * dit) : 0.0);
  return s / zero;
}

// The dit in [lo, hi] (steps of `step`, relative) whose comb sums most, the
// peak placed between the steps by a parabola.
KeyingSpeed::CombPeak KeyingSpeed::BestComb(const std::vector<double>& r, double zero, double lo, double hi, double step, bool odd) {
  CombPeak best;
  for (double dit = lo; dit <= hi; dit *= 1 + step) {
    const double c = Comb(r, zero, dit, 1, odd);
    if (c > best.sum) best = {c, dit};
  }
  if (best.dit == 0) return best;
  const double a = Comb(r, zero, best.dit / (1 + step), 1, odd), b = best.sum, c = Comb(r, zero, best.dit * (1 + step), 1, odd);
  const double d = a - 2 * b + c;
  const double offset = d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
  best.dit *= std::pow(1 + step, offset);
  return best;
}

// The envelope, smoothed over a few milliseconds, differenced across its
// edges (rising positive, falling negative), less its mean.
std::vector<double> KeyingSpeed::Edges(const float* envelope, std::size_t n) const {
  const std::size_t smooth = std::max<std::size_t>(1, static_cast<std::size_t>(0.008 * rate_));
  std::vector<double> s(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) s[i + 1] = s[i] + envelope[i];
  double mean = 0;
  std::vector<double> d(n, 0);
  for (std::size_t i = smooth; i + smooth < n; ++i) {
    const double before = s[i] - s[i - smooth], after = s[i + smooth] - s[i];
    d[i] = after - before;
    mean += d[i];
  }
  mean /= static_cast<double>(n);
  for (double& v : d) v -= mean;
  return d;
}

KeyingSpeed::KeyingSpeed(double rate, int keep)
    : rate_(rate), keep_(static_cast<std::size_t>(std::max(1, keep))), fft_(kSegment), acf_(kSegment) {}

double KeyingSpeed::PeriodogramStepSec() const { return static_cast<double>(kSegment / 2) / rate_; }
double KeyingSpeed::PeriodogramSec() const { return static_cast<double>(kSegment) / rate_; }

void KeyingSpeed::Push(const Complex* z, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) envelope_.push_back(std::norm(z[i]));
  while (envelope_.size() >= kSegment) {
    TakePeriodogram();
    envelope_.erase(envelope_.begin(), envelope_.begin() + static_cast<std::ptrdiff_t>(kSegment / 2));
  }
}

void KeyingSpeed::Finish() {
  if (taken_ == 0 && envelope_.size() > static_cast<std::size_t>(10 * rate_)) {
    envelope_.resize(kSegment, 0);
    TakePeriodogram();
  }
}

// One spectrum of the keying edges, windowed. Marks and gaps of Morse all last an odd number of
// slots, so within a frame every mark begins an even number of slots after
// the first: the edges alternate in sign on the slot grid and give a line at
// half the dit rate.
void KeyingSpeed::TakePeriodogram() {
  const std::size_t n = kSegment;
  const std::vector<double> d = Edges(envelope_.data(), n);
  // liquid-dsp's window, computed once (a cosine a sample each time cost a
  // sixth of the transform).
  static const std::vector<float> window = [] {
    std::vector<float> w(kSegment);
    for (std::size_t i = 0; i < kSegment; ++i) w[i] = liquid_hann(static_cast<unsigned>(i), static_cast<unsigned>(kSegment));
    return w;
  }();
  Complex* x = fft_.In();
  for (std::size_t i = 0; i < n; ++i) x[i] = Complex(static_cast<float>(d[i] * window[i]), 0);
  fft_.Execute();
  const Complex* y = fft_.Out();
  double total = 0;
  for (std::size_t k = 1; k < n / 2; ++k) total += std::norm(y[k]);
  if (total <= 0) return;
  std::vector<float> power(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) power[k] = static_cast<float>(std::norm(y[k]) / total);
  spectra_.push_back(std::move(power));
  begins_.push_back(static_cast<double>(taken_) * static_cast<double>(kSegment / 2));
  if (spectra_.size() > keep_) {
    spectra_.pop_front();
    begins_.pop_front();
  }
  ++taken_;
}

double KeyingSpeed::DitSince(double from, int least) const {
  std::vector<double> power(kSegment / 2, 0);
  int used = 0;
  for (std::size_t s = 0; s < spectra_.size(); ++s) {
    if (begins_[s] < from) continue;
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += spectra_[s][k];
    ++used;
  }
  if (used == 0 || used < least) return 0;
  const double line = LineDit(power);
  return line > 0 ? line : CombDit(power, used);
}

// Half the dit rate is the fundamental of the line spectrum of the edges.
double KeyingSpeed::LineDit(const std::vector<double>& power) const {
  const ListenSettings& t = Tuned();
  const double minDitSec = 1.2 / t.maxWpm, maxDitSec = 1.2 / t.minWpm;
  const double binHz = rate_ / static_cast<double>(kSegment);
  const auto bin = [&](double hz) { return static_cast<std::size_t>(std::lround(hz / binHz)); };
  const std::size_t top = std::min(power.size() - 2, bin(1.6 / minDitSec));
  // Each bin over the mean of its neighbourhood.
  std::vector<double> norm(top + 2, 0);
  const std::size_t half = bin(0.6), hole = bin(0.08) + 1;
  for (std::size_t k = half + 1; k <= top; ++k) {
    double sum = 0;
    int n = 0;
    for (std::size_t j = k - half; j <= std::min(top + 1, k + half); ++j) {
      if (j + hole > k && j < k + hole) continue;
      sum += power[j];
      ++n;
    }
    norm[k] = n > 0 && sum > 0 ? power[k] * n / sum : 0;
  }
  // The strongest bin within reach of the m-th harmonic of bin k: the line's
  // own offset within its bin grows m times there.
  const auto peak = [&](std::size_t k, std::size_t m) {
    double p = 0;
    for (std::size_t j = m * k - m; j <= std::min(top + 1, m * k + m); ++j) p = std::max(p, norm[j]);
    return p;
  };
  // The strongest line is some harmonic of half the dit rate: take the lowest
  // of its subharmonics in the range of speeds that is itself a clear line.
  double strongest = 0;
  std::size_t lineBin = 0;
  for (std::size_t k = bin(0.5 / maxDitSec); k + 1 <= top; ++k) {
    if (norm[k] > strongest) {
      strongest = norm[k];
      lineBin = k;
    }
  }
  if (lineBin == 0) return 0;
  // The lowest clear line in the range of speeds whose third or second
  // harmonic is a line as well.
  std::size_t bestBin = 0;
  const double clear = std::max(t.lineOverFloor, t.lineShare * strongest);
  for (std::size_t k = bin(0.5 / maxDitSec); k <= bin(0.5 / minDitSec) && bestBin == 0; ++k) {
    if (norm[k] < clear || norm[k] < norm[k - 1] || norm[k] < norm[k + 1]) continue;
    const bool harmonic = (3 * k + 3 <= top && peak(k, 3) >= t.lineOverFloor / 2) ||
                          (2 * k + 2 <= top && peak(k, 2) >= t.lineOverFloor / 2);
    if (harmonic) bestBin = k;
  }
  // At a low SNR the harmonics sink into the noise first: a line that stands
  // out on its own as the strongest in the range of speeds is taken alone.
  if (bestBin == 0 && strongest >= t.lineAlone && lineBin <= bin(0.5 / minDitSec)) bestBin = lineBin;
  if (bestBin == 0) return 0;
  std::size_t k = bestBin;
  for (std::size_t j = bestBin - 1; j <= bestBin + 1; ++j) {
    if (power[j] > power[k]) k = j;
  }
  const double a = power[k - 1], b = power[k], c = power[k + 1];
  const double d = a - 2 * b + c;
  const double offset = d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
  return rate_ / (2 * (static_cast<double>(k) + offset) * binHz);
}

// The line needs every edge on one grid of dit slots, which a dah that is
// not exactly three dits long breaks (each one moves all the edges after
// it): the keying's own lengths are still there at short lags, whatever the
// dah. Within runs of dits (and of their gaps) an edge is followed by an
// edge of the same sense 2, 4, 6 and 8 dits later and by one of the other
// sense 1, 3, 5 and 7 dits later, so the autocorrelation of the edges (the
// inverse transform of their power) has peaks at the even multiples of the
// dit and troughs at the odd ones. A creeping speed hardly moves these lags.
double KeyingSpeed::CombDit(const std::vector<double>& power, int used) const {
  const ListenSettings& t = Tuned();
  const std::size_t n = kSegment;
  Complex* x = acf_.In();
  x[0] = 0;  // the mean
  for (std::size_t k = 1; k < n / 2; ++k) x[k] = x[n - k] = Complex(static_cast<float>(power[k]), 0);
  x[n / 2] = 0;
  acf_.Execute();
  const double maxDit = 1.2 / t.minWpm * rate_, minDit = 1.2 / t.maxWpm * rate_;
  constexpr int kFar = 24;  // lags of the far comb begin this many dit pairs away
  const std::size_t lags = static_cast<std::size_t>(std::ceil(2 * (kFar + 4) * maxDit)) + 3;
  std::vector<double> r(lags);
  for (std::size_t i = 0; i < lags; ++i) r[i] = acf_.Out()[i].real();
  const double zero = r[0];
  if (zero <= 0) return 0;
  const CombPeak peak = BestComb(r, zero, minDit, maxDit, 0.002, true);
  const double best = peak.sum, bestDit = peak.dit;
  // Noise (and a steady carrier) leave the edges' autocorrelation at about
  // zero beyond the smoothing: the comb's sum then stays far below a keying's.
  const double floor = t.combOverFloor / std::sqrt(static_cast<double>(used));
  // A steady modulation (hum, a fade with a period) repeats at every lag;
  // keying whose dahs break the grid forgets its phase within a few
  // characters, so far lags hardly add up.
  const double far = bestDit > 0 ? Comb(r, zero, bestDit, kFar) : 0;
  if (Debug()) std::fprintf(stderr, "speed: comb %.3f (far %.3f) at dit %.3f samples (floor %.3f)\n", best, far, bestDit, floor);
  if (bestDit == 0 || best < floor || far > t.combFarShare * best) return 0;
  // The comb's troughs and its peaks from 4 dits on hold the dah's lengths
  // too (a dah and its gap are r + 1 dits, its key-down r + w), which pull
  // it off the dit: the peak two dits away, a dit and its gap within runs
  // of dits (and a gap and its dit), is the dit's alone.
  double top = -std::numeric_limits<double>::infinity(), twoDits = bestDit;
  for (double dit = bestDit * 0.97; dit <= bestDit * 1.03; dit *= 1.0005) {
    const double v = At(r, 2 * dit);
    if (v > top) {
      top = v;
      twoDits = dit;
    }
  }
  return twoDits;
}


}  // namespace mrv::audio
