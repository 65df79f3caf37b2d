// The transforms under the listening: the FFT against the discrete Fourier
// transform summed directly, at powers of two and at other sizes; the
// decimator against its filter applied output by output.
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "audio/fft.h"
#include "audio/front_end.h"

namespace mrv::audio {
namespace {

using Complex = std::complex<float>;

class FftSize : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FftSize, MatchesTheTransformSummedDirectly) {
  const std::size_t n = GetParam();
  ForwardFft fft(n);
  ASSERT_EQ(fft.Size(), n);
  std::mt19937 rng(static_cast<unsigned>(n));
  std::normal_distribution<float> normal;
  // Twice over the same plan: the second transform must not see the first's state.
  for (int round = 0; round < 2; ++round) {
    std::vector<Complex> x(n);
    for (Complex& v : x) v = Complex(normal(rng), normal(rng));
    std::copy(x.begin(), x.end(), fft.In());
    fft.Execute();
    double worst = 0;
    for (std::size_t k = 0; k < n; ++k) {
      std::complex<double> sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        sum += std::complex<double>(x[i]) * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * i % n) / static_cast<double>(n));
      }
      worst = std::max(worst, std::abs(sum - std::complex<double>(fft.Out()[k])));
    }
    // Single precision: rounding grows with log n, each term of unit size.
    EXPECT_LT(worst, 1e-5 * std::sqrt(static_cast<double>(n)) * (1 + std::log2(static_cast<double>(n)))) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwoAndOthers, FftSize, ::testing::Values(1, 2, 4, 16, 1024, 3, 12, 100),
                         [](const auto& info) { return "n" + std::to_string(info.param); });

// Each output of a decimator is its taps' dot product with the inputs, summed
// tap by tap in order: blocks of outputs, calls of any length and every
// phase of the factor give the same values to the bit.
template <typename T>
void ExpectDirectFilter(int factor, const std::vector<std::size_t>& calls) {
  Decimator<T> decimator(factor, 12000, 1000, 2500, 50);
  const std::vector<float>& taps = decimator.Taps();
  std::mt19937 rng(7);
  std::normal_distribution<float> normal;
  std::vector<T> input;
  std::vector<T> out;
  for (std::size_t length : calls) {
    std::vector<T> chunk(length);
    for (T& v : chunk) {
      if constexpr (std::is_same_v<T, float>) v = normal(rng);
      else v = T(normal(rng), normal(rng));
    }
    input.insert(input.end(), chunk.begin(), chunk.end());
    decimator.Process(chunk.data(), chunk.size(), out);
  }
  // The first output needs a whole window of taps: the buffer starts with taps - 1 zeros.
  std::vector<T> padded(taps.size() - 1, T{});
  padded.insert(padded.end(), input.begin(), input.end());
  const std::size_t expected = (padded.size() - taps.size()) / static_cast<std::size_t>(factor) + 1;
  ASSERT_EQ(out.size(), expected);
  for (std::size_t k = 0; k < out.size(); ++k) {
    T sum{};
    for (std::size_t i = 0; i < taps.size(); ++i) sum += taps[i] * padded[k * static_cast<std::size_t>(factor) + i];
    ASSERT_EQ(out[k], sum) << "output " << k;
  }
}

TEST(Decimator, EachOutputIsTheFilterSummedTapByTap) {
  for (int factor : {1, 2, 3, 4, 13}) {
    SCOPED_TRACE(factor);
    ExpectDirectFilter<float>(factor, {1, 7, 300, 64, 1000, 5});
    ExpectDirectFilter<Complex>(factor, {3, 129, 2, 700});
  }
}

}  // namespace
}  // namespace mrv::audio
