// Listening to synthesised recordings of the beacon: the frames come back
// exactly, whatever the file and the keying; nothing comes back from what is
// not a beacon; bad files give a reason.
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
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

TEST_P(HardRecording, GivesExactlyItsFrames) {
  const HardCase& c = GetParam();
  for (uint64_t seed : c.seeds) {
    SCOPED_TRACE(seed);
    test::TempDir dir;
    const Recording r = Render(dir, c.frames, c.params(seed));
    const ListenResult result = ListenFile(r.path);
    ASSERT_TRUE(result.readable) << result.error;
    EXPECT_EQ(result.text, Text(r.lines));
  }
}

INSTANTIATE_TEST_SUITE_P(Faded, HardRecording, testing::ValuesIn(kHardCases),
                         [](const testing::TestParamInfo<HardCase>& info) { return std::string(info.param.name); });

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
