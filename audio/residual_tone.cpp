#include "audio/residual_tone.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mrv::audio {
namespace {

constexpr double kBlockSec = 2.3;     // one block of the estimate
constexpr int kPad = 4;               // zero padding of each block's spectrum
constexpr double kReachHz = 55;       // offsets looked for, either way
constexpr double kLineOverMean = 10;  // a line this far over the mean power of the reach is the tone

std::size_t PowerOfTwoAtLeast(std::size_t n) {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

ResidualTone::ResidualTone(double rate)
    : rate_(rate),
      block_(PowerOfTwoAtLeast(static_cast<std::size_t>(kBlockSec * rate / 2))),
      size_(block_ * kPad),
      fft_(size_) {}

void ResidualTone::AddBlockPower(const Complex* z) {
  Complex* in = fft_.In();
  std::copy(z, z + block_, in);
  std::fill(in + block_, in + size_, Complex(0, 0));
  fft_.Execute();
  const Complex* out = fft_.Out();
  std::vector<float> power(size_);
  for (std::size_t k = 0; k < size_; ++k) power[k] = std::norm(out[k]);
  spectra_.push_back(std::move(power));
  if (spectra_.size() > 3) spectra_.pop_front();
  ++blocks_;
}

// The offset over the middle of the spectra at hand, when its line is clear.
void ResidualTone::Correct(std::size_t n, std::vector<Complex>& out) {
  const double binHz = rate_ / static_cast<double>(size_);
  const int reach = std::min(static_cast<int>(kReachHz / binHz), static_cast<int>(size_ / 2) - 2);
  const auto bin = [&](int k) {
    const std::size_t i = static_cast<std::size_t>((k + static_cast<int>(size_)) % static_cast<int>(size_));
    float p = 0;
    for (const auto& s : spectra_) p += s[i];
    return static_cast<double>(p);
  };
  double mean = 0, best = 0;
  int at = 0;
  for (int k = -reach; k <= reach; ++k) {
    const double p = bin(k);
    mean += p;
    if (p > best) {
      best = p;
      at = k;
    }
  }
  mean /= 2 * reach + 1;
  if (!spectra_.empty() && mean > 0 && best > kLineOverMean * mean && std::abs(at) < reach) {
    const double a = std::log(std::max(1e-30, bin(at - 1))), b = std::log(best), c = std::log(std::max(1e-30, bin(at + 1)));
    const double d = a - 2 * b + c;
    const double frac = d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
    offsetHz_ = (at + frac) * binHz;
  }
  const double turn = offsetHz_ / rate_;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(pending_[i] * std::polar(1.0f, static_cast<float>(-2 * M_PI * phase_)));
    phase_ += turn;
    phase_ -= std::floor(phase_);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  ++corrected_;
}

void ResidualTone::Push(const Complex* z, std::size_t n, std::vector<Complex>& out) {
  pending_.insert(pending_.end(), z, z + n);
  // pending_ begins with the oldest block not yet corrected; the block after
  // it must be in its spectrum before it is corrected.
  while (true) {
    const std::size_t have = pending_.size() / block_;  // whole blocks pending
    const std::size_t taken = blocks_ - corrected_;      // of them, with a spectrum
    if (taken >= 2) {
      // The spectra kept are of the blocks before, at and after the oldest.
      Correct(block_, out);
    } else if (taken < have) {
      AddBlockPower(pending_.data() + taken * block_);
    } else {
      break;
    }
  }
}

void ResidualTone::Finish(std::vector<Complex>& out) {
  if (!pending_.empty()) Correct(pending_.size(), out);
}

}  // namespace mrv::audio
