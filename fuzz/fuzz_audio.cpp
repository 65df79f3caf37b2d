// Feeds arbitrary bytes as a recording through the audio reading (libsndfile's
// virtual I/O over the bytes, no files) and the listening, and checks what
// every result must hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audio/listen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  int last = -1;
  const mrv::audio::ListenResult r = mrv::audio::ListenBytes(bytes, [&](int percent) {
    if (percent < last || percent < 0 || percent > 100) std::abort();
    last = percent;
    return true;
  });
  if (!r.readable) {
    if (r.error.empty() || !r.text.empty() || r.summary.frames != 0 || !r.warnings.empty()) std::abort();
    return 0;
  }
  for (const std::string& warning : r.warnings) {
    if (warning.empty()) std::abort();
  }
  // Every line is "HI HI" and 23 groups of two characters, CR LF.
  std::size_t lines = 0;
  for (std::size_t at = 0; at < r.text.size(); ++lines) {
    const std::size_t end = r.text.find("\r\n", at);
    if (end == std::string_view::npos || end - at != 5 + 23 * 3 || r.text.compare(at, 5, "HI HI") != 0) std::abort();
    at = end + 2;
  }
  if (static_cast<int>(lines) != r.summary.frames) std::abort();
  return 0;
}
