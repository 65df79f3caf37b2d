/*
 * Feeds a recording to the multimon-ng program and collects its output. WriteMultimonRaw resamples
 * the floats block by block into a 16-bit file, and RunMultimon then decodes that file through a
 * pipe; a pipe that cannot be opened gives an empty text.
 */
#include "bench/listen/peer_multimon.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace mrv::bench {

bool WriteMultimonRaw(const std::vector<float>& samples, int sampleRate, const std::string& rawPath) {
  std::FILE* out = std::fopen(rawPath.c_str(), "wb");
  if (!out) return false;
  const float rate = static_cast<float>(kMultimonRate) / static_cast<float>(sampleRate);
  msresamp_rrrf resampler = msresamp_rrrf_create(rate, 60.0f);
  constexpr size_t kBlock = 1 << 14;
  // Room for twice the expected output of a block: from 48000 Hz the rate is 0.459, about 7526
  // samples a block, and the buffer holds 15116.
  std::vector<float> in(kBlock), resampled(static_cast<size_t>(2 * rate * kBlock) + 64);
  std::vector<int16_t> pcm;
  bool ok = true;
  for (size_t at = 0; at < samples.size() && ok; at += kBlock) {
    const size_t count = std::min(kBlock, samples.size() - at);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), count, in.begin());
    unsigned produced = 0;
    msresamp_rrrf_execute(resampler, in.data(), static_cast<unsigned>(count), resampled.data(), &produced);
    pcm.resize(produced);
    // Without the clamp, samples beyond full scale would not fit in 16 bits.
    for (unsigned i = 0; i < produced; ++i)
      pcm[i] = static_cast<int16_t>(std::lround(std::clamp(resampled[i], -1.0f, 1.0f) * 32767.0f));
    ok = std::fwrite(pcm.data(), sizeof(int16_t), produced, out) == produced;
  }
  msresamp_rrrf_destroy(resampler);
  // fclose stands first so the file is closed even after a failed write; it also reports errors in
  // flushing buffered data.
  return std::fclose(out) == 0 && ok;
}

std::string RunMultimon(const std::string& rawPath) {
  const std::string command = "multimon-ng -q -t raw -a MORSE_CW '" + rawPath + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  pclose(pipe);
  return text;
}

}  // namespace mrv::bench
