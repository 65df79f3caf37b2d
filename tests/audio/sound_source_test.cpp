// Reading recordings: channels that differ are weighed by their quality, a
// file damaged midway is refused with the reason, one that ends early or is
// still being written is read as far as it goes and said to be so, and every
// stream of a chained Ogg file is read.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio/channel_mix.h"
#include "audio/listen.h"
#include "audio/sound_source.h"
#include "audio/synth/beacon_synth.h"
#include "audio/synth/channels.h"
#include "tests/support/recordings.h"
#include "tests/support/temp_dir.h"

namespace mrv::audio {
namespace {

using Channels = synth::ChannelSamples;

using test::TelemetryLines;

// Groups of the sent frames not read back exactly (a frame not heard counts
// all its 23), with the frames taken in order.
int WrongGroups(const std::vector<std::string>& sent, const std::string& text) {
  const std::vector<std::string> heard = TelemetryLines(text);
  int wrong = 0;
  for (std::size_t f = 0; f < sent.size(); ++f) {
    for (std::size_t g = 0; g < 23; ++g) {
      const std::size_t at = 6 + 3 * g;
      if (f >= heard.size() || heard[f].size() < at + 2 || heard[f].compare(at, 2, sent[f], at, 2) != 0) ++wrong;
    }
  }
  return wrong + 23 * static_cast<int>(std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(heard.size()) -
                                                                        static_cast<std::ptrdiff_t>(sent.size())));
}

// ---- the weights themselves ----

// A keyed tone as Morse keys it (elements and gaps of 1 and 3 units of
// 60 ms), amplitude 1; no harmonic of the hum.
std::vector<float> KeyedTone(std::size_t n, int rate, double hz) {
  std::vector<float> x(n);
  const std::size_t unit = static_cast<std::size_t>(0.06 * rate);
  const int pattern[] = {1, 1, 3, 1, 1, 3, 3, 1, 1, 3};  // on, off, on, off, ...
  std::size_t at = 0;
  for (int k = 0; at < n; k = (k + 1) % 10) {
    const std::size_t len = static_cast<std::size_t>(pattern[k]) * unit;
    for (std::size_t i = at; i < std::min(n, at + len); ++i) {
      x[i] = k % 2 == 0 ? static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate)) : 0.0f;
    }
    at += len;
  }
  return x;
}

struct WeightCase {
  const char* name;
  Channels (*channels)(std::size_t n, int rate);
  std::function<void(const std::vector<double>& w)> check;
};

const WeightCase kWeightCases[] = {
    {"SameInBoth",
     [](std::size_t n, int rate) {
       const auto x = synth::Added(KeyedTone(n, rate, 1230), synth::WhiteNoise(n, 0.5, 1));
       return Channels{x, x};
     },
     [](const std::vector<double>& w) {
       EXPECT_NEAR(w[0], 0.5, 0.01);
       EXPECT_NEAR(w[1], 0.5, 0.01);
     }},
    {"SecondInverted",
     [](std::size_t n, int rate) {
       const auto x = synth::Added(KeyedTone(n, rate, 1230), synth::WhiteNoise(n, 0.5, 2));
       return Channels{x, synth::Added(std::vector<float>(n), x, -1)};
     },
     [](const std::vector<double>& w) {
       EXPECT_NEAR(std::abs(w[0]), 0.5, 0.01);
       EXPECT_NEAR(w[1], -w[0], 0.01);
     }},
    {"FirstSilent",
     [](std::size_t n, int rate) {
       return Channels{std::vector<float>(n), synth::Added(KeyedTone(n, rate, 1230), synth::WhiteNoise(n, 0.5, 3))};
     },
     [](const std::vector<double>& w) {
       EXPECT_NEAR(w[0], 0, 0.01);
       EXPECT_NEAR(std::abs(w[1]), 1, 0.01);
     }},
    // Maximal-ratio combining: the weight goes with amplitude over noise
    // power, so a channel 10 dB noisier gets a tenth of the other's weight.
    {"FirstTenDbNoisier",
     [](std::size_t n, int rate) {
       const auto tone = KeyedTone(n, rate, 1230);
       return Channels{synth::Added(tone, synth::WhiteNoise(n, 0.5 * std::sqrt(10.0), 4)), synth::Added(tone, synth::WhiteNoise(n, 0.5, 5))};
     },
     [](const std::vector<double>& w) {
       EXPECT_GT(w[0] / w[1], 0.06);
       EXPECT_LT(w[0] / w[1], 0.16);
     }},
    {"FirstHumOnly",
     [](std::size_t n, int rate) {
       return Channels{synth::Added(synth::MainsHum(n, rate, 2), synth::WhiteNoise(n, 0.05, 6)), synth::Added(KeyedTone(n, rate, 1230), synth::WhiteNoise(n, 0.5, 7))};
     },
     [](const std::vector<double>& w) { EXPECT_LT(std::abs(w[0]), 0.1 * std::abs(w[1])); }},
    {"ThreeChannelsOneInvertedOneNoise",
     [](std::size_t n, int rate) {
       const auto tone = KeyedTone(n, rate, 1230);
       return Channels{synth::WhiteNoise(n, 0.5, 8), synth::Added(tone, synth::WhiteNoise(n, 0.5, 9)), synth::Added(synth::WhiteNoise(n, 0.5, 10), tone, -1)};
     },
     [](const std::vector<double>& w) {
       // Opposite signs, and about equal: a ratio within 0.7 to 1.4 costs
       // less than 0.15 dB against equal weights.
       EXPECT_LT(std::abs(w[0]), 0.1);
       EXPECT_GT(-w[1] / w[2], 0.7);
       EXPECT_LT(-w[1] / w[2], 1.4);
     }},
};

