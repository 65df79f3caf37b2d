// A forward FFT of one size with its buffers. A power of two is transformed
// by the radix-2 butterflies here, over a bit-reversal table and twiddle
// factors made once; any other size by liquid-dsp's plan, also made once
// (making a plan computes its twiddle factors, which costs more than a
// transform).
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace mrv::audio {

class ForwardFft {
 public:
  using Complex = std::complex<float>;
  explicit ForwardFft(std::size_t size);
  ~ForwardFft();
  ForwardFft(const ForwardFft&) = delete;
  ForwardFft& operator=(const ForwardFft&) = delete;

  std::size_t Size() const { return in_.size(); }
  // The input to fill before each Execute, and the transform after it.
  Complex* In() { return in_.data(); }
  const Complex* Out() const { return out_.data(); }
  void Execute();

 private:
  std::vector<Complex> in_, out_;
  std::vector<std::size_t> reversed_;  // where each input goes before the butterflies
  std::vector<Complex> twiddles_;      // exp(-2 pi i k / size), k < size / 2
  void* plan_ = nullptr;
};

}  // namespace mrv::audio
