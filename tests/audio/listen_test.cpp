// Listening to synthesised recordings of the beacon: the frames come back
// exactly, whatever the file and the keying; nothing comes back from what is
// not a beacon; bad files give a reason.
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/listen.h"
#include "audio/synth/beacon_synth.h"
#include "tests/support/recordings.h"
#include "tests/support/temp_dir.h"

namespace mrv::audio {
namespace {

using synth::BeaconParams;

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

using test::TelemetryLines;

struct Recording {
  std::vector<std::string> lines;
  std::string path;
};

Recording Render(const test::TempDir& dir, int frames, BeaconParams p, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                 int channels = 1, const std::string& name = "pass.wav") {
  Recording r;
  r.lines = synth::RandomFrames(frames, p.seed);
  r.path = dir.File(name);
  const std::vector<float> audio = synth::RenderBeacon(r.lines, p);
  EXPECT_TRUE(synth::WriteAudioFile(r.path, audio, p.sampleRate, format, channels));
  return r;
}

struct CleanCase {
  const char* name;
  double wpm, toneHz;
  int rate, format, channels;
  double driftHz;
};
// How the test lists name a case: its name and what it is made of.
void PrintTo(const CleanCase& c, std::ostream* os) {
  *os << c.name << " (" << c.wpm << " WPM, " << c.toneHz << " Hz, " << c.rate << " Hz sampling, " << c.channels
      << " channel(s), drift " << c.driftHz << " Hz)";
}

class CleanRecording : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanRecording, GivesExactlyItsFrames) {
  const CleanCase& c = GetParam();
  test::TempDir dir;
  BeaconParams p;
  p.wpm = c.wpm;
  p.toneHz = c.toneHz;
  p.sampleRate = c.rate;
  p.driftHzTotal = c.driftHz;
  p.seed = 7;
  const Recording r = Render(dir, 2, p, c.format, c.channels, "pass.any");
  const ListenResult result = ListenFile(r.path);
  ASSERT_TRUE(result.readable) << result.error;
  EXPECT_EQ(result.text, Text(r.lines));
  EXPECT_EQ(result.summary.frames, 2);
  EXPECT_EQ(result.summary.undecided, 0);
  EXPECT_NEAR(result.summary.wpm, c.wpm, 0.02 * c.wpm);
  EXPECT_NEAR(result.summary.toneEndHz - result.summary.toneStartHz, c.driftHz * 0.45, 25);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CleanRecording,
    testing::Values(CleanCase{"wav16_20wpm", 20, 800, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0},
                    CleanCase{"slow_8wpm", 8, 600, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0},
                    CleanCase{"fast_40wpm_float", 40, 2500, 11025, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 0},
                    CleanCase{"stereo_flac", 25, 1200, 16000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 0},
                    CleanCase{"drift_500hz", 20, 700, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 500}),
    [](const testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.name); });

// A clean recording gives every frame, the first one too (its grid is found
// from a speed not yet refined by any frame), and its SNR reads as high as the
// estimate goes, not as what the keying's edges leave in the silent slots.
TEST(CleanRecording, At48kHzGivesEveryFrameAndAHighSnr) {
  test::TempDir dir;
  BeaconParams p;
  p.sampleRate = 48000;
  p.wpm = 30;
  p.snrDb = 100;
  p.seed = 1;
  const Recording r = Render(dir, 3, p);
  const ListenResult result = ListenFile(r.path);
  ASSERT_TRUE(result.readable) << result.error;
  EXPECT_EQ(result.text, Text(r.lines));
  EXPECT_GE(result.summary.snrDb, 35);
}

// A recording whose noise lies under the quantisation step holds exact zeros
// in every key-up of a dit or more: that is key-up heard, not a dropout. Taken
// for a dropout, an element gap between two dits tells nothing and "6"
// (-....) reads as well as "C" (-.-.). Without any noise, the survey's
// spectra have no noise floor either: the tone's keying sidebands must not
// stand as high as the tone itself.
struct QuietCase {
  const char* name;
  double snrDb;  // 200: no noise at all; 100: a stray step now and then
  int format;
  double wpm;
};

class DigitallyQuietRecording : public testing::TestWithParam<QuietCase> {};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