void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

class Weights : public testing::TestWithParam<WeightCase> {};

// The weights after a few blocks, and their sign from block to block: it
// never turns, or the mix would click. At 8 kHz, and at 48 kHz, where the
// spectra are taken after a decimation.
TEST_P(Weights, FollowEachChannelsQuality) {
  for (const int rate : {8000, 48000}) {
    SCOPED_TRACE(rate);
    ChannelMix mix(static_cast<int>(GetParam().channels(1, rate).size()), rate);
    const std::size_t n = 8 * mix.BlockFrames();
    const Channels channels = GetParam().channels(n, rate);
    const std::size_t c = channels.size();
    std::vector<float> interleaved(n * c), mono(mix.BlockFrames());
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t k = 0; k < c; ++k) interleaved[i * c + k] = channels[k][i];
    std::vector<double> first;
    for (std::size_t block = 0; block < 8; ++block) {
      mix.Mix(interleaved.data() + block * mix.BlockFrames() * c, mix.BlockFrames(), mono.data());
      double along = 0;
      if (first.empty()) first = mix.Weights();
      for (std::size_t k = 0; k < c; ++k) along += first[k] * mix.Weights()[k];
      EXPECT_GT(along, 0) << "block " << block;
    }
    GetParam().check(mix.Weights());
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, Weights, testing::ValuesIn(kWeightCases),
                         [](const testing::TestParamInfo<WeightCase>& info) { return std::string(info.param.name); });

// ---- the frames heard from channels that differ ----

// A beacon at 8 kHz, clean, and the noise power that gives `snrDb` in 3 kHz.
struct Beacon {
  std::vector<std::string> lines;
  std::vector<float> tone;
  double sigma = 0;
  int rate = 8000;
};

Beacon MakeBeacon(double snrDb, uint64_t seed) {
  Beacon b;
  synth::BeaconParams p;
  p.sampleRate = b.rate;
  p.wpm = 25;
  p.toneHz = 930;  // between two harmonics of the hum
  p.seed = seed;
  p.gapSec = 1;
  b.lines = synth::RandomFrames(3, seed);
  synth::Truth truth;
  b.tone = synth::RenderBeacon(b.lines, p, &truth);
  const double tonePower = truth.amplitude * truth.amplitude / 2;
  b.sigma = std::sqrt(tonePower / std::pow(10, snrDb / 10) * (b.rate / 2.0) / 3000);
  return b;
}

struct MixCase {
  const char* name;
  std::size_t best;  // the channel heard best alone
  Channels (*channels)(const Beacon& b);
};

