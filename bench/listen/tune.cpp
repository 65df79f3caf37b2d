// The quick loop the listening's numbers are chosen with: renders a few
// recordings of one case at one SNR, listens to each and counts, group by
// group, what came back.
//
//   bench_listen tune CASE SNR FILES SEED DIR [NAME=VALUE ...]
//
// NAME=VALUE sets a number of audio/listen_settings.h for the run.
//
//   bench_listen passgen PASSGEN FAMILY SNR FILES SEED DIR [NAME=VALUE ...]
//
// The same on recordings of the independent generator (audio/passgen), the
// tool at PASSGEN, one of its families.
// FILES recordings, seeds SEED, SEED+1, ... (tuning uses 1000-1999 only).
// Prints one TSV row: case, SNR, frames sent, frames found, false frames,
// groups sent, wrong groups (missing, undecided or wrong), confidently wrong
// groups (two hexadecimal digits, wrong), undecided groups, seconds spent
// listening, and the times real time.
#include "bench/listen/tune.h"

#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/listen.h"
#include "audio/listen_settings.h"
#include "audio/passgen/truth_reader.h"
#include "audio/synth/beacon_synth.h"

namespace mrv::bench {
namespace {

using synth::BeaconParams;

constexpr int kRate = 8000;
constexpr int kFramesPerFile = 6;

double Draw(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// The pass of a case: every impairment drawn from its range per recording.
bool CaseParams(const std::string& name, double snr, uint64_t seed, BeaconParams& p, int& frames) {
  std::mt19937_64 rng(seed * 7919 + 17);
  p = BeaconParams{};
  p.sampleRate = kRate;
  p.snrDb = snr;
  p.seed = rng();
  p.wpm = Draw(rng, 12, 30);
  p.toneHz = Draw(rng, 500, 2500);
  p.driftHzTotal = Draw(rng, -300, 300);
  p.driftHzPerSecMax = Draw(rng, 0, 2);
  p.fadeDb = Draw(rng, 0, 6);
  p.fadePeriodSec = Draw(rng, 10, 30);
  p.clickLevel = Draw(rng, 0, 1);
  p.gapSec = 0;  // the keyer's way: back to back
  p.leadSec = Draw(rng, 1, 4);
  frames = kFramesPerFile;
  if (name == "plain") {
    p.gapSec = Draw(rng, 1, 3);
  } else if (name == "b2b") {
  } else if (name == "keying") {
    p.dahDits = Draw(rng, 2.6, 3.4);
    p.jitter = 0.05;
    p.weightDits = Draw(rng, -0.15, 0.15);
    p.speedCreep = Draw(rng, -0.03, 0.03);
  } else if (name == "ratio") {
    p.dahDits = Draw(rng, 2.6, 3.4);
  } else if (name == "jitter") {
    p.jitter = 0.05;
  } else if (name == "weight") {
    p.weightDits = Draw(rng, -0.15, 0.15);
  } else if (name == "creep") {
    p.speedCreep = Draw(rng, -0.03, 0.03);
  } else if (name == "lead") {
    p.leadSec = Draw(rng, 30, 180);
  } else if (name == "noise") {
    frames = 0;
    p.leadSec = 300;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> t;
  std::istringstream in(line);
  for (std::string w; in >> w;) t.push_back(w);
  if (t.size() >= 2) t.erase(t.begin(), t.begin() + 2);  // "HI HI"
  return t;
}

struct Tally {
  long sent = 0, found = 0, falseFrames = 0, groups = 0, wrong = 0, sure = 0, undecided = 0;
  double seconds = 0, audioSeconds = 0;
};

// Each heard frame is paired with the sent frame it agrees with most; one that
// agrees with none in more than a few groups is a false frame.
void Count(const std::vector<std::string>& sent, const std::string& text, Tally& t) {
  std::vector<std::vector<std::string>> heard;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) heard.push_back(Tokens(line));
  std::vector<int> bestOf(sent.size(), -1), bestScore(sent.size(), -1);
  std::vector<std::vector<std::string>> want;
  for (const std::string& s : sent) want.push_back(Tokens(s));
  for (std::size_t h = 0; h < heard.size(); ++h) {
    int best = -1, score = 0;
    for (std::size_t s = 0; s < want.size(); ++s) {
      int same = 0;
      for (std::size_t g = 0; g < want[s].size() && g < heard[h].size(); ++g) same += heard[h][g] == want[s][g];
      if (same > score) {
        score = same;
        best = static_cast<int>(s);
      }
    }
    if (best < 0 || score < 4 || score <= bestScore[static_cast<std::size_t>(best)]) {
      ++t.falseFrames;
      for (const std::string& g : heard[h]) t.sure += g.find('?') == std::string::npos;
      continue;
    }
    bestOf[static_cast<std::size_t>(best)] = static_cast<int>(h);
    bestScore[static_cast<std::size_t>(best)] = score;
  }
  t.sent += static_cast<long>(sent.size());
  for (std::size_t s = 0; s < want.size(); ++s) {
    t.groups += static_cast<long>(want[s].size());
    if (bestOf[s] < 0) {
      t.wrong += static_cast<long>(want[s].size());
      continue;
    }
    ++t.found;
    const auto& got = heard[static_cast<std::size_t>(bestOf[s])];
    for (std::size_t g = 0; g < want[s].size(); ++g) {
      if (g < got.size() && got[g] == want[s][g]) continue;
      ++t.wrong;
      if (g >= got.size()) continue;
      if (got[g].find('?') != std::string::npos) ++t.undecided;
      else ++t.sure;
    }
  }
}

}  // namespace

namespace {

bool ApplySettings(const std::vector<std::string>& settings) {
  for (const std::string& s : settings) {
    const std::size_t eq = s.find('=');
    if (eq == std::string::npos || !audio::SetListenSetting(s.substr(0, eq), std::stod(s.substr(eq + 1)))) {
      std::fprintf(stderr, "tune: no setting %s\n", s.c_str());
      return false;
    }
  }
  return true;
}

// Counts one recording into the tally; with MRV_TUNE_FILES set, one that was
// not read exactly is named on standard error (with `about` it).
void AddFile(Tally& t, const std::vector<std::string>& sent, const std::string& heard, uint64_t seed,
             const std::string& about) {
  Tally one;
  Count(sent, heard, one);
  if (std::getenv("MRV_TUNE_FILES") != nullptr && (one.wrong > 0 || one.falseFrames > 0)) {
    std::fprintf(stderr, "seed %llu: %ld/%ld frames, %ld false, %ld wrong, %ld sure wrong%s\n",
                 static_cast<unsigned long long>(seed), one.found, one.sent, one.falseFrames, one.wrong, one.sure,
                 about.c_str());
  }
  t.sent += one.sent;
  t.found += one.found;
  t.falseFrames += one.falseFrames;
  t.groups += one.groups;
  t.wrong += one.wrong;
  t.sure += one.sure;
  t.undecided += one.undecided;
}

void Print(const std::string& name, double snr, const Tally& t) {
  std::printf("%s\t%g\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%.2f\t%.0f\n", name.c_str(), snr, t.sent, t.found,
              t.falseFrames, t.groups, t.wrong, t.sure, t.undecided, t.seconds,
              t.seconds > 0 ? t.audioSeconds / t.seconds : 0.0);
}

}  // namespace

int TunePassgen(const std::string& passgen, const std::string& family, double snr, int files, uint64_t seed,
                const std::string& dir, const std::vector<std::string>& settings) {
  if (!ApplySettings(settings)) return 2;
  Tally t;
  for (int f = 0; f < files; ++f) {
    const std::string stem = dir + "/pg-" + family + "-" + std::to_string(snr) + "-" + std::to_string(seed + f) + "-" +
                             std::to_string(getpid());
    const std::string command = passgen + " --family " + family + " --snr " + std::to_string(snr) + " --seed " +
                                std::to_string(seed + f) + " -o " + stem + ".rec --truth " + stem + ".tsv";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "tune: %s failed\n", command.c_str());
      return 1;
    }
    passgen::Truth truth;
    std::string error;
    std::ifstream in(stem + ".tsv");
    if (!passgen::ReadTruth(in, truth, error)) {
      std::fprintf(stderr, "tune: %s.tsv: %s\n", stem.c_str(), error.c_str());
      return 1;
    }
    std::vector<std::string> lines;
    for (const passgen::TruthFrame& frame : truth.frames) lines.push_back(frame.text);
    const auto begin = std::chrono::steady_clock::now();
    const audio::ListenResult r = audio::ListenFile(stem + ".rec");
    t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    t.audioSeconds += std::stod(truth.header["samples"]) / std::stod(truth.header["rate"]);
    std::filesystem::remove(stem + ".rec");
    std::filesystem::remove(stem + ".tsv");
    AddFile(t, lines, r.text, seed + static_cast<uint64_t>(f), "");
  }
  Print(family, snr, t);
  return 0;
}

