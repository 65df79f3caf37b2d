// The intermediate signal kept between the two passes of the listening comes
// back sample for sample, whether it stayed in memory or went to a temporary
// file, and a store that cannot write says so instead of losing samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/baseband.h"
#include "audio/frame_merge.h"
#include "audio/front_end.h"
#include "audio/tone_track.h"

namespace mrv::audio {
namespace {

// Sets TMPDIR for the life of the object, then puts back what was there.
class TmpDirSetting {
 public:
  explicit TmpDirSetting(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", value, 1);
  }
  ~TmpDirSetting() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

std::vector<float> ReadAllBack(IntermediateStore& store, std::size_t block) {
  std::vector<float> back, part(block);
  EXPECT_TRUE(store.Rewind());
  while (const std::size_t got = store.Read(part.data(), part.size())) back.insert(back.end(), part.begin(), part.begin() + got);
  return back;
}

TEST(IntermediateStore, GivesBackWhatWasAppendedInMemoryOrOnDisk) {
  std::vector<float> signal(10000);
  std::iota(signal.begin(), signal.end(), -5000.5f);
  for (const std::size_t memory : {std::size_t{1} << 20, std::size_t{3000}}) {  // stays in memory; spills
    IntermediateStore store(memory);
    for (std::size_t at = 0; at < signal.size(); at += 1234) {
      const std::size_t n = std::min<std::size_t>(1234, signal.size() - at);
      ASSERT_TRUE(store.Append(signal.data() + at, n)) << store.Error();
    }
    EXPECT_EQ(store.Size(), static_cast<int64_t>(signal.size()));
    EXPECT_EQ(ReadAllBack(store, 777), signal) << "memory limit " << memory;
    EXPECT_EQ(ReadAllBack(store, 10000), signal) << "read a second time, memory limit " << memory;
  }
}

TEST(IntermediateStore, ThatCannotSpillSaysSo) {
  const TmpDirSetting nowhere("/nonexistent/mrv");
  IntermediateStore store(100);
  const std::vector<float> signal(1000, 0.5f);
  EXPECT_FALSE(store.Append(signal.data(), signal.size()));
  EXPECT_TRUE(store.Failed());
  EXPECT_NE(store.Error().find("temporary file"), std::string::npos) << store.Error();
  EXPECT_FALSE(store.Rewind());
}

// Digital silence is a run of exact zeros long enough: a dropout is found
// wherever the blocks split it, and the zero crossings of a quiet signal
// (single zero samples) are not silence.
TEST(SilenceRuns, FindsLongRunsOfZerosOnly) {
  std::vector<float> x(3000, 0.25f);
  std::fill(x.begin() + 1000, x.begin() + 1500, 0.0f);  // a dropout of 500 samples
  std::fill(x.begin() + 2000, x.begin() + 2050, 0.0f);  // 50 zeros: shorter than a run
  for (std::size_t i = 100; i < 900; i += 7) x[i] = 0;   // scattered zero samples
  for (const std::size_t block : {std::size_t{1}, std::size_t{64}, std::size_t{3000}}) {
    SilenceRuns runs(100, 1e-9f);
    std::vector<bool> silent;
    for (std::size_t at = 0; at < x.size(); at += block) {
      runs.Push(x.data() + at, std::min(block, x.size() - at));
      // Asked as the baseband asks: well behind what was pushed.
      const int64_t pushed = static_cast<int64_t>(std::min(at + block, x.size()));
      while (static_cast<int64_t>(silent.size()) + 600 <= pushed) silent.push_back(runs.Silent(static_cast<int64_t>(silent.size())));
    }
    for (std::size_t i = silent.size(); i < x.size(); ++i) silent.push_back(runs.Silent(static_cast<int64_t>(i)));
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(silent[i], i >= 1000 && i < 1500) << "sample " << i << ", blocks of " << block;
    }
  }
}

// Keying at 8 kHz (60 ms on, 60 ms off, a 800 Hz tone) quantised to 16 bits
// with noise of noiseSteps quantisation steps, then a dropout of exact zeros
// in the middle of a key-down stretch: what is taken for silence. Noise of a
// few steps never leaves a run of zeros, so the dropout alone is silence;
// where the noise lies under half a step, every key-up is a run of zeros and
// is heard, and a dropout there cannot be told from key-up. (Taken for
// silence, a key-up between two dits tells nothing, and the back end reads
// "6", -...., as well as "C", -.-.)
struct QuietCase {
  const char* name;
  double noiseSteps;
  bool dropoutSilent;
  double leadSec;  // digital silence before the keying (as long as a minute)
};

class KeyedSilence : public testing::TestWithParam<QuietCase> {};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

TEST_P(KeyedSilence, IsHeardWhereTheRecordingsOwnQuietIsZeros) {
  const QuietCase& c = GetParam();
  const double rate = 8000, step = 1.0 / 32768;
  const std::size_t lead = static_cast<std::size_t>(c.leadSec * rate);
  const std::size_t keyed = lead + 20 * 8000, dropoutFrom = keyed + 100, dropoutTo = keyed + 4100;
  std::vector<float> x(keyed + 8000);
  uint32_t state = 99;
  const auto gauss = [&] {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += ((state = state * 1664525u + 1013904223u) >> 8) / 16777216.0;
    return sum - 6;
  };
  for (std::size_t i = 0; i < x.size(); ++i) {
    const bool on = i >= keyed || (i >= lead && ((i - lead) / 480) % 2 == 0);
    const double tone = on ? 0.5 * std::sin(2 * M_PI * 800 * static_cast<double>(i) / rate) : 0;
    x[i] = static_cast<float>(std::round((tone + c.noiseSteps * step * gauss()) / step) * step);
  }
  std::fill(x.begin() + dropoutFrom, x.begin() + dropoutTo, 0.0f);
  SilenceRuns runs(160, 1e-9f, 10 * rate, 8, 0.2, static_cast<std::size_t>(1.2 * rate));
  runs.Push(x.data(), x.size());
  std::size_t keyUpSilent = 0, dropoutSilent = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const bool silent = runs.Silent(static_cast<int64_t>(i));
    if (i >= dropoutFrom && i < dropoutTo) dropoutSilent += silent;
    // The lead and the first key-up have nothing before them to tell the
    // quiet by; a zero sample of the noise may lengthen the dropout by one.
    else if (i >= lead + 8000 && (i + 1 < dropoutFrom || i > dropoutTo)) keyUpSilent += silent;
  }
  EXPECT_EQ(keyUpSilent, 0u);
  EXPECT_EQ(dropoutSilent, c.dropoutSilent ? dropoutTo - dropoutFrom : 0u);
}

INSTANTIATE_TEST_SUITE_P(Noise, KeyedSilence,
                         testing::Values(QuietCase{"ThreeSteps", 3, true, 0}, QuietCase{"AFifthOfAStep", 0.2, false, 0},
                                         QuietCase{"None", 0, false, 0}, QuietCase{"NoneAfterAMinuteOfSilence", 0, false, 60}),
                         [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

// A dropout of digital silence in the recording comes out of the baseband as
// samples not heard, at its place (the filters' delay allowed for), and the
// samples around it as heard: the search leaves its groups undecided and the
// rest of the frame where it is.
TEST(ToneBaseband, MarksADropoutAsNotHeardWhereItLies) {
  const double rate = 12000;
  std::vector<float> x(static_cast<std::size_t>(6 * rate));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 800 * i / rate));
  const std::size_t from = static_cast<std::size_t>(2 * rate), to = static_cast<std::size_t>(4 * rate);
  std::fill(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to), 0.0f);
  ToneTrack steady;  // empty: the mixer stays at 0 Hz, which does not matter here
  ToneBaseband baseband(rate, FrontEndSettings{});
  std::vector<Complex> z;
  std::vector<uint8_t> heard;
  for (std::size_t at = 0; at < x.size(); at += 1000)
    baseband.Process(x.data() + at, std::min<std::size_t>(1000, x.size() - at), steady, z, heard);
  ASSERT_EQ(z.size(), heard.size());
  const double out = baseband.Rate();
  for (std::size_t j = 0; j < heard.size(); ++j) {
    const double sec = static_cast<double>(j) / out;  // the output's time, the filters' delay in it
    // The filters delay the output by some 60 ms.
    if (sec > 2.1 && sec < 4.0) {
      EXPECT_EQ(heard[j], 0) << sec << " s";
      EXPECT_EQ(z[j], Complex(0, 0)) << sec << " s";
    } else if (sec < 1.95 || (sec > 4.2 && sec < 5.8)) {
      EXPECT_EQ(heard[j], 1) << sec << " s";
    }
  }
}

