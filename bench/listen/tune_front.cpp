// The front end's tuning loop: short recordings of one family of receiver
// impairments (a carrier, another Morse signal, re-tuning, fast Doppler, hum,
// dropouts, two passes, a long lead of noise), rendered by the synthesiser for
// a range of seeds and listened to; prints frames sent and found, wrong and
// confidently wrong groups (a wrong hexadecimal value without "?").
//
//   tune_front FAMILY SNR FIRST_SEED COUNT [THREADS]
//   tune_front all SNR FIRST_SEED COUNT [THREADS]    every family, one line each
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include "audio/listen.h"
#include "audio/synth/beacon_synth.h"
#include "bench/listen/scoring.h"

namespace {

using mrv::synth::BeaconParams;
using mrv::synth::Interference;
using mrv::synth::Truth;

// The one rate that Base renders at, that Render divides sample positions by and that the written
// files declare; these have to agree, or a dropout would land at the wrong second.
constexpr int kRate = 12000;

// Score pairs frames in order, so lines must follow the order in which the audio sends them. With
// no lines, every reported frame counts as invented.
struct Rendered {
  std::vector<std::string> lines;  // the beacon's frames, in order
  std::vector<float> audio;
};

double Uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
double Sign(std::mt19937_64& rng) { return rng() % 2 == 0 ? 1 : -1; }

// Every draw advances rng, so adding, removing or reordering one changes all later values for the
// same seed. Families override fields after this returns, which leaves the draws here the same for
// all of them.
BeaconParams Base(std::mt19937_64& rng, double snr) {
  BeaconParams p;
  p.sampleRate = kRate;
  p.snrDb = snr;
  p.wpm = Uniform(rng, 12, 30);
  p.toneHz = Uniform(rng, 500, 2200);
  p.driftHzTotal = Uniform(rng, -300, 300);
  p.driftHzPerSecMax = 1;
  p.fadeDb = 6;
  p.fadePeriodSec = Uniform(rng, 10, 30);
  p.clickLevel = Uniform(rng, 0, 1);
  p.leadSec = Uniform(rng, 1, 4);
  p.gapSec = Uniform(rng, 0.5, 3);
  p.tailSec = 2;
  p.seed = rng();
  return p;
}

std::vector<std::string> OtherText(std::mt19937_64& rng) {
  static const char* kWords[] = {"CQ", "DE", "JA1ABC", "K", "TNX", "FER", "QSO", "73", "UR", "RST", "599", "NAME", "OP",
                                 "QTH", "TOKYO", "PSE", "AR", "SK", "GM", "WX"};
  std::vector<std::string> lines;
  for (int l = 0; l < 6; ++l) {
    std::string line;
    for (int w = 0; w < 8; ++w) line += std::string(w ? " " : "") + kWords[rng() % (sizeof kWords / sizeof *kWords)];
    lines.push_back(line);
  }
  return lines;
}

// A recording of the family; beacon lines empty for the families without one.
Rendered Render(const std::string& family, double snr, uint64_t seed) {
  // The family's hash makes one seed number give unrelated recordings in different families. The
  // value of std::hash depends on the standard library, so seeds are comparable only between
  // builds that share it.
  std::mt19937_64 rng(seed * 7919 + std::hash<std::string>{}(family));
  BeaconParams p = Base(rng, snr);
  Interference in;
  int frames = 2;
  if (std::getenv("MRV_TUNE_SHOW") != nullptr)
    std::fprintf(stderr, "%s seed %llu: %.0f WPM, tone %.0f Hz\n", family.c_str(), static_cast<unsigned long long>(seed), p.wpm, p.toneHz);
  bool beacon = family.rfind("none-", 0) != 0;
  if (family == "carrier" || family == "none-carrier") {
    in.carrierHz = p.toneHz + Sign(rng) * Uniform(rng, 100, 300);
    in.carrierDb = Uniform(rng, -12, 6);
  } else if (family == "othermorse" || family == "none-morse") {
    in.morseHz = p.toneHz + Sign(rng) * Uniform(rng, 120, 320);
    in.morseDb = Uniform(rng, -3, 6);
    in.morseWpm = Uniform(rng, 14, 32);
    in.morseText = OtherText(rng);
  } else if (family == "retune") {
    frames = 3;
    p.driftHzTotal = 0;
    // Steps start 10 to 30 s in and follow 20 to 60 s apart until 200 s, which makes three to ten
    // of them.
    for (double t = Uniform(rng, 10, 30); t < 200; t += Uniform(rng, 20, 60))
      p.toneSteps.push_back({t, Sign(rng) * Uniform(rng, 100, 400)});
    // Keep the tone within the receiver's passband.
    double hz = p.toneHz;
    // Steps are relative, so hz carries the running tone and each check depends on the steps
    // before it. From 500 Hz a step of -300 would reach 200, so it becomes +300 and the tone 800.
    // As a step is at most 400 Hz and the band 2200 Hz wide, the flipped step always fits.
    for (auto& s : p.toneSteps) {
      if (hz + s.hz < 400 || hz + s.hz > 2600) s.hz = -s.hz;
      hz += s.hz;
    }
  } else if (family == "doppler") {
    p.swingHz = Sign(rng) * Uniform(rng, 100, 300);
    // A larger swing gets a longer rise: 300 Hz with a draw of 15 takes 300 / 30 = 10 s, 120 Hz
    // with a draw of 30 takes 2 s.
    p.swingRiseSec = std::abs(p.swingHz) / (2 * Uniform(rng, 15, 30));
    p.swingAtSec = Uniform(rng, 10, 50);
    p.driftHzTotal = 0;
  } else if (family == "hum" || family == "humclip" || family == "none-hum") {
    in.humHz = rng() % 2 ? 50 : 60;
    // Up to 0.3 % off nominal, so 50 Hz becomes 49.85 to 50.15 Hz.
    in.humHz *= Uniform(rng, 0.997, 1.003);
    in.humDb = Uniform(rng, 6, 20);
    // The clip level is set relative to the hum, 2 to 6 dB below it: hum at 10 dB gives 4 to 8 dB.
    // "humclip" always clips, "hum" never, and "none-hum" for about half of its seeds.
    if (family == "humclip" || (family == "none-hum" && rng() % 2)) in.clipDb = in.humDb - Uniform(rng, 2, 6);
  } else if (family == "dropout") {
    // placed below, once the frames are known
  } else if (family == "lead") {
    p.leadSec = 180;
    frames = 1;
  } else if (family == "fast") {
    p.wpm = 36;
    p.toneHz = 2400;
    p.driftHzTotal = Sign(rng) * 50;
    frames = 1;
  } else if (family == "twopass") {
    // The second frame comes from the second pass, appended at the end.
    frames = 1;
  } else if (family != "plain" && !beacon) {
    std::fprintf(stderr, "unknown family %s\n", family.c_str());
    std::exit(2);
  }
  Rendered r;
  r.lines = mrv::synth::RandomFrames(beacon ? frames : 0, p.seed);
  // Filled by RenderBeacon; the dropout's placement and AddInterference both read it, so rendering
  // has to come first.
  Truth truth;
  if (!beacon) {
    // There are no frames to fill the recording, so a long lead replaces the 1 to 4 s from Base.
    p.leadSec = 120;
    r.audio = mrv::synth::RenderBeacon({}, p, &truth);
  } else {
    r.audio = mrv::synth::RenderBeacon(r.lines, p, &truth);
  }
  if (std::getenv("MRV_TUNE_SHOW") != nullptr)
    std::fprintf(stderr, "  carrier %.0f Hz %.1f dB, morse %.0f Hz %.1f dB %.0f WPM, hum %.4f Hz %.1f dB clip %.1f dB\n",
                 in.carrierHz, in.carrierDb, in.morseHz, in.morseDb, in.morseWpm, in.humHz, in.humDb, in.clipDb);
  if (family == "dropout") {
    const auto& f = truth.frames[rng() % truth.frames.size()];
    // Starts the silence 10 to 70 % of the way through the frame's groups, converted from samples
    // to seconds. With data from 60000 to 300000 and a draw of 0.5 that is 180000 / 12000 = 15 s.
    const double at = (f.dataBegin + Uniform(rng, 0.1, 0.7) * (f.dataEnd - f.dataBegin)) / kRate;
    in.silences.push_back({at, Uniform(rng, 1, 3)});
  }
  // The dropout's silence reaches the audio only through this call. It must run before a second
  // pass is appended, because truth describes only the audio rendered so far.
  if (beacon || in.carrierHz > 0 || in.morseHz > 0 || in.humHz > 0) {
    mrv::synth::AddInterference(r.audio, truth, in);
  }
  if (family == "twopass") {
    BeaconParams q = Base(rng, snr);
    // This lead becomes the stretch between the two passes.
    q.leadSec = Uniform(rng, 60, 90);
    q.toneHz = p.toneHz + Sign(rng) * Uniform(rng, 150, 500);
    q.toneHz = std::clamp(q.toneHz, 400.0, 2600.0);
    const std::vector<std::string> second = mrv::synth::RandomFrames(1, q.seed);
    const std::vector<float> more = mrv::synth::RenderBeacon(second, q);
    r.audio.insert(r.audio.end(), more.begin(), more.end());
    r.lines.insert(r.lines.end(), second.begin(), second.end());
  }
  return r;
}

// found counts every reported frame, paired or not, so it can exceed sent. wrong includes 23 for
// each invented frame, so it can exceed groups: two frames reported from pure noise give 46 wrong
// of 0 groups.
struct Tally {
  long sent = 0, found = 0, groups = 0, wrong = 0, confident = 0, recordings = 0, exact = 0;
};

// Drops the leading "HI HI" so that group g has the same index here as in a ReportedFrame. Score
// reads 23 groups from the result, so a sent line needs 25 tokens.
std::vector<std::string> Groups(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  if (t.size() >= 2) t.erase(t.begin(), t.begin() + 2);
  return t;
}

// Pairs sent and reported frames in order (fewest wrong groups) and counts
// the wrong groups, and among them those written as a confident value.
void Score(const std::vector<std::string>& sent, const std::vector<mrv::bench::ReportedFrame>& got, Tally& t) {
  const std::size_t n = sent.size(), m = got.size();
  constexpr long kG = mrv::bench::kGroups;
  // Compares place by place. A missing group or one with "?" is wrong but not confident; any other
  // mismatch is both. Tokens past the 23rd are ignored.
  const auto pair = [&](std::size_t i, std::size_t j, long& confident) {
    const std::vector<std::string> s = Groups(sent[i]);
    long wrong = 0;
    confident = 0;
    for (long g = 0; g < kG; ++g) {
      const bool have = static_cast<std::size_t>(g) < got[j].size();
      if (have && got[j][g] == s[g]) continue;
      ++wrong;
      if (have && got[j][g].find('?') == std::string::npos) ++confident;
    }
    return wrong;
  };
  // cost[i][j] is the fewest wrong groups for the first i sent and first j reported frames.
  // how[i][j] keeps the last move: 1 a sent frame missed, 2 a reported frame invented, 3 the two
  // paired. If A and B were sent and only B is reported, missing A costs 23 and pairing B adds 0.
  std::vector<std::vector<long>> cost(n + 1, std::vector<long>(m + 1, 0));
  std::vector<std::vector<int>> how(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = 0; i <= n; ++i)
    for (std::size_t j = 0; j <= m; ++j) {
      if (i == 0 && j == 0) continue;
      long best = std::numeric_limits<long>::max();
      long c = 0;
      if (i > 0 && cost[i - 1][j] + kG < best) best = cost[i - 1][j] + kG, how[i][j] = 1;
      if (j > 0 && cost[i][j - 1] + kG < best) best = cost[i][j - 1] + kG, how[i][j] = 2;
      // The strict comparison lets an earlier move win a tie. For one sent frame reported twice,
      // calling the second copy invented and pairing the second both cost 23, so the first copy
      // stays paired.
      if (i > 0 && j > 0 && cost[i - 1][j - 1] + pair(i - 1, j - 1, c) < best)
        best = cost[i - 1][j - 1] + pair(i - 1, j - 1, c), how[i][j] = 3;
      cost[i][j] = best;
    }
  long confident = 0;
  // Walks the chosen moves back from the end, since confident groups may be counted only for pairs
  // that were really taken. The first row holds only move 2 and the first column only move 1, so
  // neither index drops below zero.
  for (std::size_t i = n, j = m; i > 0 || j > 0;) {
    long c = 0;
    if (how[i][j] == 3) {
      pair(i - 1, j - 1, c);
      confident += c;
      --i, --j;
    } else if (how[i][j] == 1) {
      --i;
    } else {
      confident += kG;  // a frame that was never sent: every group of it is invented
      --j;
    }
  }
  t.sent += static_cast<long>(n);
  t.found += static_cast<long>(m);
  t.groups += static_cast<long>(n) * kG;
  t.wrong += cost[n][m];
  t.confident += confident;
  t.recordings += 1;
  // Exact also requires that nothing was invented; for a "none-" family it means that no frame was
  // reported.
  t.exact += cost[n][m] == 0 ? 1 : 0;
}

// Workers take seeds from a shared counter, so the set of recordings does not depend on the number
// of threads. The totals are plain sums, so the order of finishing does not matter either.
Tally RunFamily(const std::string& family, double snr, uint64_t first, int count, int threads) {
  Tally total;
  std::mutex lock;
  std::atomic<int> next{0};
  // The process id keeps runs side by side out of each other's files; within a run each worker
  // overwrites a file of its own.
  const std::string dir = std::filesystem::temp_directory_path() / ("mrv-tune-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::thread> pool;
  for (int w = 0; w < threads; ++w)
    pool.emplace_back([&, w] {
      for (int k; (k = next++) < count;) {
        const uint64_t seed = first + static_cast<uint64_t>(k);
        const Rendered r = Render(family, snr, seed);
        const std::string path = dir + "/" + std::to_string(w) + ".wav";
        mrv::synth::WriteAudioFile(path, r.audio, kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const mrv::audio::ListenResult heard = mrv::audio::ListenFile(path);
        Tally one;
        Score(r.lines, mrv::bench::ParseFrames(heard.text), one);
        if (std::getenv("MRV_TUNE_SHOW") && one.wrong > 0)
          std::fprintf(stderr, "%s %g seed %llu: %ld/%ld frames, %ld wrong, %ld confident\n", family.c_str(), snr,
                       static_cast<unsigned long long>(seed), one.found, one.sent, one.wrong, one.confident);
        // Held only while adding up, so rendering and listening run in parallel.
        std::lock_guard<std::mutex> g(lock);
        total.sent += one.sent, total.found += one.found, total.groups += one.groups, total.wrong += one.wrong;
        total.confident += one.confident, total.recordings += 1, total.exact += one.exact;
      }
    });
  // All workers must be done before their directory is removed and total is read without the lock.
  for (auto& t : pool) t.join();
  std::filesystem::remove_all(dir);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  // The same family, SNR and seed give the recording that a counting run listened to, so a badly
  // read seed can be written out and examined.
  if (argc == 6 && std::string(argv[1]) == "write") {  // write FAMILY SNR SEED PATH: one recording kept, its frames shown
    const Rendered r = Render(argv[2], std::stod(argv[3]), std::stoull(argv[4]));
    mrv::synth::WriteAudioFile(argv[5], r.audio, kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const std::string& line : r.lines) std::printf("%s\n", line.c_str());
    return 0;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: tune_front FAMILY|all SNR FIRST_SEED COUNT [THREADS]\n");
    return 2;
  }
  const std::string which = argv[1];
  const double snr = std::stod(argv[2]);
  const uint64_t first = std::stoull(argv[3]);
  const int count = std::stoi(argv[4]);
  const int threads = argc > 5 ? std::stoi(argv[5]) : 3;
  const std::vector<std::string> all = {"plain",  "carrier", "othermorse", "retune",  "doppler",      "hum",
                                        "humclip", "dropout", "twopass",    "lead",    "fast",         "none-carrier",
                                        "none-hum", "none-morse"};
  std::printf("family\tsnr\trecordings\texact\tsent\tfound\tgroups\twrong\tconfident\n");
  for (const std::string& family : which == "all" ? all : std::vector<std::string>{which}) {
    const Tally t = RunFamily(family, snr, first, count, threads);
    std::printf("%s\t%g\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\n", family.c_str(), snr, t.recordings, t.exact, t.sent,
                t.found, t.groups, t.wrong, t.confident);
    // Shows each row as soon as its family is done, even when the output goes to a file or pipe.
    std::fflush(stdout);
  }
  return 0;
}
