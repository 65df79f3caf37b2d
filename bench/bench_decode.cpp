// The decode run of a 50-frame file with its report, against its floor:
// reading the same file's bytes into memory. And the refusal of a 1 GB file
// that is not telemetry.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "decode/decode_run.h"

namespace {

const char* const kFrames[] = {
    "HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF",
    "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F",
    "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F",
};

std::string MakeFile(const std::string& name, auto&& fill) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  fill(path);
  return path;
}

const std::string& FiftyFrameFile() {
  static const std::string path = MakeFile("mrv-bench-50.txt", [](const std::string& p) {
    std::ofstream out(p, std::ios::binary);
    for (int i = 0; i < 50; ++i) out << kFrames[i % 3] << "\r\n";
  });
  return path;
}

// 1 GB, sparse: a video header and then holes that read as zero bytes.
const std::string& GigabyteFile() {
  static const std::string path = MakeFile("mrv-bench-1g.bin", [](const std::string& p) {
    std::ofstream out(p, std::ios::binary);
    out << "\x00\x00\x00\x20" "ftypisom";
    out.close();
    std::filesystem::resize_file(p, std::uintmax_t{1} << 30);
  });
  return path;
}

void BM_ReadFileBytes(benchmark::State& state) {
  const std::string& path = FiftyFrameFile();
  std::string bytes;
  for (auto _ : state) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadFileBytes);

void BM_DecodeFiftyFrames(benchmark::State& state) {
  const std::string& path = FiftyFrameFile();
  mrv::TelemetryStore store;
  mrv::SilentUi ui;
  for (auto _ : state) {
    mrv::DecodeResult result = mrv::DecodeTlmFile(store, path, ui, ui);
    if (result.frames != 50) state.SkipWithError("not 50 frames");
    benchmark::DoNotOptimize(result.report.data());
  }
}
BENCHMARK(BM_DecodeFiftyFrames);

void BM_RefuseGigabyteFile(benchmark::State& state) {
  const std::string& path = GigabyteFile();
  mrv::TelemetryStore store;
  mrv::SilentUi ui;
  for (auto _ : state) {
    mrv::DecodeResult result = mrv::DecodeTlmFile(store, path, ui, ui);
    if (result.accepted) state.SkipWithError("accepted");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RefuseGigabyteFile);

}  // namespace

BENCHMARK_MAIN();
