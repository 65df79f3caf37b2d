// Benchmark of reading the beacon from a recording: moruvex2's listener,
// multimon-ng's MORSE_CW decoder and the ideal decoder on the same
// synthesised recordings. bench/listen/run.sh drives it.
//
//   bench_listen accuracy WPM SNR FRAMES SEED DIR   one point of the error curve (TSV on stdout)
//   bench_listen noise MINUTES SEED DIR              frames found in pure noise (TSV on stdout)
//   bench_listen make HOURS PATH [RAW]               a long recording for the speed run
//   bench_listen listen PATH [NAME=VALUE ...]        moruvex2's listener on PATH, summary on stdout
//   bench_listen show WPM SNR FILE SEED PATH         file FILE of a point kept as PATH, sent and heard
//                                                    frames side by side (run.sh uses SEED 10)
//   bench_listen tune CASE SNR FILES SEED DIR [NAME=VALUE ...]  the tuning loop (bench/listen/tune.cpp)
//   bench_listen passgen PASSGEN FAMILY SNR FILES SEED DIR [...]  the same on the independent generator's recordings
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio/listen.h"
#include "audio/listen_settings.h"
#include "audio/synth/beacon_synth.h"
#include "bench/listen/ideal_decoder.h"
#include "bench/listen/peer_multimon.h"
#include "bench/listen/scoring.h"
#include "bench/listen/tune.h"

namespace {

using mrv::bench::Score;
using mrv::synth::BeaconParams;
using mrv::synth::Truth;

constexpr int kSampleRate = 48000;
constexpr int kFramesPerFile = 10;  // about one pass: 6 minutes at 30 WPM, 14 at 12 WPM
constexpr int kFileFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// A pass as the benchmark renders it: the tone somewhere in the receiver's
// passband, 300-500 Hz of drift up or down over the file, a wander that keeps
// the whole drift rate within 5 Hz/s, 6 dB of fading, some key clicks.
BeaconParams PassParams(double wpm, double snrDb, uint64_t seed, double seconds) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  BeaconParams p;
  p.wpm = wpm;
  p.snrDb = snrDb;
  p.sampleRate = kSampleRate;
  p.seed = rng();
  const double drift = 300 + 200 * unit(rng);
  const bool down = unit(rng) < 0.5;
  p.toneHz = down ? 1000 + 1500 * unit(rng) : 400 + 1500 * unit(rng);
  p.driftHzTotal = down ? -drift : drift;
  p.driftHzPerSecMax = std::max(0.0, 5.0 - drift / seconds);
  p.fadeDb = 6;
  p.fadePeriodSec = 10 + 20 * unit(rng);
  p.clickLevel = unit(rng);
  return p;
}

// Seconds a frame takes, roughly, to size the drift rate before rendering.
double FrameSeconds(double wpm) { return 850 * 1.2 / wpm + 1.5; }

struct Decoded {
  std::string moruvex2, multimon, ideal, idealPerSlot;
};

std::string Listen(const std::string& path) {
  const mrv::audio::ListenResult r = mrv::audio::ListenFile(path, {});
  if (!r.readable) std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error.c_str());
  return r.text;
}

Decoded DecodeAll(const std::vector<float>& samples, const Truth* truth, const std::string& stem) {
  Decoded d;
  const std::string wav = stem + ".wav", raw = stem + ".raw";
  if (!mrv::synth::WriteAudioFile(wav, samples, kSampleRate, kFileFormat) ||
      !mrv::bench::WriteMultimonRaw(samples, kSampleRate, raw)) {
    std::fprintf(stderr, "cannot write %s\n", stem.c_str());
    std::exit(1);
  }
  d.moruvex2 = Listen(wav);
  d.multimon = mrv::bench::RunMultimon(raw);
  if (truth) {
    using mrv::bench::IdealMode;
    const std::vector<std::string> ideal =
        mrv::bench::IdealDecode(samples, *truth, {IdealMode::kPerElement, IdealMode::kPerSlot});
    d.ideal = ideal[0];
    d.idealPerSlot = ideal[1];
  }
  std::filesystem::remove(wav);
  std::filesystem::remove(raw);
  return d;
}

