// moruvex2-cli as a whole process, against cat: the CPU time (user and
// system, of the child alone) of running `report` on a typed 50-frame file,
// and of `--version`, against `cat` of the same file. Most of a short
// command's time is its start: mapping and relocating its libraries. Each
// iteration starts the program once, its standard output on /dev/null;
// the time is the child's, from wait4, so the benchmark's own work does not
// count. MRV_BENCH_CLI=PATH measures another build of moruvex2-cli (an older
// one, say) in place of the one built here.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/fifty_frames.h"

namespace {


// A 50-frame telemetry file in a temporary folder of its own, written once
// and removed at the end.
class FiftyFrameFile {
 public:
  static const std::string& Path() {
    static const FiftyFrameFile file;
    return file.path_;
  }

 private:
  FiftyFrameFile() {
    char folder[] = "/tmp/mrv-bench-cli-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    folder_ = folder;
    path_ = folder_ + "/frames50.txt";
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(mrv::bench::FiftyFrames().data(), 1, mrv::bench::FiftyFrames().size(), out);
    std::fclose(out);
  }
  ~FiftyFrameFile() {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  std::string folder_, path_;
};

// Runs `argv` with standard output and error on /dev/null; its CPU time in
// seconds, or a negative number when it could not run or failed.
double ChildCpuSeconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

const std::string& Cli() {
  static const std::string path = [] {
    const char* other = std::getenv("MRV_BENCH_CLI");
    return std::string(other && *other ? other : MRV_CLI);
  }();
  return path;
}

void RunChild(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    const double seconds = ChildCpuSeconds(args);
    if (seconds < 0) {
      state.SkipWithError((args[0] + " failed").c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// The floor: cat of the typed file.
void BM_CatTypedFile(benchmark::State& state) { RunChild(state, {"/bin/cat", FiftyFrameFile::Path()}); }
BENCHMARK(BM_CatTypedFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliReport(benchmark::State& state) { RunChild(state, {Cli(), "report", FiftyFrameFile::Path()}); }
BENCHMARK(BM_CliReport)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same report as the Shift_JIS bytes of a saved report: Qt's encoder.
void BM_CliReportSjis(benchmark::State& state) {
  RunChild(state, {Cli(), "report", "--sjis", FiftyFrameFile::Path()});
}
BENCHMARK(BM_CliReportSjis)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliVersion(benchmark::State& state) { RunChild(state, {Cli(), "--version"}); }
BENCHMARK(BM_CliVersion)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
