#include "audio/fft.h"

#include <liquid/liquid.h>

#include <cmath>
#include <numbers>

namespace mrv::audio {

ForwardFft::ForwardFft(std::size_t size) : in_(size), out_(size) {
  if (size < 2 || (size & (size - 1)) != 0) {
    plan_ = fft_create_plan(static_cast<unsigned>(size), reinterpret_cast<liquid_float_complex*>(in_.data()),
                            reinterpret_cast<liquid_float_complex*>(out_.data()), LIQUID_FFT_FORWARD, 0);
    return;
  }
  int bits = 0;
  while ((std::size_t{1} << bits) < size) ++bits;
  reversed_.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    reversed_[i] = r;
  }
  twiddles_.resize(size / 2);
  for (std::size_t k = 0; k < size / 2; ++k) {
    const double turn = -2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
    twiddles_[k] = Complex(static_cast<float>(std::cos(turn)), static_cast<float>(std::sin(turn)));
  }
}

ForwardFft::~ForwardFft() {
  if (plan_ != nullptr) fft_destroy_plan(static_cast<fftplan>(plan_));
}

void ForwardFft::Execute() {
  if (plan_ != nullptr) {
    fft_execute(static_cast<fftplan>(plan_));
    return;
  }
  const std::size_t n = in_.size();
  for (std::size_t i = 0; i < n; ++i) out_[reversed_[i]] = in_[i];
  // In real arithmetic: std::complex's product checks every result for NaN.
  float* o = reinterpret_cast<float*>(out_.data());
  const float* w = reinterpret_cast<const float*>(twiddles_.data());
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const std::size_t half = length / 2, step = n / length;
    for (std::size_t i = 0; i < n; i += length) {
      for (std::size_t j = 0; j < half; ++j) {
        const std::size_t a = 2 * (i + j), b = a + 2 * half, t = 2 * j * step;
        const float vr = o[b] * w[t] - o[b + 1] * w[t + 1], vi = o[b] * w[t + 1] + o[b + 1] * w[t];
        const float ur = o[a], ui = o[a + 1];
        o[a] = ur + vr;
        o[a + 1] = ui + vi;
        o[b] = ur - vr;
        o[b + 1] = ui - vi;
      }
    }
  }
}

}  // namespace mrv::audio