// The keying measure tells a keyed tone from a steady line of the same power
// and from noise alone, at the tone's frequency.
TEST(KeyingMeter, KeyedToneStandsAboveNoiseAndASteadyLineBelow) {
  const double rate = 8000;
  std::vector<float> keyed(8000), steady(8000), noise(8000);
  uint32_t state = 12345;
  const auto gauss = [&] {  // a sum of uniforms: near enough Gaussian for this
    double sum = 0;
    for (int k = 0; k < 12; ++k) sum += (state = state * 1664525u + 1013904223u) / 4294967296.0;
    return sum - 6;
  };
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    const double tone = std::sin(2 * M_PI * 1000 * i / rate);
    const bool down = (i / 480) % 2 == 0;  // 60 ms on, 60 ms off: 20 WPM dits
    const double n = 0.05 * gauss();
    keyed[i] = static_cast<float>((down ? tone : 0) + n);
    steady[i] = static_cast<float>(0.7 * tone + n);
    noise[i] = static_cast<float>(n);
  }
  KeyingMeter meter(rate, 200, 3000, 0.04, 0.08);
  meter.Measure(keyed.data(), keyed.size());
  const float k = meter.At(1000);
  meter.Measure(steady.data(), steady.size());
  const float s = meter.At(1000);
  meter.Measure(noise.data(), noise.size());
  const float n = meter.At(1000);
  EXPECT_GT(k, 2.0f);
  EXPECT_LT(s, 0.2f);
  EXPECT_NEAR(n, 1.0f, 0.35f);
}

