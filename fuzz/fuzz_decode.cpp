// Feeds arbitrary bytes as a telemetry file through reading, conversion, the
// check and the decoding, and checks what every accepted run must hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "decode/decode_run.h"
#include "decode/frame_states.h"
#include "decode/graph_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static mrv::TelemetryStore store;  // one store for the whole run, as in the program
  mrv::NoProgress progress;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const mrv::DecodeResult result = mrv::DecodeTlmBytes(store, bytes, progress);
  if (!result.opened) std::abort();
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