// Each file of each point its own frames, tone track and noise.
uint64_t FileSeed(uint64_t seed, double wpm, double snr, int file) {
  std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), static_cast<uint32_t>(wpm * 10),
                    static_cast<uint32_t>(std::lround(snr * 10 + 1000)), static_cast<uint32_t>(file)};
  uint32_t words[2];
  seq.generate(words, words + 2);
  return (static_cast<uint64_t>(words[0]) << 32) | words[1];
}

void Add(Score& total, const Score& s) {
  total.sentFrames += s.sentFrames;
  total.reportedFrames += s.reportedFrames;
  total.groups += s.groups;
  total.errors += s.errors;
}

void PrintRow(double wpm, double snr, const char* decoder, const Score& s, const Score& shifted) {
  std::printf("%g\t%g\t%s\t%ld\t%ld\t%ld\t%ld\t%ld\n", wpm, snr, decoder, s.sentFrames, s.reportedFrames, s.groups,
              s.errors, shifted.errors);
}

// One file of a point of the error curve: its lines, samples and truth.
struct PassFile {
  std::vector<std::string> lines;
  std::vector<float> samples;
  Truth truth;
};

PassFile RenderPassFile(double wpm, double snr, int frames, uint64_t seed, int file) {
  PassFile pass;
  const int count = std::min(kFramesPerFile, frames - file * kFramesPerFile);
  const uint64_t fileSeed = FileSeed(seed, wpm, snr, file);
  pass.lines = mrv::synth::RandomFrames(count, fileSeed);
  pass.samples =
      mrv::synth::RenderBeacon(pass.lines, PassParams(wpm, snr, fileSeed, count * FrameSeconds(wpm)), &pass.truth);
  return pass;
}

int Accuracy(double wpm, double snr, int frames, uint64_t seed, const std::string& dir) {
  Score mine, mineShifted, peer, peerShifted, ideal, idealPerSlot;
  const std::string stem = dir + "/acc-" + std::to_string(wpm) + "-" + std::to_string(snr);
  for (int file = 0; file * kFramesPerFile < frames; ++file) {
    const PassFile pass = RenderPassFile(wpm, snr, frames, seed, file);
    const Decoded d = DecodeAll(pass.samples, &pass.truth, stem);
    const Score mineFile = mrv::bench::ScoreFrames(pass.lines, mrv::bench::ParseFrames(d.moruvex2));
    Add(mine, mineFile);
    // MRV_BENCH_PER_FILE=1: where the errors of a point are, file by file.
    if (std::getenv("MRV_BENCH_PER_FILE") != nullptr && mineFile.errors > 0) {
      std::fprintf(stderr, "file %d: %ld of %ld frames, %ld errors\n", file, mineFile.reportedFrames,
                   mineFile.sentFrames, mineFile.errors);
    }
    Add(mineShifted, mrv::bench::ScoreFrames(pass.lines, mrv::bench::ParseFrames(d.moruvex2), true));
    Add(peer, mrv::bench::ScoreFrames(pass.lines, mrv::bench::ParseFrames(d.multimon)));
    Add(peerShifted, mrv::bench::ScoreFrames(pass.lines, mrv::bench::ParseFrames(d.multimon), true));
    Add(ideal, mrv::bench::ScoreFrames(pass.lines, mrv::bench::ParseFrames(d.ideal)));
    Add(idealPerSlot, mrv::bench::ScoreFrames(pass.lines, mrv::bench::ParseFrames(d.idealPerSlot)));
  }
  PrintRow(wpm, snr, "moruvex2", mine, mineShifted);
  PrintRow(wpm, snr, "multimon-ng", peer, peerShifted);
  PrintRow(wpm, snr, "ideal", ideal, ideal);
  PrintRow(wpm, snr, "ideal-per-slot", idealPerSlot, idealPerSlot);
  return 0;
}

// Keeps one file of a point as PATH and shows what was sent beside what
// moruvex2 heard, to look into a point's errors.
int Show(double wpm, double snr, int file, uint64_t seed, const std::string& path) {
  const PassFile pass = RenderPassFile(wpm, snr, (file + 1) * kFramesPerFile, seed, file);
  if (!mrv::synth::WriteAudioFile(path, pass.samples, kSampleRate, kFileFormat)) return 1;
  std::printf("sent:\n");
  for (const std::string& line : pass.lines) std::printf("  %s\n", line.c_str());
  std::printf("heard:\n");
  for (const mrv::bench::ReportedFrame& f : mrv::bench::ParseFrames(Listen(path))) {
    std::printf("  HI HI");
    for (const std::string& token : f) std::printf(" %s", token.c_str());
    std::printf("\n");
  }
  return 0;
}