// Frames heard on several tracks: where two overlap the better fit stays
// (the first track's on a tie), frames apart all stay, in time order, and a
// frame without a known end is taken to last its usual length.
TEST(MergeFrames, KeepsTheBetterOfOverlappingFramesAndAllOthers) {
  const auto frame = [](const char* line, double start, double end, double score, std::size_t track) {
    TrackFrame f;
    f.frame.line = line;
    f.frame.startSec = start;
    f.frame.endSec = end;
    f.frame.score = score;
    f.track = track;
    return f;
  };
  const std::vector<TrackFrame> heard = {
      frame("B1", 100, 140, 50, 0),  // another signal read as a frame on the first track
      frame("A1", 95, 135, 80, 1),   // the beacon on the second, overlapping it
      frame("A2", 136, 176, 70, 1),  // back to back with A1: no overlap
      frame("C1", 200, 240, 30, 0),  // the same frame on both tracks, equal fit
      frame("C1'", 201, 241, 30, 1),
      frame("D1", 300, 0, 20, 2),    // its end unknown: 40 s long
      frame("D2", 330, 370, 10, 0),  // overlaps D1 so taken
  };
  std::vector<std::string> kept;
  for (const TrackFrame& f : MergeFrames(heard, 40)) kept.push_back(f.frame.line);
  EXPECT_EQ(kept, (std::vector<std::string>{"A1", "A2", "C1", "D1"}));
}


// ---- two keyed signals at once: each track follows one of them ----

// A second of survey: keyed peaks at the given frequencies and levels.
ToneBlock Stretch(double timeSec, std::vector<std::pair<double, double>> peaks) {
  ToneBlock b;
  b.timeSec = timeSec;
  for (const auto& [hz, level] : peaks) b.peaks.push_back({static_cast<float>(hz), static_cast<float>(level), 2.0f});
  return b;
}

struct TwoSignalCase {
  const char* name;
  // The beacon's frequency and the other signal's level at second t.
  double (*beaconHz)(double t);
  double (*otherDb)(double t);
  double beaconDb = 22;
};

void PrintTo(const TwoSignalCase& c, std::ostream* os) { *os << c.name; }

constexpr double kOtherHz = 370;

