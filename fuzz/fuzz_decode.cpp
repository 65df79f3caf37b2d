// Feeds arbitrary bytes as a telemetry file through reading, conversion, the
// check and the decoding, and checks what every accepted run must hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decode/decode_run.h"
#include "decode/frame_states.h"

namespace {

std::string TempFile() {
  static const std::string path = [] {
    char name[] = "/tmp/mrv-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = TempFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  static mrv::TelemetryStore store;  // one store for the whole run, as in the program
  mrv::SilentUi ui;
  const mrv::DecodeResult result = mrv::DecodeTlmFile(store, path, ui, ui);
  if (!result.accepted) {
    if (!result.report.empty() || store.PresentRows() != 0) std::abort();
    return 0;
  }
  if (result.frames < 1 || result.frames > mrv::kRows || store.DataLast != result.frames - 1) std::abort();
  if (store.DataLines < result.frames) std::abort();
  for (int row = 0; row < result.frames; ++row) {
    for (int item = 0; item < mrv::kItems; ++item) {
      if (mrv::ItemValueText(store, item, row).size() != mrv::kValueWidth) std::abort();
    }
    if (mrv::FrameStateWords(store, row).size() != 17) std::abort();
  }
  return 0;
}
