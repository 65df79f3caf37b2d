// The decode run of a 50-frame file's bytes with its report, against its
// floor: cutting the same bytes into lines. And the refusal of 1 GB of bytes
// that are not telemetry. Everything stays in memory; no file is written.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decode_run.h"

namespace {

const char* const kFrames[] = {
    "HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF",
    "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F",
    "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F",
};

const std::string& FiftyFrames() {
  static const std::string bytes = [] {
    std::string text;
    for (int i = 0; i < 50; ++i) text += std::string(kFrames[i % 3]) + "\r\n";
    return text;
  }();
  return bytes;
}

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