int Tune(const std::string& name, double snr, int files, uint64_t seed, const std::string& dir,
         const std::vector<std::string>& settings) {
  if (!ApplySettings(settings)) return 2;
  Tally t;
  for (int f = 0; f < files; ++f) {
    BeaconParams p;
    int frames = 0;
    if (!CaseParams(name, snr, seed + static_cast<uint64_t>(f), p, frames)) {
      std::fprintf(stderr, "tune: no case %s (plain b2b keying ratio jitter weight creep lead noise)\n", name.c_str());
      return 2;
    }
    const std::vector<std::string> lines = synth::RandomFrames(frames, p.seed);
    const std::vector<float> audio = synth::RenderBeacon(lines, p);
    const std::string path = dir + "/tune-" + name + "-" + std::to_string(snr) + "-" + std::to_string(seed + f) + "-" +
                             std::to_string(getpid()) + ".wav";  // runs side by side write files of their own
    if (!synth::WriteAudioFile(path, audio, p.sampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16)) return 1;
    const auto begin = std::chrono::steady_clock::now();
    const audio::ListenResult r = audio::ListenFile(path);
    t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    t.audioSeconds += static_cast<double>(audio.size()) / p.sampleRate;
    if (std::getenv("MRV_TUNE_KEEP") == nullptr) std::filesystem::remove(path);  // kept to look into
    char keying[80];
    std::snprintf(keying, sizeof keying, ", %.1f wpm, dah %.2f, creep %.3f", p.wpm, p.dahDits, p.speedCreep);
    AddFile(t, lines, r.text, seed + static_cast<uint64_t>(f), keying);
  }
  Print(name, snr, t);
  return 0;
}

}  // namespace mrv::bench