const TwoSignalCase kTwoSignalCases[] = {
    // The other signal is louder than the beacon for a minute, then weaker,
    // then louder again: a search after the stronger peak hops between them.
    {"OtherLouderAtTimes", [](double t) { return 600 + 0.2 * t; },
     [](double t) { return std::fmod(t, 120) < 60 ? 30.0 : 14.0; }},
    // The beacon re-tunes by 300 Hz while the other stays: the step is the
    // beacon's own, kept on its track.
    {"BeaconRetunes", [](double t) { return t < 90 ? 600.0 : 900.0; },
     [](double t) { return std::fmod(t, 120) < 60 ? 30.0 : 14.0; }},
    // The louder other signal 130 Hz away pauses for a few seconds now and
    // then: the first track takes the beacon there and keeps it for a while
    // (coming back would cost a jump), while the second, its peaks taken,
    // slides over onto the other signal: no pair of jumps marks the crossing.
    {"OtherPausesNearby", [](double t) { return kOtherHz + 130 + 0.02 * t; },
     [](double t) { return std::fmod(t, 80) > 60 && std::fmod(t, 80) < 65 ? 0.0 : 30.0; }, 28},
};

class TwoSignals : public testing::TestWithParam<TwoSignalCase> {};

TEST_P(TwoSignals, EachTrackFollowsOneSignalThroughout) {
  std::vector<ToneBlock> blocks;
  for (int i = 0; i < 240; ++i) {
    const double t = i + 0.5;
    blocks.push_back(Stretch(t, {{GetParam().beaconHz(t), GetParam().beaconDb}}));
    if (GetParam().otherDb(t) > 0) blocks.back().peaks.push_back({static_cast<float>(kOtherHz), static_cast<float>(GetParam().otherDb(t)), 2.0f});
  }
  const TrackPlan plan = PlanTracks(blocks, FrontEndSettings{}, 240);
  ASSERT_GE(plan.tracks.size(), 2u);
  // One track is on the beacon at every stretch, the other on the other
  // signal wherever that is heard.
  std::size_t beacon = std::abs(plan.tracks[0].HzOf(0) - kOtherHz) < 60 ? 1 : 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(blocks[i].timeSec);
    EXPECT_NEAR(plan.tracks[beacon].HzOf(i), GetParam().beaconHz(blocks[i].timeSec), 8);
    if (GetParam().otherDb(blocks[i].timeSec) > 0) {
      EXPECT_NEAR(plan.tracks[1 - beacon].HzOf(i), kOtherHz, 8);
    }
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, TwoSignals, testing::ValuesIn(kTwoSignalCases),
                         [](const testing::TestParamInfo<TwoSignalCase>& info) { return std::string(info.param.name); });


// A steady carrier 40 Hz from a keyed tone and twice its amplitude lies in
// the baseband's pass, where it would fill every key-up. The survey finds it
// as a carrier (and the keyed tone not), and the baseband mixed down along
// the tone takes it out: its key-up falls back to the noise.
TEST(ToneBaseband, TakesOutACarrierTheSurveyFound) {
  const double rate = 4000, toneHz = 800, carrierHz = 840;
  std::vector<float> x(static_cast<std::size_t>(12 * rate));
  uint32_t state = 777;
  const auto uniform = [&] { return (state = state * 1664525u + 1013904223u) / 4294967296.0 - 0.5; };
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const bool down = std::fmod(t, 0.4) < 0.2;
    x[i] = static_cast<float>((down ? 0.3 * std::sin(2 * M_PI * toneHz * t) : 0) +
                              0.6 * std::sin(2 * M_PI * carrierHz * t + 1) + 0.02 * uniform());
  }
  ToneSurvey survey(rate, 200, 1800);
  survey.Process(x.data(), x.size());
  survey.Finish();
  ASSERT_EQ(survey.CarriersHz().size(), 1u);
  EXPECT_NEAR(survey.CarriersHz()[0], carrierHz, 1);
  std::vector<ToneBlock> blocks;
  for (int i = 0; i < 12; ++i) blocks.push_back(Stretch(i + 0.5, {{toneHz, 20}}));
  const ToneTrack track(blocks, FrontEndSettings{});
  // The keyed tone's key-up over its key-down, as the quartiles of the magnitude after the first seconds.
  const auto keyUpShare = [&](const std::vector<double>& carriers) {
    ToneBaseband baseband(rate, FrontEndSettings{}, 0, 0, {}, carriers);
    std::vector<Complex> z;
    std::vector<uint8_t> heard;
    for (std::size_t at = 0; at < x.size(); at += 1000) baseband.Process(x.data() + at, 1000, track, z, heard);
    std::vector<float> magnitude;
    for (std::size_t j = static_cast<std::size_t>(3 * baseband.Rate()); j < z.size(); ++j) magnitude.push_back(std::abs(z[j]));
    std::sort(magnitude.begin(), magnitude.end());
    return magnitude[magnitude.size() / 4] / magnitude[3 * magnitude.size() / 4];
  };
  EXPECT_GT(keyUpShare({}), 0.4);
  EXPECT_LT(keyUpShare(survey.CarriersHz()), 0.1);
}

