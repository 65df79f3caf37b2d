// Channels that differ, measured: for each kind of difference and SNR, the
// groups read wrong from the best channel alone, from channel 0 alone, from
// a plain average and from the weighted mix, over seeds from FIRST_SEED on.
// The tests use seed 31 and seeds 100-107 were looked at while the weighting
// was made; seeds from 300 on are held out, run only to report.
//   bench_channels [SEEDS [FIRST_SEED [SNR_DB...]]]
// MRV_BENCH_KIND=hum runs the kinds whose name holds "hum" alone;
// MRV_BENCH_PER_SEED=1 prints the weighted mix's count of every seed.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/listen.h"
#include "audio/synth/beacon_synth.h"
#include "audio/synth/channels.h"

namespace {

using Channels = mrv::synth::ChannelSamples;

// Measures how well the listener copes with two channels of unequal quality. For each kind, SNR
// and seed, main renders a clean beacon, lets the kind turn it into two channels, and passes four
// versions of them through Listen, which writes a file, reads it back and has the groups counted
// here against the lines sent. The errors add up over the seeds into one table row. The four
// versions share one path, so they must run one after another.
int WrongGroups(const std::vector<std::string>& sent, const std::string& text) {
  std::vector<std::string> heard;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) heard.push_back(line);
  int wrong = 0;
  for (std::size_t f = 0; f < sent.size(); ++f) {
    for (std::size_t g = 0; g < 23; ++g) {
      // Six characters, "HI HI ", come before the groups, and each group takes two digits and a
      // space: group 0 is at 6, group 22 at 72.
      const std::size_t at = 6 + 3 * g;
      if (f >= heard.size() || heard[f].size() < at + 2 || heard[f].compare(at, 2, sent[f], at, 2) != 0) ++wrong;
    }
  }
  // Lines are compared by position, and each extra line costs a whole frame: four heard for three
  // sent adds 23, so the count can exceed the groups sent.
  if (heard.size() > sent.size()) wrong += 23 * static_cast<int>(heard.size() - sent.size());
  return wrong;
}

int Listen(const std::string& path, const Channels& channels, int rate, const std::vector<std::string>& lines) {
  mrv::synth::WriteChannelsFile(path, channels, rate);
  return WrongGroups(lines, mrv::audio::ListenFile(path).text);
}

}  // namespace

