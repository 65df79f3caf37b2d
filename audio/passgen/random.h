// A seeded random source whose sequence depends on nothing but its seed:
// xoshiro256** fed by splitmix64, with its own uniform and Gaussian draws
// (the standard library's distributions differ between library versions,
// and a seed must give the same recording wherever it is rendered).
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace mrv::passgen {

class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (std::uint64_t& word : state_) word = SplitMix(seed);
  }
  // A source for one purpose (`stream`) of a recording's seed, so that drawing
  // more of one thing does not shift the draws of another.
  static Random For(std::uint64_t seed, std::string_view stream) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a of the name
    for (const char c : stream) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return Random(seed ^ (hash * 0x9E3779B97F4A7C15ull));
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }
  // In [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double low, double high) { return low + (high - low) * Unit(); }
  // In [low, high], both ends included.
  int Int(int low, int high) {
    return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool Chance(double probability) { return Unit() < probability; }
  double Sign() { return Chance(0.5) ? 1.0 : -1.0; }
  // Uniform on a logarithmic scale: as likely 1-2 s as 10-20 s.
  double LogUniform(double low, double high) { return low * std::exp(std::log(high / low) * Unit()); }
  // Standard normal (Box-Muller, the second value kept for the next call).
  double Gauss() {
    if (hasSpare_) {
      hasSpare_ = false;
      return spare_;
    }
    double u = 0;
    while (u <= 0) u = Unit();
    const double radius = std::sqrt(-2.0 * std::log(u));
    const double angle = 6.283185307179586 * Unit();
    spare_ = radius * std::sin(angle);
    hasSpare_ = true;
    return radius * std::cos(angle);
  }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Next() % N];
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  std::uint64_t state_[4];
  double spare_ = 0;
  bool hasSpare_ = false;
};

}  // namespace mrv::passgen