// Doppler swings of 20 and 30 Hz/s for a few seconds, heard by clear peaks
// in two stretches of three: the track stays on them within a few Hz, where
// a line over the seconds around would cut a swing by 10 Hz or more.
TEST(ToneTrack, FollowsFastDopplerSwings) {
  const auto hz = [](double t) { return 1000 + 20 * std::tanh((t - 60) / 1.0) - 30 * std::tanh((t - 100) / 1.0); };
  std::vector<ToneBlock> blocks;
  for (int i = 0; i < 160; ++i) {
    const double t = i + 0.5;
    // Every third spectrum falls into a pause of the keying and hears nothing.
    if (i % 3 == 2) blocks.push_back(Stretch(t, {}));
    else blocks.push_back(Stretch(t, {{hz(t) + 0.4 * std::sin(7.0 * i), 16}}));
  }
  const ToneTrack track(blocks, FrontEndSettings{});
  double worst = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) worst = std::max(worst, std::abs(track.HzOf(i) - hz(blocks[i].timeSec)));
  EXPECT_LT(worst, 8);
}

// A minute of nothing heard, then a tone drifting 3 Hz/s for a minute and a
// half, then nothing again: before the tone is heard and after it is gone the
// track holds the first and last frequency heard (where the receiver's tone
// was), not a line run on into the silence at the drift's slope, which would
// put the first "HI HI" tens of Hz away from the baseband's middle.
TEST(ToneTrack, HoldsTheFirstAndLastFrequencyHeardOutsideTheTone) {
  const auto hz = [](double t) { return 900 + 3 * (t - 60); };
  std::vector<ToneBlock> blocks;
  for (int i = 0; i < 210; ++i) {
    const double t = i + 0.5;
    if (t < 60 || t > 150) blocks.push_back(Stretch(t, {}));
    else blocks.push_back(Stretch(t, {{hz(t), 18}}));
  }
  const ToneTrack track(blocks, FrontEndSettings{});
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const double t = blocks[i].timeSec;
    SCOPED_TRACE(t);
    EXPECT_NEAR(track.HzOf(i), hz(std::clamp(t, 60.5, 149.5)), 3);
    if (HasFailure()) break;
  }
}

// The search's steps back kept a segment at a time (worked out again from
// the scores at the segment's start on the way back) give the very track
// that all of them at once give: a beacon that drifts and re-tunes among
// noise peaks over the whole band, segments of one stretch to most of them.
TEST(ToneTrack, IsTheSameWhateverTheMemoryOfItsStepsBack) {
  std::vector<ToneBlock> blocks;
  uint32_t random = 12345;
  const auto uniform = [&random] {
    random = random * 1664525u + 1013904223u;
    return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
  };
  for (int i = 0; i < 300; ++i) {
    const double t = i + 0.5;
    std::vector<std::pair<double, double>> peaks;
    if (i % 4 != 3) peaks.push_back({(i < 170 ? 800 : 1900) + 0.8 * t, 14 + 6 * uniform()});
    for (int k = 0; k < 6; ++k) peaks.push_back({300 + 2600 * uniform(), 9 + 6 * uniform()});
    ToneBlock b = Stretch(t, peaks);
    for (TonePeak& p : b.peaks) p.keyed = static_cast<float>(0.5 + uniform());
    blocks.push_back(b);
  }
  const ToneTrack whole(blocks, FrontEndSettings{});
  for (const std::size_t stepBytes : {std::size_t{1}, std::size_t{5000}, std::size_t{50000}, std::size_t{200000}}) {
    SCOPED_TRACE(stepBytes);
    const ToneTrack segmented(blocks, FrontEndSettings{}, nullptr, stepBytes);
    ASSERT_EQ(segmented.Stretches(), whole.Stretches());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(segmented.HzOf(i), whole.HzOf(i));
      EXPECT_EQ(segmented.JumpAfter(i), whole.JumpAfter(i));
      EXPECT_EQ(segmented.HeardAt(i), whole.HeardAt(i));
      if (HasFailure()) break;
    }
  }
}

}  // namespace
}  // namespace mrv::audio