int main(int argc, char** argv) {
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 5;
  const uint64_t firstSeed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 300;
  std::vector<double> snrs;
  for (int i = 3; i < argc; ++i) snrs.push_back(std::atof(argv[i]));
  if (snrs.empty()) snrs = {-6, -9, -12};
  // The hum kind below has this rate written out as 8000; the two must change together.
  const int rate = 8000;
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench-channels.wav";
  struct Kind {
    const char* name;
    std::size_t best;
    // A plain function pointer takes only lambdas without captures, so whatever a kind needs must
    // come in as a parameter.
    Channels (*make)(const std::vector<float>& tone, double sigma, uint64_t seed);
  };
  const Kind kinds[] = {
      {"inverted", 0,
       [](const std::vector<float>& s, double sigma, uint64_t seed) {
         const auto x = mrv::synth::Added(s, mrv::synth::WhiteNoise(s.size(), sigma, seed));
         // The second channel is the first negated, noise included, so the plain average cancels
         // to silence.
         return Channels{x, mrv::synth::Added(std::vector<float>(x.size()), x, -1)};
       }},
      {"first silent", 1,
       [](const std::vector<float>& s, double sigma, uint64_t seed) {
         return Channels{std::vector<float>(s.size()), mrv::synth::Added(s, mrv::synth::WhiteNoise(s.size(), sigma, seed))};
       }},
      {"first 10 dB noisier", 1,
       [](const std::vector<float>& s, double sigma, uint64_t seed) {
         // Noise sqrt(10) times larger in amplitude is 10 dB more in power. The average then has
         // noise power (10 + 1) / 4 = 2.75 times that of the better channel, about 4.4 dB worse
         // than using it alone.
         return Channels{mrv::synth::Added(s, mrv::synth::WhiteNoise(s.size(), sigma * std::sqrt(10.0), seed)),
                         mrv::synth::Added(s, mrv::synth::WhiteNoise(s.size(), sigma, seed + 1))};
       }},
      {"first hum only", 1,
       [](const std::vector<float>& s, double sigma, uint64_t seed) {
         // The first channel carries no beacon, yet its noise under the hum is a tenth of the
         // second's, so a quiet background does not mark the useful channel.
         return Channels{mrv::synth::Added(mrv::synth::MainsHum(s.size(), 8000, 4 * sigma), mrv::synth::WhiteNoise(s.size(), sigma / 10, seed)),
                         mrv::synth::Added(s, mrv::synth::WhiteNoise(s.size(), sigma, seed + 1))};
       }},
      {"equal noise, independent", 0,
       [](const std::vector<float>& s, double sigma, uint64_t seed) {
         // With independent noise of equal strength, averaging keeps the tone and halves the noise
         // power, a gain of about 3 dB over either channel.
         return Channels{mrv::synth::Added(s, mrv::synth::WhiteNoise(s.size(), sigma, seed)), mrv::synth::Added(s, mrv::synth::WhiteNoise(s.size(), sigma, seed + 1))};
       }},
  };
  std::printf("| channels | SNR dB | groups | best alone | channel 0 | plain average | weighted mix |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  const char* only = std::getenv("MRV_BENCH_KIND");  // a part of one kind's name: that kind alone
  for (const Kind& kind : kinds) {
    if (only != nullptr && std::string(kind.name).find(only) == std::string::npos) continue;
    for (const double snr : snrs) {
      int groups = 0, best = 0, first = 0, average = 0, mixed = 0;
      for (int k = 0; k < seeds; ++k) {
        const uint64_t seed = firstSeed + static_cast<uint64_t>(k);
        mrv::synth::BeaconParams p;
        p.sampleRate = rate;
        p.wpm = 25;
        p.toneHz = 700 + 37 * static_cast<double>(seed % 16);
        p.driftHzTotal = 60;
        p.seed = seed;
        p.gapSec = 1;
        const std::vector<std::string> lines = mrv::synth::RandomFrames(3, seed);
        mrv::synth::Truth truth;
        const std::vector<float> tone = mrv::synth::RenderBeacon(lines, p, &truth);
        // The SNR is meant in a 3000 Hz band, while the white noise spreads over rate / 2 = 4000
        // Hz, hence the factor 4/3. For amplitude 1 at -6 dB: 0.5 / 0.251 * 4/3 = 2.65, so sigma
        // is about 1.63. The amplitude comes from truth, which RenderBeacon fills in first.
        const double sigma = std::sqrt(truth.amplitude * truth.amplitude / 2 / std::pow(10, snr / 10) * (rate / 2.0) / 3000);
        // Kinds also use seed + 1; the factor 7 keeps that clear of the next seed's noise: 2100
        // and 2101 for seed 300, 2107 for 301.
        const Channels c = kind.make(tone, sigma, seed * 7);
        std::vector<float> mean(tone.size());
        for (std::size_t i = 0; i < mean.size(); ++i) mean[i] = 0.5f * (c[0][i] + c[1][i]);
        groups += 23 * static_cast<int>(lines.size());
        best += Listen(path, {c[kind.best]}, rate, lines);
        first += Listen(path, {c[0]}, rate, lines);
        average += Listen(path, {mean}, rate, lines);
        // Only this call passes both channels, leaving it to the listener to combine them.
        const int mixWrong = Listen(path, c, rate, lines);
        mixed += mixWrong;
        if (std::getenv("MRV_BENCH_PER_SEED") != nullptr) {
          std::printf("  seed %llu, tone %.0f Hz: mix %d\n", static_cast<unsigned long long>(seed), p.toneHz, mixWrong);
        }
      }
      std::printf("| %s | %.0f | %d | %d | %d | %d | %d |\n", kind.name, snr, groups, best, first, average, mixed);
      // Each row takes many decodes, so it is pushed out at once even when the output goes to a
      // file or pipe.
      std::fflush(stdout);
    }
  }
  std::remove(path.c_str());
  return 0;
}
