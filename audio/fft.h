// A forward FFT of one size with its buffers: liquid-dsp's plan is made once
// and executed as often as needed (making a plan computes its twiddle factors,
// which costs more than a transform).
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
  void* plan_ = nullptr;
};

}  // namespace mrv::audio