TEST_P(DigitallyQuietRecording, HearsItsKeyUpAndGivesExactlyItsFrames) {
  const QuietCase& c = GetParam();
  test::TempDir dir;
  BeaconParams p = test::CleanBeacon();
  p.snrDb = c.snrDb;
  p.wpm = c.wpm;
  p.seed = 11;
  const Recording r = Render(dir, 2, p, c.format);
  const ListenResult result = ListenFile(r.path);
  ASSERT_TRUE(result.readable) << result.error;
  EXPECT_EQ(result.text, Text(r.lines));
  EXPECT_EQ(result.summary.undecided, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DigitallyQuietRecording,
    testing::Values(QuietCase{"StraySteps16Bit20Wpm", 104, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 20},
                    QuietCase{"StraySteps16Bit30Wpm", 100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 30},
                    QuietCase{"StraySteps16Bit12Wpm", 102, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 12},
                    QuietCase{"StraySteps8Bit25Wpm", 55, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 25},
                    QuietCase{"NoNoise16Bit20Wpm", 200, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 20},
                    QuietCase{"NoNoiseFloat30Wpm", 200, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 30},
                    QuietCase{"NoNoise8Bit25Wpm", 200, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 25}),
    [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

// At a high SNR a slot the frame's model does not fit (keying a little off
// the grid, a fade deeper than the level follows) must not cost the whole
// frame: "no frame" by a coin's toss a slot pays only log 2 for such a slot.
struct StrongCase {
  const char* name;
  double jitter, fadeDb, fadePeriodSec;
};

class StrongRecording : public testing::TestWithParam<StrongCase> {};

void PrintTo(const StrongCase& c, std::ostream* os) { *os << c.name; }

TEST_P(StrongRecording, KeepsEveryFrameItReads) {
  const StrongCase& c = GetParam();
  test::TempDir dir;
  BeaconParams p = test::CleanBeacon();
  p.snrDb = 10;
  p.wpm = 18;
  p.jitter = c.jitter;
  p.fadeDb = c.fadeDb;
  p.fadePeriodSec = c.fadePeriodSec;
  p.seed = 21;
  const Recording r = Render(dir, 3, p);
  const ListenResult result = ListenFile(r.path);
  ASSERT_TRUE(result.readable) << result.error;
  EXPECT_EQ(result.summary.frames, 3) << result.text;
}

INSTANTIATE_TEST_SUITE_P(Plus10Db, StrongRecording,
                         testing::Values(StrongCase{"Jitter5Percent", 0.05, 0, 20}, StrongCase{"Fade10DbEvery5s", 0, 10, 5},
                                         StrongCase{"JitterAndFade", 0.03, 12, 8}),
                         [](const testing::TestParamInfo<StrongCase>& info) { return std::string(info.param.name); });

TEST(NoisyRecording, FixedSeedAtMinus6DbWithDriftAndFadingGivesExactlyItsFrames) {
  test::TempDir dir;
  BeaconParams p;
  p.wpm = 20;
  p.sampleRate = 8000;
  p.snrDb = -6;
  p.driftHzTotal = 150;
  p.driftHzPerSecMax = 2;
  p.fadeDb = 6;
  p.clickLevel = 1;
  p.seed = 3;
  const Recording r = Render(dir, 3, p);
  const ListenResult result = ListenFile(r.path);
  ASSERT_TRUE(result.readable) << result.error;
  EXPECT_EQ(result.text, Text(r.lines));
  EXPECT_NEAR(result.summary.snrDb, -6, 2);
}

// Hard recordings at 8 kHz, each once misread in its own way: every one must
// give exactly its frames, whatever the seed.
struct HardCase {
  const char* name;
  int frames;
  std::vector<uint64_t> seeds;
  BeaconParams (*params)(uint64_t seed);
};
void PrintTo(const HardCase& c, std::ostream* os) {
  *os << c.name << " (" << c.frames << " frames, " << c.seeds.size() << " seeds)";
}

BeaconParams Faded(double wpm, double snrDb, double fadeDb, uint64_t seed) {
  BeaconParams p;
  p.wpm = wpm;
  p.sampleRate = 8000;
  p.snrDb = snrDb;
  p.fadeDb = fadeDb;
  p.seed = seed;
  return p;
}

const HardCase kHardCases[] = {
    // Before the first frame there is only noise, whose strongest maxima
    // wander anywhere in the band: the tone track must not follow them and
    // then miss where the tone begins.
    {"FirstFrameAfterSilenceAtMinus6Db", 2, {3, 8, 11, 12},
     [](uint64_t seed) {
       BeaconParams p = Faded(12, -6, 6, seed);
       p.toneHz = 600 + 50 * static_cast<double>(seed);
       p.driftHzTotal = seed % 2 == 1 ? 400 : -400;
       p.driftHzPerSecMax = 1;
       p.leadSec = 4;
       return p;
     }},
    // At a slow speed the tone track's short spectra often fall into a pause
    // of the first frame ("HI HI" has long gaps), so the stretches that hear
    // it are seldom next to each other; with the tone drifting fast the track
    // must still follow it from the first frame's start rather than hold
    // where it is first heard twice in a row.
    {"FirstFrameOfADriftingToneAtMinus8Db", 2, {15, 18, 28, 32, 39},
     [](uint64_t seed) {
       BeaconParams p = Faded(12, -8, 6, seed);
       p.toneHz = 900 + 40 * static_cast<double>(seed);
       p.driftHzTotal = seed % 2 == 1 ? 400 : -400;
       p.driftHzPerSecMax = 2.5;
       return p;
     }},
    // Noise in the lead can correlate with "HI HI" well enough to start a
    // look a pattern's length before the frame, where the frame's first "HI"
    // under the pattern's second is the best alignment in reach: placed there,
    // 20 slots early, the frame reads an extra group before its data and
    // loses its last.
    {"FramePlacedOnItsHiHiNotOnAHalfOverlapBeforeIt", 1, {10, 131, 253},
     [](uint64_t seed) {
       BeaconParams p = Faded(30, -5, 6, seed);
       p.leadSec = 3;
       return p;
     }},
    // A fade of 8 dB every 10 s: the key-down level must follow it into the
    // troughs, or it stands too high there and a dah whose middle slot the
    // noise weakens reads as two dits (B as 5, F as 5).
    {"DahsInTheTroughsOfAFastFadeStayDahs", 2, {2, 10},
     [](uint64_t seed) {
       BeaconParams p = Faded(30, -3, 8, seed);
       p.fadePeriodSec = 10;
       return p;
     }},
    // A frame whose first groups lie in a trough of the fade is read at first
    // as running on into the next one; the levels fitted to that read make
    // the next "HI HI" disagree slot by slot, but its clear correlation with
    // the pattern must still bound the frame.
    {"FrameReadAsRunningOnIsBoundedByTheNextHiHi", 2, {2},
     [](uint64_t seed) {
       BeaconParams p = Faded(12, -10, 8, seed);
       p.fadePeriodSec = 20;
       p.toneHz = 700;
       return p;
     }},
    // A "HI HI" whose first "HI" lies in a trough of the fade correlates best
    // one "HI " late, where its second "HI" meets the pattern's first: that
    // look is refused for its "HI HI", and the frame is found one "HI "
    // earlier.
    {"HiHiWithItsFirstHiInAFadeIsFoundOneHiEarlier", 2, {95},
     [](uint64_t seed) {
       BeaconParams p = Faded(12, -11, 8, seed);
       p.fadePeriodSec = 12;
       p.toneHz = 700;
       return p;
     }},
    // A keyer sends frame after frame with only a word space between them:
    // every frame is found, not only the first (none has a longer pause
    // before its "HI HI").
    {"FramesBackToBack", 3, {4, 21},
     [](uint64_t seed) {
       BeaconParams p = Faded(seed % 2 == 0 ? 20 : 28, -3, 6, seed);
       p.gapSec = 0;
       return p;
     }},
    // A recording that begins a third of a second (three dits) before its
    // first "HI HI": the frame's leading word space lies partly before the
    // first sample, and the frame is not taken one "HI " late.
    {"FirstHiHiAtTheRecordingsStart", 2, {1, 2, 3},
     [](uint64_t seed) {
       BeaconParams p = Faded(12, 0, 4, seed);
       p.leadSec = 0.3;
       return p;
     }},
    // Half a minute of noise before frames back to back: the first look may
    // begin in the noise, where a start one group early explains the data
    // and lays "HI HI" on the noise; the frame's own "HI HI" explains more.
    {"FramesBackToBackAfterANoisyLead", 2, {5, 8},
     [](uint64_t seed) {
       BeaconParams p = Faded(24, -6, 6, seed);
       p.gapSec = 0;
       p.leadSec = 30;
       return p;
     }},
};

class HardRecording : public testing::TestWithParam<HardCase> {};

// Each seed's recording, as render makes it, gives exactly its frames, where
// a character the listening is not sure of may be written "?" (these are
// hard recordings, down to -11 dB): never a wrong one, and at most a few
// marked.
void ExpectExactFrames(const std::vector<uint64_t>& seeds,
                       const std::function<Recording(const test::TempDir&, uint64_t)>& render) {
  constexpr int kMarkedAtMost = 2;
  for (uint64_t seed : seeds) {
    SCOPED_TRACE(seed);
    test::TempDir dir;
    const Recording r = render(dir, seed);
    const ListenResult result = ListenFile(r.path);
    ASSERT_TRUE(result.readable) << result.error;
    const std::string want = Text(r.lines);
    ASSERT_EQ(result.text.size(), want.size()) << result.text;
    int marked = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (result.text[i] == '?') ++marked;
      else EXPECT_EQ(result.text[i], want[i]) << "at " << i << ": " << result.text;
    }
    EXPECT_LE(marked, kMarkedAtMost) << result.text;
  }
}

TEST_P(HardRecording, GivesExactlyItsFrames) {
  const HardCase& c = GetParam();
  ExpectExactFrames(c.seeds, [&](const test::TempDir& dir, uint64_t seed) { return Render(dir, c.frames, c.params(seed)); });
}

INSTANTIATE_TEST_SUITE_P(Faded, HardRecording, testing::ValuesIn(kHardCases),
                         [](const testing::TestParamInfo<HardCase>& info) { return std::string(info.param.name); });

// What a real receiver adds to the beacon, each once the end of the reading:
// a steady carrier near the tone, the operator re-tuning, a fast swing of the
// Doppler residual. Every frame must come back exactly.
struct ReceiverCase {
  const char* name;
  std::vector<uint64_t> seeds;
  void (*impair)(BeaconParams& p, synth::Interference& in);
};

const ReceiverCase kReceiverCases[] = {
    // A carrier 3 dB stronger than the beacon and 180 Hz above it: it has no
    // keying, so the track must not take it for the tone, and the baseband
    // must stop it (passed on, it beats with the tone and the speed is lost).
    {"SteadyCarrierNearbyAndStronger", {1, 2},
     [](BeaconParams& p, synth::Interference& in) {
       in.carrierHz = p.toneHz + 180;
       in.carrierDb = 3;
     }},
    // The tone steps 250 Hz up in the first frame and 320 Hz down in the
    // second: a track limited to the slow drift of a pass loses it.
    {"ToneJumpsWhenTheOperatorRetunes", {1, 2},
     [](BeaconParams& p, synth::Interference&) {
       p.toneSteps = {{12, 250}, {46, -320}};
     }},
    // Another Morse signal 3 dB stronger and 250 Hz below, with its own text
    // and speed: keyed as the beacon is, it takes the first track, and only
    // a second track and the frames' fit find the beacon.
    {"AnotherMorseSignalStrongerNearby", {1, 2},
     [](BeaconParams& p, synth::Interference& in) {
       in.morseHz = p.toneHz - 250;
       in.morseDb = 3;
       in.morseWpm = 26;
       in.morseText = {"CQ CQ DE JA1ABC JA1ABC K", "UR RST 599 599 OP TARO QTH TOKYO BK", "TNX FER QSO 73 DE JA1ABC SK"};
     }},
    // 50 Hz hum 15 dB over the beacon with its harmonics, one 3 Hz from the
    // tone: steady lines in the baseband beat with the keying and hide the
    // speed, unless each is taken out.
    {"HumWithAHarmonicBesideTheTone", {1, 2},
     [](BeaconParams& p, synth::Interference& in) {
       p.toneHz = 903;
       in.humHz = 50.05;
       in.humDb = 15;
     }},
    // Hum 18 dB over the beacon, clipped where its harmonics add up to 20 dB:
    // the clipped hum's harmonics reach all over the band.
    {"ClippedHum", {1, 2},
     [](BeaconParams& p, synth::Interference& in) {
       p.toneHz = 1130;
       in.humHz = 59.95;
       in.humDb = 18;
       in.clipDb = 20;
     }},
    // An S-shaped swing of 200 Hz whose steepest part runs at 30 Hz/s.
    {"DopplerSwingAt30HzPerSecond", {1, 2},
     [](BeaconParams& p, synth::Interference&) {
       p.swingHz = 200;
       p.swingAtSec = 20;
       p.swingRiseSec = 200.0 / 60;
     }},
};

class ReceiverRecording : public testing::TestWithParam<ReceiverCase> {};

void PrintTo(const ReceiverCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ReceiverRecording, GivesExactlyItsFrames) {
  const ReceiverCase& c = GetParam();
  ExpectExactFrames(c.seeds, [&](const test::TempDir& dir, uint64_t seed) {
    BeaconParams p;
    p.wpm = 22;
    p.sampleRate = 8000;
    p.snrDb = 0;
    p.toneHz = 900;
    p.seed = seed;
    synth::Interference in;
    c.impair(p, in);
    Recording r;
    r.lines = synth::RandomFrames(2, seed);
    r.path = dir.File("pass.wav");
    synth::Truth truth;
    std::vector<float> audio = synth::RenderBeacon(r.lines, p, &truth);
    synth::AddInterference(audio, truth, in);
    EXPECT_TRUE(synth::WriteAudioFile(r.path, audio, p.sampleRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    return r;
  });
}

INSTANTIATE_TEST_SUITE_P(Impairments, ReceiverRecording, testing::ValuesIn(kReceiverCases),
                         [](const testing::TestParamInfo<ReceiverCase>& info) { return std::string(info.param.name); });

// A recording of more than one pass, or of a pass after minutes of noise:
// each pass is found with its own tone and speed, and the noise before the
// first neither pulls the track astray nor blurs the speed.
TEST(ReceiverRecording, PassesAfterNoiseEachGiveTheirFrames) {
  struct Pass {
    double wpm, toneHz, leadSec;
  };
  struct Case {
    const char* name;
    std::vector<Pass> passes;
  };
  const Case cases[] = {
      {"two passes 70 s apart", {{20, 900, 2}, {28, 1400, 70}}},
      {"three minutes of noise first", {{25, 1200, 180}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<std::string> lines;
    std::vector<float> audio;
    for (std::size_t k = 0; k < c.passes.size(); ++k) {
      BeaconParams p;
      p.wpm = c.passes[k].wpm;
      p.toneHz = c.passes[k].toneHz;
      p.leadSec = c.passes[k].leadSec;
      p.sampleRate = 8000;
      p.snrDb = -3;
      p.seed = 40 + k;
      const std::vector<std::string> frames = synth::RandomFrames(1, p.seed);
      const std::vector<float> pass = synth::RenderBeacon(frames, p);
      lines.insert(lines.end(), frames.begin(), frames.end());
      audio.insert(audio.end(), pass.begin(), pass.end());
    }
    const std::string path = dir.File("passes.wav");
    ASSERT_TRUE(synth::WriteAudioFile(path, audio, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const ListenResult result = ListenFile(path);
    ASSERT_TRUE(result.readable) << result.error;
    EXPECT_EQ(result.text, Text(lines));
  }
}

// What is keyed but is not the beacon, or is not keyed at all, gives no frame:
// a carrier, hum with its harmonics (and the same clipped), another Morse
// signal 6 dB over the noise floor's beacon level.
TEST(NotABeacon, CarrierHumAndOtherMorseAloneGiveNoFrame) {
  struct Case {
    const char* name;
    synth::Interference in;
  };
  std::vector<Case> cases(4);
  cases[0].name = "carrier";
  cases[0].in.carrierHz = 1100;
  cases[0].in.carrierDb = 6;
  cases[1].name = "hum";
  cases[1].in.humHz = 50;
  cases[1].in.humDb = 20;
  cases[2].name = "clipped hum";
  cases[2].in.humHz = 60;
  cases[2].in.humDb = 20;
  cases[2].in.clipDb = 14;
  cases[3].name = "other Morse";
  cases[3].in.morseHz = 1000;
  cases[3].in.morseDb = 6;
  cases[3].in.morseWpm = 18;
  cases[3].in.morseText = {"CQ CQ DE JA1ABC JA1ABC K", "TNX FER QSO UR RST 599 599 OP TARO QTH TOKYO", "73 DE JA1ABC SK"};
  test::TempDir dir;
  for (const Case& c : cases) {
    BeaconParams p;
    p.sampleRate = 8000;
    p.snrDb = 0;
    p.leadSec = 40;
    p.tailSec = 0;
    synth::Truth truth;
    std::vector<float> audio = synth::RenderBeacon({}, p, &truth);
    synth::AddInterference(audio, truth, c.in);
    const std::string path = dir.File("alone.wav");
    ASSERT_TRUE(synth::WriteAudioFile(path, audio, p.sampleRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const ListenResult result = ListenFile(path);
    EXPECT_TRUE(result.readable) << c.name;
    EXPECT_EQ(result.text, "") << c.name;
  }
}

TEST(NotABeacon, NoiseAndOtherMorseGiveNoFrame) {
  test::TempDir dir;
  BeaconParams p;
  p.sampleRate = 8000;
  p.snrDb = -10;
  p.leadSec = 60;  // a minute of noise alone
  const std::vector<float> noise = synth::RenderBeacon({}, p);
  ASSERT_TRUE(synth::WriteAudioFile(dir.File("noise.wav"), noise, p.sampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  p.snrDb = 10;
  p.leadSec = 2;
  const std::vector<float> cq = synth::RenderBeacon(
      {"CQ CQ DE JA1ABC JA1ABC K", "HI HI TNX FER QSO 73 DE JA1ABC", "CQ CQ CQ DE JA1ABC PSE K"}, p);
  ASSERT_TRUE(synth::WriteAudioFile(dir.File("cq.wav"), cq, p.sampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  for (const char* name : {"noise.wav", "cq.wav"}) {
    const ListenResult result = ListenFile(dir.File(name));
    EXPECT_TRUE(result.readable) << name;
    EXPECT_EQ(result.text, "") << name;
    EXPECT_EQ(result.summary.frames, 0) << name;
  }
}

TEST(CutRecording, FrameCutByTheEndKeepsItsHeardGroupsAndMarksTheRest) {
  test::TempDir dir;
  BeaconParams p;
  p.sampleRate = 8000;
  p.tailSec = 0;
  synth::Truth truth;
  const std::vector<std::string> lines = synth::RandomFrames(2, 11);
  std::vector<float> audio = synth::RenderBeacon(lines, p, &truth);
  // Cut in the middle of the second frame's data: a file whose end is lost.
  const auto& second = truth.frames[1];
  audio.resize(static_cast<std::size_t>((second.dataBegin + second.dataEnd) / 2));
  const std::string path = dir.File("cut.wav");
  ASSERT_TRUE(synth::WriteAudioFile(path, audio, p.sampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  const ListenResult result = ListenFile(path);
  ASSERT_TRUE(result.readable);
  const std::vector<std::string> got = TelemetryLines(result.text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], lines[0]);
  ASSERT_EQ(got[1].size(), lines[1].size());
  EXPECT_EQ(got[1].substr(0, 20), lines[1].substr(0, 20));  // "HI HI" and the first groups
  EXPECT_EQ(got[1].substr(got[1].size() - 8), "?? ?? ??");
  EXPECT_GT(result.summary.undecided, 0);
}

TEST(BadFiles, GiveAReasonOrNothingButNeverAFrame) {
  test::TempDir dir;
  const std::string text = dir.Write("frames.txt", "HI HI 00 11 22\r\n");
  const ListenResult notAudio = ListenFile(text);
  EXPECT_FALSE(notAudio.readable);
  EXPECT_NE(notAudio.error.find(text), std::string::npos);
  EXPECT_FALSE(ListenFile(dir.File("missing.wav")).readable);
  EXPECT_FALSE(ListenBytes("").readable);

  // A header and no samples; float samples that are not numbers; a lying header.
  ASSERT_TRUE(synth::WriteAudioFile(dir.File("empty.wav"), {}, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  std::vector<float> odd(8000 * 20, std::numeric_limits<float>::quiet_NaN());
  for (std::size_t i = 0; i < odd.size(); i += 3) odd[i] = std::numeric_limits<float>::infinity();
  ASSERT_TRUE(synth::WriteAudioFile(dir.File("nan.wav"), odd, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8));
  for (const char* name : {"empty.wav", "nan.wav"}) {
    const ListenResult r = ListenFile(dir.File(name));
    EXPECT_TRUE(r.readable) << name << ": " << r.error;
    EXPECT_EQ(r.summary.frames, 0) << name;
  }
  std::string wav = test::ReadAll(dir.File("nan.wav"));
  wav.resize(wav.size() / 3);  // the header still promises all the samples
  const ListenResult cut = ListenBytes(wav);
  EXPECT_EQ(cut.summary.frames, 0);
}

TEST(Sources, BytesAndPipeGiveWhatTheFileGives) {
  test::TempDir dir;
  BeaconParams p;
  p.sampleRate = 8000;
  p.wpm = 30;
  const Recording r = Render(dir, 1, p, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, "pass.flac");
  const std::string bytes = test::ReadAll(r.path);
  EXPECT_EQ(ListenBytes(bytes).text, Text(r.lines));

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t put = write(fds[1], bytes.data() + at, bytes.size() - at);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    close(fds[1]);
  });
  std::vector<int> seen;
  const ListenResult piped = ListenFd(fds[0], "-", [&](int percent) {
    seen.push_back(percent);
    return true;
  });
  writer.join();
  close(fds[0]);
  EXPECT_EQ(piped.text, Text(r.lines));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// A progress that says stop ends the listening in either pass: nothing heard
// is kept, and no percentage is reported after the one that stopped it.
TEST(Sources, AProgressThatSaysStopEndsTheListeningWithNothingKept) {
  test::TempDir dir;
  BeaconParams p;
  p.sampleRate = 8000;
  const Recording r = Render(dir, 2, p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, "pass.wav");
  for (int stopAt : {0, 20, 70}) {
    std::vector<int> seen;
    const ListenResult stopped = ListenFile(r.path, [&](int percent) {
      seen.push_back(percent);
      return percent < stopAt;
    });
    EXPECT_TRUE(stopped.readable) << stopAt;
    EXPECT_TRUE(stopped.stopped) << stopAt;
    EXPECT_EQ(stopped.text, "") << stopAt;
    EXPECT_EQ(stopped.summary.frames, 0) << stopAt;
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.back(), stopAt) << stopAt;
    EXPECT_LT(seen.back(), 100) << stopAt;
  }
  const ListenResult whole = ListenFile(r.path, [](int) { return true; });
  EXPECT_FALSE(whole.stopped);
  EXPECT_EQ(whole.text, Text(r.lines));
}

TEST(LooksLikeRecording, KnowsRecordingsByTheirFirstBytes) {
  struct Case {
    std::string bytes;
    bool recording;
  };
  const Case cases[] = {
      {std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16), true},
      {std::string("RF64\xff\xff\xff\xffWAVEds64", 16), true},
      {"fLaC\x00\x00\x00\x22", true},
      {"OggS\x00\x02", true},
      {std::string("FORM\x00\x00\x10\x00" "AIFFCOMM", 16), true},
      {"\xFF\xFB\x90\x64", true},  // an MPEG audio frame without an ID3 tag
      {"HI HI 00 11 22", false},
      // Every byte-order mark begins a text, whatever follows it (FF FE is also an MPEG frame sync).
      {"\xEF\xBB\xBFHI HI", false},
      {std::string("\xFF\xFEH\0I\0 \0", 8), false},
      {std::string("\xFE\xFF\0H\0I\0 ", 8), false},
      {std::string("\xFF\xFE\0\0H\0\0\0", 8), false},
      {std::string("\0\0\xFE\xFF\0\0\0H", 8), false},
      {"RIFF", false},
      {"", false},
      {"hello", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeRecording(c.bytes), c.recording) << c.bytes;
}

}  // namespace
}  // namespace mrv::audio
