// The listening benchmark over families of recordings made by the independent
// generator (passgen): moruvex2-cli listen, multimon-ng's MORSE_CW decoder and
// the ideal decoder on each recording, scored against its truth file.
// bench/listen/families.sh drives it.
//
//   bench_families point FAMILY SNR SEED DIR [ideal]
//       renders one recording into DIR, runs the decoders on it and prints one
//       TSV row a decoder (the columns of kColumns); with "ideal" the ideal
//       decoder is run too. PASSGEN and CLI name the two programs.
//   bench_families long KIND SECONDS OUT [SOURCE]
//       writes SECONDS of 48 kHz 16-bit mono WAV, block by block: KIND silence,
//       noise, or beacon (SOURCE, any recording, resampled and repeated)
#include <liquid/liquid.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/listen/frame_match.h"
#include "bench/listen/ideal_decoder.h"
#include "bench/listen/pass_truth.h"
#include "bench/listen/peer_multimon.h"
#include "bench/listen/scoring.h"

namespace {

using mrv::bench::FrameCounts;
using mrv::bench::PassTruth;

constexpr const char* kColumns =
    "family\tsnr\tseed\tdecoder\tsent\tsent_complete\theard\tfound\tfalse\tgroups\thidden\twrong\tconfident\t"
    "undecided\tseconds\taudio_seconds";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Program(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !*value) {
    std::fprintf(stderr, "bench_families: %s must name the program\n", variable);
    std::exit(2);
  }
  return value;
}

// Standard output of a shell command, and the seconds it took.
std::string Capture(const std::string& command, double* seconds = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  if (pipe) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
  }
  if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return text;
}

// The recording mixed to one channel (the mean of its channels), as a user
// would hand it to a decoder that takes mono; or only channel `only`.
bool ReadMono(const std::string& path, std::vector<float>& mono, int& rate, int only = -1) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  rate = info.samplerate;
  mono.clear();
  std::vector<float> block(static_cast<size_t>(8192 * info.channels));
  sf_count_t got;
  while ((got = sf_readf_float(file, block.data(), 8192)) > 0)
    for (sf_count_t i = 0; i < got; ++i) {
      if (only >= 0 && only < info.channels) {
        mono.push_back(block[static_cast<size_t>(i * info.channels + only)]);
        continue;
      }
      float sum = 0;
      for (int c = 0; c < info.channels; ++c) sum += block[static_cast<size_t>(i * info.channels + c)];
      mono.push_back(sum / static_cast<float>(info.channels));
    }
  sf_close(file);
  return true;
}

std::vector<std::string> Groups(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  std::string token;
  while (in >> token) tokens.push_back(token);
  tokens.erase(tokens.begin(), tokens.begin() + std::min<size_t>(2, tokens.size()));  // "HI HI"
  tokens.resize(mrv::bench::kGroups);
  return tokens;
}

std::vector<mrv::bench::SentFrame> SentFrames(const PassTruth& truth) {
  std::vector<mrv::bench::SentFrame> sent;
  for (const mrv::bench::PassFrame& f : truth.frames)
    sent.push_back({Groups(f.text), mrv::bench::HiddenGroups(truth, f), f.complete});
  return sent;
}

// The ideal decoder's text: told the tone track, amplitude, noise, dit and
// data span of every frame; groups the recording does not hold written "??".
std::string Ideal(const std::vector<float>& mono, const PassTruth& truth,
                  const std::vector<mrv::bench::SentFrame>& sent) {
  mrv::bench::KnownSignal known;
  known.sampleRate = truth.rate;
  known.samples = static_cast<int64_t>(mono.size());
  known.noiseSigma = truth.noiseSigma;
  known.toneHz = [&truth](int64_t n) { return truth.ToneHz(n); };
  known.amplitude = [&truth](int64_t n) { return truth.Amplitude(n); };
  known.hidden = [&truth](int64_t b, int64_t e) { return truth.Hidden(b, e); };
  for (const mrv::bench::PassFrame& f : truth.frames) {
    const int64_t slots = std::llround(static_cast<double>(f.dataEnd - f.dataBegin) / f.ditSamples);
    std::vector<int64_t> edges;
    for (int64_t k = 0; k <= slots; ++k) edges.push_back(f.dataBegin + std::llround(k * f.ditSamples));
    known.frameSlotEdges.push_back(std::move(edges));
  }
  const std::string text = mrv::bench::IdealDecode(mono, known, {mrv::bench::IdealMode::kPerElement})[0];
  std::string masked;
  const std::vector<mrv::bench::ReportedFrame> frames = mrv::bench::ParseFrames(text);
  for (size_t i = 0; i < frames.size(); ++i) {
    masked += "HI HI";
    for (int g = 0; g < mrv::bench::kGroups; ++g) masked += " " + (sent[i].hidden[g] ? std::string("??") : frames[i][g]);
    masked += "\r\n";
  }
  return masked;
}

void PrintRow(const PassTruth& t, const char* decoder, const FrameCounts& c, double seconds) {
  std::printf("%s\t%g\t%llu\t%s\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%.3f\t%.1f\n", t.family.c_str(),
              t.snrDb, static_cast<unsigned long long>(t.seed), decoder, c.sent, c.sentComplete, c.heard, c.found,
              c.falseFrames, c.groups, c.hidden, c.wrong, c.confident, c.undecided, seconds,
              static_cast<double>(t.samples) / t.rate);
}

