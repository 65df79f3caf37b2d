// The decode run of a 50-frame file's bytes with its report, against its
// floor: cutting the same bytes into lines. And the refusal of 1 GB of bytes
// that are not telemetry. Everything stays in memory; no file is written.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fifty_frames.h"
#include "decode/decode_run.h"

namespace {

using mrv::bench::FiftyFrames;

// 1 GB that reads as a video header and then zero bytes: pages that are never
// touched take no memory.
std::string_view GigabyteOfVideo() {
  static const std::string_view bytes = [] {
    constexpr std::size_t kSize = std::size_t{1} << 30;
    void* map = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) return std::string_view();
    std::memcpy(map, "\x00\x00\x00\x20" "ftypisom", 12);
    return std::string_view(static_cast<const char*>(map), kSize);
  }();
  return bytes;
}

void BM_SplitLinesFloor(benchmark::State& state) {
  const std::string& bytes = FiftyFrames();
  std::vector<std::string> lines;
  for (auto _ : state) {
    lines.clear();
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.emplace_back(bytes, start, end - start);
    }
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_SplitLinesFloor);

void BM_DecodeFiftyFrames(benchmark::State& state) {
  mrv::TelemetryStore store;
  mrv::NoProgress progress;
  for (auto _ : state) {
    mrv::DecodeResult result = mrv::DecodeTlmBytes(store, FiftyFrames(), progress);
    if (result.frames != 50) state.SkipWithError("not 50 frames");
    benchmark::DoNotOptimize(result.report.data());
  }
}
BENCHMARK(BM_DecodeFiftyFrames);

void BM_RefuseGigabyte(benchmark::State& state) {
  const std::string_view bytes = GigabyteOfVideo();
  if (bytes.empty()) state.SkipWithError("no room for 1 GB of address space");
  mrv::TelemetryStore store;
  mrv::NoProgress progress;
  for (auto _ : state) {
    mrv::DecodeResult result = mrv::DecodeTlmBytes(store, bytes, progress);
    if (result.accepted) state.SkipWithError("accepted");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RefuseGigabyte);

}  // namespace

BENCHMARK_MAIN();
