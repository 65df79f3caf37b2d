// The archive at the scale of years of passes: adding typed passes (the
// frames read from the text, hashed and written in one transaction each), and
// the trend of one item over 10 000 passes of 50 frames. Runs on a file in
// the temporary folder; figures in docs/performance.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "archive/archive.h"
#include "archive/trend.h"

namespace {

using namespace mrv::archive;

constexpr int kFramesPerPass = 50;
constexpr int kPasses = 10000;

// The text of a typed pass of 50 frames, its bytes drawn from `seed`.
std::string PassText(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  char group[4];
  for (int f = 0; f < kFramesPerPass; ++f) {
    text += "HI HI";
    for (int g = 0; g < kFrameBytes; ++g) {
      std::snprintf(group, sizeof group, " %02X", static_cast<unsigned>(random() & 0xFF));
      text += group;
    }
    text += "\r\n";
  }
  return text;
}

Pass TypedPass(const std::string& text, std::int64_t time) {
  Pass pass;
  pass.frames = FramesOfText(text);
  pass.time = PassTime{time, "benchmark"};
  pass.sourceName = "pass.txt";
  return pass;
}

std::string TempArchivePath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()) + ".sqlite"))
      .string();
}

void RemoveArchive(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// Passes added one after the other to an archive that grows, each from its
// text: reading, hashing, one transaction.
void BM_ArchiveAddTypedPasses(benchmark::State& state) {
  const std::string path = TempArchivePath("bench-archive-add");
  RemoveArchive(path);
  std::vector<std::string> texts;
  for (std::uint32_t i = 0; i < 1000; ++i) texts.push_back(PassText(i + 1));
  Archive archive = Archive::Open(path, true);
  std::int64_t n = 0;
  for (auto _ : state) {
    // Each text with a new first frame, so that every pass is new.
    std::string text = texts[static_cast<std::size_t>(n % 1000)];
    std::snprintf(text.data() + 6, 12, "%02X %02X %02X %02X", static_cast<unsigned>(n & 0xFF),
                  static_cast<unsigned>((n >> 8) & 0xFF), static_cast<unsigned>((n >> 16) & 0xFF),
                  static_cast<unsigned>((n >> 24) & 0xFF));
    text[17] = ' ';
    const AddOutcome outcome = archive.Add(TypedPass(text, 1'600'000'000 + n * 6000));
    benchmark::DoNotOptimize(outcome);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerPass),
                                                  benchmark::Counter::kIsRate);
  RemoveArchive(path);
}
BENCHMARK(BM_ArchiveAddTypedPasses)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// 10 000 passes of 50 frames, made once for the trend benchmarks, their
// bytes drawn from `seed`; `newestFirst` adds them from the last received to
// the first, so that the numbers the archive gives them run against time.
class FullArchive {
 public:
  FullArchive(const char* name, std::uint32_t seed, bool newestFirst) : path_(TempArchivePath(name)) {
    RemoveArchive(path_);
    archive_ = std::make_unique<Archive>(Archive::Open(path_, true));
    std::mt19937 random(seed);
    for (int n = 0; n < kPasses; ++n) {
      const int p = newestFirst ? kPasses - 1 - n : n;
      Pass pass;
      for (int f = 0; f < kFramesPerPass; ++f) {
        Frame frame;
        frame.number = f + 1;
        for (auto& b : frame.bytes) b = static_cast<std::uint8_t>(random() & 0xFF);
        pass.frames.push_back(frame);
      }
      pass.time = PassTime{1'000'000'000 + static_cast<std::int64_t>(p) * 9000, "benchmark"};
      pass.sourceName = "pass.txt";
      archive_->Add(pass);
    }
  }
  ~FullArchive() {
    archive_.reset();
    RemoveArchive(path_);
  }
  Archive& archive() { return *archive_; }

 private:
  std::string path_;
  std::unique_ptr<Archive> archive_;
};

// The archive the reading was tuned on.
FullArchive& Full() {
  static FullArchive full("bench-archive-trend", 7, false);
  return full;
}

// Held out: other bytes, added newest first. Only run to report the figures
// (docs/performance.md), never to choose a change.
FullArchive& HeldOut() {
  static FullArchive full("bench-archive-held-out", 1234, true);
  return full;
}

// The trend of one item (state.range(0)) over every frame of every pass.
void BM_ArchiveTrendAll(benchmark::State& state) {
  Archive& archive = Full().archive();
  const int item = static_cast<int>(state.range(0));
  std::size_t points = 0;
  for (auto _ : state) {
    const std::vector<TrendPoint> trend = Trend(archive, item);
    points = trend.size();
    benchmark::DoNotOptimize(trend.data());
  }
  state.counters["frames"] = static_cast<double>(points);
}
// Battery voltage (one group), spin period (two groups), sun angle.
BENCHMARK(BM_ArchiveTrendAll)->Arg(4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same on the held-out archive.
void BM_ArchiveTrendHeldOut(benchmark::State& state) {
  Archive& archive = HeldOut().archive();
  const int item = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const std::vector<TrendPoint> trend = Trend(archive, item);
    benchmark::DoNotOptimize(trend.data());
  }
}
BENCHMARK(BM_ArchiveTrendHeldOut)->Arg(4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Where a trend's time goes. Reading alone: every frame of every pass
// stepped through in order, as a trend reads them, nothing computed.
void BM_ArchiveReadFrames(benchmark::State& state) {
  Archive& archive = Full().archive();
  std::int64_t frames = 0;
  for (auto _ : state) {
    frames = 0;
    archive.ForEachFrame({}, [&](const FrameRow& row) { frames += row.bytes[0] & 1; });
    benchmark::DoNotOptimize(frames);
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_ArchiveReadFrames)->Unit(benchmark::kMillisecond);

// Computing alone: the value of every byte value (pair) of an item through
// the decoder, as a trend whose frames hold all of them does once.
void BM_ArchiveItemValuesEveryByte(benchmark::State& state) {
  const int item = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ItemValues values(item);
    std::uint8_t bytes[kFrameBytes] = {};
    const std::vector<int>& groups = values.Groups();
    const std::size_t count = std::size_t{1} << (8 * groups.size());
    double sum = 0;
    for (std::size_t key = 0; key < count; ++key) {
      for (std::size_t g = 0; g < groups.size(); ++g) {
        bytes[groups[g]] = static_cast<std::uint8_t>(key >> (8 * (groups.size() - 1 - g)));
      }
      sum += values.Value(bytes);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ArchiveItemValuesEveryByte)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

// The same spread by pass, as the trend picture draws it.
void BM_ArchiveTrendPerPass(benchmark::State& state) {
  Archive& archive = Full().archive();
  for (auto _ : state) {
    const std::vector<PassSpread> spreads = SpreadByPass(Trend(archive, 4));
    benchmark::DoNotOptimize(spreads.data());
  }
}
BENCHMARK(BM_ArchiveTrendPerPass)->Unit(benchmark::kMillisecond);

// A list of all 10 000 passes.
void BM_ArchiveListAll(benchmark::State& state) {
  Archive& archive = Full().archive();
  for (auto _ : state) {
    const std::vector<Pass> passes = archive.List();
    benchmark::DoNotOptimize(passes.data());
  }
}
BENCHMARK(BM_ArchiveListAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