int Point(const std::string& family, const std::string& snr, const std::string& seed, const std::string& dir,
          bool ideal) {
  std::filesystem::create_directories(dir);
  const std::string rec = dir + "/rec", truthPath = dir + "/truth.tsv", raw = dir + "/rec.raw";
  const std::string gen = Quote(Program("PASSGEN")) + " --family " + Quote(family) + " --snr " + Quote(snr) +
                          " --seed " + Quote(seed) + " -o " + Quote(rec) + " --truth " + Quote(truthPath);
  if (std::system((gen + " >/dev/null").c_str()) != 0) {
    std::fprintf(stderr, "bench_families: %s failed\n", gen.c_str());
    return 1;
  }
  PassTruth truth;
  std::string error;
  if (!mrv::bench::ReadPassTruth(truthPath, truth, error)) {
    std::fprintf(stderr, "bench_families: %s\n", error.c_str());
    return 1;
  }
  const std::vector<mrv::bench::SentFrame> sent = SentFrames(truth);
  const auto score = [&](const std::string& text) { return mrv::bench::MatchFrames(sent, mrv::bench::ParseFrames(text)); };

  double seconds = 0;
  const std::string heard = Capture(Quote(Program("CLI")) + " listen " + Quote(rec) + " 2>/dev/null", &seconds);
  PrintRow(truth, "moruvex2", score(heard), seconds);

  std::vector<float> mono;
  int rate = 0;
  if (!ReadMono(rec, mono, rate) || !mrv::bench::WriteMultimonRaw(mono, rate, raw)) {
    std::fprintf(stderr, "bench_families: cannot read %s for multimon-ng\n", rec.c_str());
    return 1;
  }
  const std::string peer = Capture("multimon-ng -q -t raw -a MORSE_CW " + Quote(raw) + " 2>/dev/null", &seconds);
  PrintRow(truth, "multimon-ng", score(peer), seconds);
  // The truth file tells of one channel (its reference channel in stereo): the ideal decoder hears that one.
  const auto reference = truth.params.find("reference_channel");
  if (ideal && truth.channels > 1 && reference != truth.params.end())
    ideal = ReadMono(rec, mono, rate, std::stoi(reference->second));
  if (ideal && (truth.channels == 1 || reference != truth.params.end())) {
    const auto start = std::chrono::steady_clock::now();
    const std::string text = Ideal(mono, truth, sent);
    PrintRow(truth, "ideal", score(text),
             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (!std::getenv("KEEP")) {
    std::filesystem::remove(rec);
    std::filesystem::remove(raw);
    std::filesystem::remove(truthPath);
  }
  return 0;
}

// A source recording as 48 kHz mono.
std::vector<float> Resampled48k(const std::string& path) {
  std::vector<float> mono;
  int rate = 0;
  if (!ReadMono(path, mono, rate) || mono.empty()) {
    std::fprintf(stderr, "bench_families: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  if (rate == 48000) return mono;
  const float ratio = 48000.0f / static_cast<float>(rate);
  msresamp_rrrf resampler = msresamp_rrrf_create(ratio, 60.0f);
  std::vector<float> out(static_cast<size_t>(std::ceil(ratio * mono.size())) + 64);
  unsigned produced = 0;
  msresamp_rrrf_execute(resampler, mono.data(), static_cast<unsigned>(mono.size()), out.data(), &produced);
  msresamp_rrrf_destroy(resampler);
  out.resize(produced);
  return out;
}

int Long(const std::string& kind, double seconds, const std::string& out, const std::string& source) {
  constexpr int kRate = 48000;
  if (kind != "silence" && kind != "noise" && kind != "beacon") return 2;
  const std::vector<float> beacon = kind == "beacon" ? Resampled48k(source) : std::vector<float>{};
  // White Gaussian noise from a table drawn once (small enough for the cache), read at random places: fast
  // enough for half a day of samples, and without structure a decoder could use.
  std::vector<float> gauss;
  if (kind == "noise") {
    std::mt19937_64 rng(16);
    std::normal_distribution<float> normal(0.0f, 0.05f);
    gauss.resize(1 << 16);
    for (float& g : gauss) g = normal(rng);
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  const int64_t total = static_cast<int64_t>(seconds * kRate);
  // A WAV file's sizes are 32-bit: longer than that is written as RF64.
  info.format = (total * 2 < (int64_t{1} << 32) - 64 ? SF_FORMAT_WAV : SF_FORMAT_RF64) | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(out.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "bench_families: cannot write %s: %s\n", out.c_str(), sf_strerror(nullptr));
    return 1;
  }
  std::vector<float> block(1 << 16);
  uint64_t state = 0x9E3779B97F4A7C15ull;
  size_t at = 0;
  for (int64_t written = 0; written < total;) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), total - written));
    for (size_t i = 0; i < count; ++i) {
      if (kind == "silence") {
        block[i] = 0;
      } else if (kind == "noise") {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        block[i] = gauss[state >> 48];
      } else {
        block[i] = beacon[at];
        at = (at + 1) % beacon.size();
      }
    }
    if (sf_writef_float(file, block.data(), static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count)) {
      std::fprintf(stderr, "bench_families: cannot write %s: %s\n", out.c_str(), sf_strerror(file));
      sf_close(file);
      return 1;
    }
    written += static_cast<int64_t>(count);
  }
  return sf_close(file) == 0 ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_families point FAMILY SNR SEED DIR [ideal]\n"
               "       bench_families long silence|noise|beacon SECONDS OUT.wav [SOURCE]\n"
               "       bench_families columns\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 1 && a[0] == "columns") return std::puts(kColumns) < 0;
  if ((a.size() == 5 || a.size() == 6) && a[0] == "point" && (a.size() == 5 || a[5] == "ideal"))
    return Point(a[1], a[2], a[3], a[4], a.size() == 6);
  if ((a.size() == 4 || a.size() == 5) && a[0] == "long")
    return Long(a[1], std::stod(a[2]), a[3], a.size() == 5 ? a[4] : "");
  return Usage();
}