int Noise(double minutes, uint64_t seed, const std::string& dir) {
  BeaconParams p;
  p.seed = seed;
  p.snrDb = -10;  // sets the noise level (the tone is absent)
  p.leadSec = minutes * 60;
  p.tailSec = 0;
  const std::vector<float> samples = mrv::synth::RenderBeacon({}, p);
  const Decoded d = DecodeAll(samples, nullptr, dir + "/noise");
  std::printf("moruvex2\t%zu\nmultimon-ng\t%zu\n", mrv::bench::ParseFrames(d.moruvex2).size(),
              mrv::bench::ParseFrames(d.multimon).size());
  return 0;
}

// A long recording of frames at 20 WPM and -6 dB with drift and fading.
int Make(double hours, const std::string& path, const std::string& raw) {
  constexpr double kWpm = 20;
  // Rendered a little longer than asked, then cut: the last frame ends with the recording.
  const int frames = static_cast<int>(std::ceil(1.2 * hours * 3600 / FrameSeconds(kWpm)));
  const std::vector<std::string> lines = mrv::synth::RandomFrames(frames, 29);
  std::vector<float> samples = mrv::synth::RenderBeacon(lines, PassParams(kWpm, -6, 29, hours * 3600));
  samples.resize(std::min(samples.size(), static_cast<size_t>(hours * 3600 * kSampleRate)));
  if (!mrv::synth::WriteAudioFile(path, samples, kSampleRate, kFileFormat)) return 1;
  if (!raw.empty() && !mrv::bench::WriteMultimonRaw(samples, kSampleRate, raw)) return 1;
  std::printf("%s\t%.1f s\n", path.c_str(), samples.size() / static_cast<double>(kSampleRate));
  return 0;
}

int ListenOnly(const std::string& path) {
  const mrv::audio::ListenResult r = mrv::audio::ListenFile(path, {});
  if (!r.readable) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error.c_str());
    return 1;
  }
  const auto& s = r.summary;
  std::printf("frames %d undecided %d tone %.0f-%.0f Hz wpm %.1f snr %.1f dB\n", s.frames, s.undecided,
              s.toneStartHz, s.toneEndHz, s.wpm, s.snrDb);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_listen accuracy WPM SNR FRAMES SEED DIR | noise MINUTES SEED DIR | "
               "make HOURS PATH [RAW] | listen PATH | show WPM SNR FILE SEED PATH | "
               "tune CASE SNR FILES SEED DIR [NAME=VALUE ...] | passgen PASSGEN FAMILY SNR FILES SEED DIR [NAME=VALUE ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 6 && a[0] == "accuracy")
    return Accuracy(std::stod(a[1]), std::stod(a[2]), std::stoi(a[3]), std::stoull(a[4]), a[5]);
  if (a.size() == 4 && a[0] == "noise") return Noise(std::stod(a[1]), std::stoull(a[2]), a[3]);
  if ((a.size() == 3 || a.size() == 4) && a[0] == "make") return Make(std::stod(a[1]), a[2], a.size() == 4 ? a[3] : "");
  if (a.size() >= 2 && a[0] == "listen") {
    for (std::size_t i = 2; i < a.size(); ++i) {
      const std::size_t eq = a[i].find('=');
      if (eq == std::string::npos || !mrv::audio::SetListenSetting(a[i].substr(0, eq), std::stod(a[i].substr(eq + 1)))) return Usage();
    }
    return ListenOnly(a[1]);
  }
  if (a.size() == 6 && a[0] == "show")
    return Show(std::stod(a[1]), std::stod(a[2]), std::stoi(a[3]), std::stoull(a[4]), a[5]);
  if (a.size() >= 7 && a[0] == "passgen")
    return mrv::bench::TunePassgen(a[1], a[2], std::stod(a[3]), std::stoi(a[4]), std::stoull(a[5]), a[6],
                                   {a.begin() + 7, a.end()});
  if (a.size() >= 6 && a[0] == "tune")
    return mrv::bench::Tune(a[1], std::stod(a[2]), std::stoi(a[3]), std::stoull(a[4]), a[5], {a.begin() + 6, a.end()});
  return Usage();
}
