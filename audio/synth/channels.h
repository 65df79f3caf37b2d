// Recordings whose channels differ, for the tests and benchmarks of the
// channel weighting: white noise and mains hum to add to the synthesised
// beacon, and a file of several channels each with its own samples (the
// synthesiser's own files carry the same samples in every channel).
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mrv::synth {

using ChannelSamples = std::vector<std::vector<float>>;

inline std::vector<float> WhiteNoise(std::size_t n, double sigma, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(0, sigma);
  std::vector<float> x(n);
  for (float& v : x) v = static_cast<float>(normal(random));
  return x;
}

// a + scale * b, sample by sample (b at least as long as a).
inline std::vector<float> Added(std::vector<float> a, const std::vector<float>& b, double scale = 1) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += static_cast<float>(scale * b[i]);
  return a;
}

// 50 Hz mains hum and its harmonics up to 1 kHz, falling as 1/h.
inline std::vector<float> MainsHum(std::size_t n, int rate, double amplitude) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    double v = 0;
    for (int h = 1; h <= 20; ++h) v += amplitude / h * std::sin(2 * M_PI * 50 * h * static_cast<double>(i) / rate + h);
    x[i] = static_cast<float>(v);
  }
  return x;
}

// A WAV file of float samples, one channel for each of `channels` (all of one length).
inline bool WriteChannelsFile(const std::string& path, const ChannelSamples& channels, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const std::size_t n = channels[0].size(), c = channels.size();
  std::vector<float> interleaved(n * c);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < c; ++k) interleaved[i * c + k] = channels[k][i];
  const bool ok = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n);
  return sf_close(file) == 0 && ok;
}

}  // namespace mrv::synth