const MixCase kMixCases[] = {
    {"SecondInverted", 0,
     [](const Beacon& b) {
       const auto x = synth::Added(b.tone, synth::WhiteNoise(b.tone.size(), b.sigma, 21));
       return Channels{x, synth::Added(std::vector<float>(x.size()), x, -1)};
     }},
    {"FirstSilent", 1,
     [](const Beacon& b) {
       return Channels{std::vector<float>(b.tone.size()), synth::Added(b.tone, synth::WhiteNoise(b.tone.size(), b.sigma, 22))};
     }},
    {"FirstTenDbNoisier", 1,
     [](const Beacon& b) {
       return Channels{synth::Added(b.tone, synth::WhiteNoise(b.tone.size(), b.sigma * std::sqrt(10.0), 23)),
                       synth::Added(b.tone, synth::WhiteNoise(b.tone.size(), b.sigma, 24))};
     }},
    {"FirstHumOnly", 1,
     [](const Beacon& b) {
       return Channels{synth::Added(synth::MainsHum(b.tone.size(), b.rate, 4 * b.sigma), synth::WhiteNoise(b.tone.size(), b.sigma / 10, 25)),
                       synth::Added(b.tone, synth::WhiteNoise(b.tone.size(), b.sigma, 26))};
     }},
};

void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

class ChannelsThatDiffer : public testing::TestWithParam<MixCase> {};

// Heard at least as well as from the best channel alone, at an SNR where
// the best channel alone misses a little: a plain sum hears nothing of L and
// -L, a mix of channel 0 alone nothing where it is silent or hum, and a plain
// average loses 4 dB to a channel 10 dB noisier.
TEST_P(ChannelsThatDiffer, AreHeardAtLeastAsWellAsTheBestChannelAlone) {
  test::TempDir dir;
  const Beacon b = MakeBeacon(-9, 31);
  const Channels channels = GetParam().channels(b);
  ASSERT_TRUE(synth::WriteChannelsFile(dir.File("mix.wav"), channels, b.rate));
  ASSERT_TRUE(synth::WriteChannelsFile(dir.File("best.wav"), {channels[GetParam().best]}, b.rate));
  const ListenResult mixed = ListenFile(dir.File("mix.wav"));
  const ListenResult best = ListenFile(dir.File("best.wav"));
  ASSERT_TRUE(mixed.readable) << mixed.error;
  const int bestWrong = WrongGroups(b.lines, best.text);
  ASSERT_LT(bestWrong, 23) << "the best channel alone must hear the frames for the test to mean anything";
  EXPECT_LE(WrongGroups(b.lines, mixed.text), bestWrong) << mixed.text;
}

INSTANTIATE_TEST_SUITE_P(Recordings, ChannelsThatDiffer, testing::ValuesIn(kMixCases),
                         [](const testing::TestParamInfo<MixCase>& info) { return std::string(info.param.name); });

// ---- files that end early, are still being written, are damaged or chained ----

