// Feeds arbitrary bytes as a telemetry file through the import into an
// archive (an SQLite file in the temporary folder, for the whole run) and
// checks that what is kept decodes as the file did, that adding it again
// adds nothing, and that the same bytes read as a file name or a time never
// break the time parsers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "archive/pass_time.h"
#include "archive/trend.h"
#include "decode/decode_run.h"
#include "decode/graph_items.h"

namespace {

mrv::archive::Archive& FuzzArchive() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz-archive-" + std::to_string(getpid()) + ".sqlite")).string();
  static mrv::archive::Archive archive = [] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    std::atexit([] {
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    });
    return mrv::archive::Archive::Open(path, true);
  }();
  return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mrv::archive;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)TimeFromFileName(bytes.substr(0, 256));
  (void)ParseTime(bytes.substr(0, 64));

  Pass pass;
  pass.frames = FramesOfText(bytes);
  mrv::TelemetryStore original;
  mrv::NoProgress progress;
  const mrv::DecodeResult decoded = mrv::DecodeTlmBytes(original, bytes, progress);
  if (pass.frames.empty()) {
    if (decoded.accepted && decoded.frames > 0) std::abort();  // the decoder read frames the import did not
    return 0;
  }
  if (!decoded.accepted || static_cast<int>(pass.frames.size()) != decoded.frames) std::abort();
  pass.time = PassTime{1'700'000'000, "fuzz"};
  pass.sourceName = "fuzz.txt";

  Archive& archive = FuzzArchive();
  const AddOutcome added = archive.Add(pass);
  if (!added.added) std::abort();  // every pass is removed below
  if (archive.Add(pass).added) std::abort();
  const std::optional<Pass> kept = archive.Get(added.id);
  if (!kept || kept->frames.size() != pass.frames.size()) std::abort();
  mrv::TelemetryStore back;
  const mrv::DecodeResult again = DecodeFrames(back, kept->frames);
  for (int row = 0; row < again.frames; ++row) {
    if (again.invalidTokens[row] != decoded.invalidTokens[row]) std::abort();
    for (int item = 0; item < mrv::kItems; ++item) {
      if (mrv::ItemValueText(back, item, row) != mrv::ItemValueText(original, item, row)) std::abort();
    }
  }
  // The trend of an item holds every frame whose groups of it were read.
  const std::vector<TrendPoint> points = Trend(archive, 4);
  for (const TrendPoint& p : points) {
    if (p.value != mrv::ReadValueText(mrv::ItemValueText(original, 4, p.frame - 1))) std::abort();
  }
  if (!archive.Remove(added.id)) std::abort();
  return 0;
}
