// multimon-ng's MORSE_CW decoder as the benchmark's peer, run as a program.
#pragma once

#include <string>
#include <vector>

namespace mrv::bench {

constexpr int kMultimonRate = 22050;  // the sample rate multimon-ng's raw input must have

// Resamples the samples to multimon-ng's rate and writes them as raw signed
// 16-bit native-endian samples. False when the file cannot be written.
bool WriteMultimonRaw(const std::vector<float>& samples, int sampleRate, const std::string& rawPath);

// Runs `multimon-ng -t raw -a MORSE_CW` on such a file and returns what it printed.
std::string RunMultimon(const std::string& rawPath);

}  // namespace mrv::bench