// Two frames at 8 kHz, 30 WPM, in each container; and the bytes of any.
class Files : public testing::Test {
 public:
  static std::string Get(const char* name) { return test::ReadAll(dir_->File(name)); }

 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    lines_ = synth::RandomFrames(2, 53);
    for (const auto& [name, format] : {std::pair<const char*, int>{"pass.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                       {"pass.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                       {"pass.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}}) {
      ASSERT_TRUE(synth::WriteAudioFile(dir_->File(name), synth::RenderBeacon(lines_, Params(8000)), 8000, format));
    }
    // The same frames one a stream, and the second at another rate.
    for (const auto& [name, line, rate] : {std::tuple<const char*, int, int>{"first.ogg", 0, 8000},
                                          {"second.ogg", 1, 8000},
                                          {"second-11k.ogg", 1, 11025}}) {
      ASSERT_TRUE(synth::WriteAudioFile(dir_->File(name), synth::RenderBeacon({lines_[line]}, Params(rate)), rate,
                                        SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    }
  }
  static void TearDownTestSuite() { delete dir_; }
  static synth::BeaconParams Params(int rate) {
    synth::BeaconParams p;
    p.sampleRate = rate;
    p.wpm = 30;
    p.seed = 5;
    return p;
  }
  static test::TempDir* dir_;
  static std::vector<std::string> lines_;
};
test::TempDir* Files::dir_ = nullptr;
std::vector<std::string> Files::lines_;

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
  return s;
}

// The WAV with both its lengths as a recorder leaves them while writing.
std::string Unfinished(std::string wav, uint32_t length) {
  wav.replace(4, 4, Le32(length));
  wav.replace(wav.find("data") + 4, 4, Le32(length));
  return wav;
}

std::string Damaged(std::string bytes, double at) {
  for (std::size_t i = static_cast<std::size_t>(at * static_cast<double>(bytes.size())), k = 0; k < 200; ++i, ++k) {
    bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  }
  return bytes;
}

struct FileCase {
  const char* name;
  std::string (*bytes)();
  const char* error;    // a part of the error; empty when the file is read
  const char* warning;  // a part of the one warning; empty for none
  int wholeFrames;      // of the two sent, heard exactly from the first on
};

const FileCase kFileCases[] = {
    {"WholeWav", [] { return Files::Get("pass.wav"); }, "", "", 2},
    {"WavCutMidway", [] { return Files::Get("pass.wav").substr(0, Files::Get("pass.wav").size() * 3 / 5); }, "",
     "the recording ends early: its header promises 71.1 s, the file holds 42.7 s", 1},
    {"WavStillBeingWritten", [] { return Unfinished(Files::Get("pass.wav"), 0); }, "", "its header gives no length", 2},
    {"WavOfUnknownLength", [] { return Unfinished(Files::Get("pass.wav"), 0xFFFFFFFF); }, "",
     "its header gives no length", 2},
    {"FlacCutMidway", [] { return Files::Get("pass.flac").substr(0, Files::Get("pass.flac").size() * 3 / 5); }, "",
     "the recording ends early", 1},
    {"FlacDamagedMidway", [] { return Damaged(Files::Get("pass.flac"), 0.4); }, "damaged data after ", "", 0},
    {"OggDamagedMidway", [] { return Damaged(Files::Get("pass.ogg"), 0.4); }, "a damaged Ogg page at byte ", "", 0},
    {"OggCutMidway", [] { return Files::Get("pass.ogg").substr(0, Files::Get("pass.ogg").size() * 3 / 5 + 7); }, "",
     "its last Ogg page is cut off", 1},
    {"ChainedOgg", [] { return Files::Get("first.ogg") + Files::Get("second.ogg"); }, "", "", 2},
    {"ChainedOggOfTwoRates", [] { return Files::Get("first.ogg") + Files::Get("second-11k.ogg"); },
     "its Ogg streams have different sample rates (8000 Hz, then 11025 Hz in stream 2)", "", 0},
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class FileShapes : public Files, public testing::WithParamInterface<FileCase> {};

TEST_P(FileShapes, AreReadAsFarAsTheyGoOrRefusedWithTheReason) {
  const FileCase& c = GetParam();
  const std::string path = dir_->Write(std::string(c.name) + ".rec", c.bytes());
  const ListenResult result = ListenFile(path);
  if (*c.error != '\0') {
    EXPECT_FALSE(result.readable);
    EXPECT_EQ(result.error.rfind(path + ": ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_EQ(result.text, "");
    return;
  }
  ASSERT_TRUE(result.readable) << result.error;
  if (*c.warning == '\0') {
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
  } else {
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find(c.warning), std::string::npos) << result.warnings[0];
  }
  const std::vector<std::string> heard = TelemetryLines(result.text);
  ASSERT_GE(heard.size(), static_cast<std::size_t>(c.wholeFrames)) << result.text;
  for (int f = 0; f < c.wholeFrames; ++f) EXPECT_EQ(heard[static_cast<std::size_t>(f)], lines_[static_cast<std::size_t>(f)]);
}

INSTANTIATE_TEST_SUITE_P(Recordings, FileShapes, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// ---- reads of any length ----

// A one-channel recording read in pieces of any length, shorter and longer
// than the blocks it is decoded in, gives every sample once and in order,
// and again the same after Rewind.
TEST(MonoReads, GiveEverySampleOnceWhateverTheirLength) {
  test::TempDir dir;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> uniform(-1, 1);
  std::vector<float> samples(70001);
  for (float& v : samples) v = uniform(rng);
  ASSERT_TRUE(synth::WriteChannelsFile(dir.File("mono.wav"), {samples}, 8000));
  std::string error;
  const auto source = SoundSource::OpenPath(dir.File("mono.wav"), error);
  ASSERT_NE(source, nullptr) << error;
  for (const std::vector<std::size_t>& lengths :
       {std::vector<std::size_t>{1, 3, 16383, 16384, 40000, 5, 20000}, std::vector<std::size_t>{100000}}) {
    std::vector<float> back;
    for (std::size_t i = 0;; ++i) {
      std::vector<float> part(lengths[i % lengths.size()]);
      const std::size_t got = source->Read(part.data(), part.size());
      if (got == 0) break;
      back.insert(back.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(got));
    }
    EXPECT_TRUE(source->Error().empty()) << source->Error();
    EXPECT_EQ(back, samples) << "pieces of " << lengths.size() << " lengths";
    ASSERT_TRUE(source->Rewind());
  }
}

}  // namespace
}  // namespace mrv::audio
