/*
 * Turns a family name, a seed, a signal-to-noise figure and a frame count into a Scene of drawn
 * settings; no sound is made here. Draw finds the family's row in a constant table, and a Drawer
 * built from the row's bit mask fills the scene step by step. Scenes with a beacon get their
 * passes first, since later steps read the passes' tone and length. Apart from the beacon's text,
 * the drawn settings come from one random stream, so adding, dropping or moving a draw changes
 * what later ones give for the same seed.
 */
#include "audio/passgen/families.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/passgen/morse.h"
#include "audio/passgen/random.h"

namespace mrv::passgen {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// What a family lays on the plain base.
enum Impairment : unsigned {
  // Each flag is one bit, so a family or a mix can combine them with |. Bit i is named by
  // kImpairmentNames[i], and kImpairmentCount is the number of bits, not a flag: a new flag needs
  // the next bit, a higher count and a name at the same place.
  kPaused = 1u << 0,
  kCarrier = 1u << 1,
  kOtherMorse = 1u << 2,
  kRetune = 1u << 3,
  kDoppler = 1u << 4,
  kHum = 1u << 5,
  kHumClip = 1u << 6,
  kAgc = 1u << 7,
  kKeying = 1u << 8,
  kLead = 1u << 9,
  kDropout = 1u << 10,
  kTwoPass = 1u << 11,
  kFast = 1u << 12,
  kChannels = 1u << 13,
  kStorage = 1u << 14,
  kImpairmentCount = 15,
};

constexpr const char* kImpairmentNames[kImpairmentCount] = {
    "paused", "carrier", "othermorse", "retune", "doppler", "hum", "humclip", "agc",
    "keying", "lead", "dropout", "twopass", "fast", "channels", "storage",
};

enum class Beacon { kPresent, kAbsent };
// Stands for "draw a mix" and is compared as a whole value. The Drawer replaces it before testing
// a bit, so it does not mean that all impairments are on.
constexpr unsigned kRandomMix = ~0u;

struct FamilyRow {
  FamilyInfo info;
  Beacon beacon;
  unsigned impairments;
};

constexpr FamilyRow kFamilies[] = {
    {{"plain", "white noise, tone drift, slow fading, frames back to back"}, Beacon::kPresent, 0},
    {{"paused", "plain, with pauses between frames from a word space to minutes, changing"}, Beacon::kPresent, kPaused},
    {{"carrier", "plain and a steady carrier 100-300 Hz away, -12 to +6 dB"}, Beacon::kPresent, kCarrier},
    {{"othermorse", "plain and another Morse station 100-400 Hz away, -6 to +6 dB"}, Beacon::kPresent, kOtherMorse},
    {{"retune", "plain, the tone jumping 100-400 Hz every 20-60 s"}, Beacon::kPresent, kRetune},
    {{"doppler", "plain with steeper drift and fast S-shaped steps up to 30 Hz/s"}, Beacon::kPresent, kDoppler},
    {{"hum", "plain and 50/60 Hz mains hum with harmonics"}, Beacon::kPresent, kHum},
    {{"humclip", "plain, mains hum, and the whole audio clipped hard or soft"}, Beacon::kPresent, kHum | kHumClip},
    {{"agc", "plain through an SSB filter and an AGC pumping on keying and noise bursts"}, Beacon::kPresent, kAgc},
    {{"keying", "plain keyed badly: dah/dit ratio, jitter, weighting, creeping speed, hard edges"}, Beacon::kPresent, kKeying},
    {{"lead", "plain after one to five minutes of noise"}, Beacon::kPresent, kLead},
    {{"dropout", "plain with digital dropouts (exact zeros, 0.3-3 s) inside frames"}, Beacon::kPresent, kDropout},
    {{"twopass", "two passes at least 60 s apart, each with its own tone and speed"}, Beacon::kPresent, kTwoPass},
    {{"fast", "plain at 30-36 WPM, a high tone, drift"}, Beacon::kPresent, kFast},
    {{"channels", "plain in stereo whose channels differ (same, one silent, inverted, noisier)"}, Beacon::kPresent, kChannels},
    {{"storage", "plain in any container and rate, the clock off, the recording cut mid-frame"}, Beacon::kPresent, kStorage},
    {{"mixed", "several of the impairments above at once"}, Beacon::kPresent, kRandomMix},
    {{"none-noise", "no beacon: white noise only"}, Beacon::kAbsent, 0},
    {{"none-carrier", "no beacon: noise and a steady carrier"}, Beacon::kAbsent, kCarrier},
    {{"none-hum", "no beacon: noise and mains hum, sometimes clipped"}, Beacon::kAbsent, kHum},
    {{"none-morse", "no beacon: noise and another Morse station's text"}, Beacon::kAbsent, kOtherMorse},
};

// Compares characters, not pointers, since one side is a string_view. The row lives in the
// constant table, so the pointer stays valid; an unlisted name gives null.
const FamilyRow* FindFamily(std::string_view name) {
  for (const FamilyRow& row : kFamilies) {
    if (name == row.info.name) return &row;
  }
  return nullptr;
}

constexpr int kRates[] = {8000, 11025, 16000, 22050, 44100, 48000};
// The tone is kept inside the band a receiver in USB or CW mode passes.
constexpr double kToneLow = 200, kToneHigh = 3000;

// A text another station sends: calls, CQ, a little of a QSO, random letters.
class OtherTexts {
 public:
  // Keeps a reference, not a copy, so each text drawn here moves the Drawer's own stream on, and
  // that stream must outlive this object.
  explicit OtherTexts(Random& random) : random_(random) {}

  std::string Call() {
    static constexpr const char* kPrefixes[] = {"JA1", "JH2", "JR3", "JE7", "7K1", "W1", "K2", "N5", "DL", "G4", "F5", "VK2", "UA3", "OH2", "PA3"};
    std::string call = random_.Pick(kPrefixes);
    for (int i = random_.Int(2, 3); i > 0; --i) call += static_cast<char>('A' + random_.Int(0, 25));
    return call;
  }
  std::string Message() {
    static constexpr const char* kWords[] = {"UR", "RST", "599", "5NN", "NAME", "QTH", "TOKYO", "WX", "FB", "OM", "ES",
                                             "HR", "RIG", "ANT", "TNX", "QSO", "73", "GL", "PSE", "AGN", "BK", "R"};
    const std::string me = Call(), you = Call();
    switch (random_.Int(0, 4)) {
      case 0: return "CQ CQ CQ DE " + me + " " + me + " K";
      case 1: {
        std::string text = you + " DE " + me;
        for (int i = random_.Int(3, 8); i > 0; --i) text += std::string(" ") + random_.Pick(kWords);
        return text + " K";
      }
      case 2: return "TEST " + me + " " + me;
      case 3: {
        std::string text;
        for (int group = random_.Int(3, 6); group > 0; --group) {
          if (!text.empty()) text += ' ';
          for (int i = 0; i < 5; ++i) text += static_cast<char>('A' + random_.Int(0, 25));
        }
        return text;
      }
      default: return "QRZ? DE " + me;
    }
  }

 private:
  Random& random_;
};

// Draws one scene: the plain base, then each impairment in a fixed order
// (the passes' shape first, since the tone's course is drawn over their length).
class Drawer {
 public:
  // The beacon's lines have a stream of their own, so a change in how many draws the scene takes
  // leaves the keyed texts as they were. A negative frame count becomes 0, which gives passes
  // without lines.
  Drawer(const FamilyRow& family, std::uint64_t seed, double snrDb, int frames)
      : random_(Random::For(seed, std::string("scene/") + family.info.name)),
        lines_(Random::For(seed, std::string("lines/") + family.info.name)),
        frames_(std::max(frames, 0)) {
    scene_.family = family.info.name;
    scene_.seed = seed;
    scene_.snrDb = snrDb;
    impairments_ = family.impairments == kRandomMix ? PickMix() : family.impairments;
    for (unsigned i = 0; i < kImpairmentCount; ++i) {
      if (impairments_ & (1u << i)) scene_.impairments.push_back(kImpairmentNames[i]);
    }
    beacon_ = family.beacon == Beacon::kPresent;
  }

  // Meant to run once per Drawer, since the steps append to scene_. Carrier and OtherMorse read
  // the first pass's tone after Course has clamped it, and OtherMorse and Receiver need the total
  // length, so the passes, or the tail of a scene without a beacon, must be settled before them.
  Scene Take() {
    Base();
    if (beacon_) {
      Passes();
      for (PassScene& pass : scene_.passes) {
        Course(pass);
        if (Has(kDoppler)) Residuals(pass);
        if (Has(kRetune)) Retune(pass);
      }
    } else {
      scene_.tailSeconds = random_.Uniform(30, 90);
      scene_.idleToneHz = random_.Uniform(400, 2500);
    }
    if (Has(kCarrier)) Carrier();
    if (Has(kOtherMorse)) OtherMorse();
    if (Has(kHum)) Hum();
    // Clipping comes with its own flag, or by a coin's toss in a beaconless scene with hum. The
    // toss is drawn in that case only, so the draws of other families don't shift.
    if (Has(kHumClip) || (!beacon_ && Has(kHum) && random_.Chance(0.5))) Clip();
    if (Has(kAgc)) Receiver();
    if (Has(kDropout) && beacon_) Dropouts();
    if (Has(kChannels)) Channels();
    if (Has(kStorage)) Storage();
    // Lossy coding would leave no exact zeros in a dropout.
    if (!scene_.dropouts.empty() && scene_.container == Container::kOggVorbis) scene_.container = Container::kFlac;
    return scene_;
  }

 private:
  bool Has(Impairment i) const { return (impairments_ & i) != 0; }

  // Rejection sampling: each of the 15 flags is set with a chance of 0.3, about 4.5 on average,
  // and the whole set is drawn again until it holds 3 to 6.
  unsigned PickMix() {
    for (;;) {
      unsigned mix = 0;
      int count = 0;
      for (unsigned i = 0; i < kImpairmentCount; ++i) {
        if (random_.Chance(0.3)) {
          mix |= 1u << i;
          ++count;
        }
      }
      if (count >= 3 && count <= 6) return mix;
    }
  }

  void Base() {
    scene_.rate = random_.Pick(kRates);
    scene_.container = random_.Chance(0.5) ? Container::kWav16 : Container::kFlac;
    scene_.levelRms = random_.Uniform(0.05, 0.15);
    scene_.tailSeconds = random_.Uniform(0.5, 3);
  }

  // Nominal length of a pass: each line's units plus a word space of 7 dits, at 1.2 / wpm seconds
  // a dit, with the pauses on top. At 20 WPM a dit is 0.06 s, so a line of 200 units takes 207 *
  // 0.06 = 12.42 s. Lines, speed and pauses must be set before the call.
  static double Seconds(const PassScene& pass) {
    double seconds = 0;
    for (const std::string& line : pass.lines) seconds += (NominalUnits(line) + 7) * 1.2 / pass.keyer.wpm;
    for (const double pause : pass.pauses) seconds += pause;
    return seconds;
  }

  double TotalSeconds() const {
    if (!beacon_) return scene_.tailSeconds;
    double seconds = scene_.tailSeconds;
    // The start of a pass counts from the end of the one before, so starts and lengths simply add
    // up.
    for (const PassScene& pass : scene_.passes) seconds += pass.startSeconds + Seconds(pass);
    return seconds;
  }

  void Passes() {
    const int passCount = Has(kTwoPass) ? 2 : 1;
    for (int p = 0; p < passCount; ++p) {
      PassScene pass;
      // The first pass takes the odd frame: 7 frames split into 4 and 3, and a single frame leaves
      // the second pass empty.
      const int frames = passCount == 1 ? frames_ : (p == 0 ? (frames_ + 1) / 2 : frames_ / 2);
      for (int i = 0; i < frames; ++i) pass.lines.push_back(BeaconLine(lines_));
      pass.keyer.wpm = Has(kFast) ? random_.Uniform(30, 36) : random_.Uniform(10, 36);
      pass.keyer.rampSeconds = random_.Uniform(0.003, 0.006);
      if (Has(kKeying)) Keying(pass.keyer);
      if (p == 0) {
        pass.startSeconds = Has(kLead) ? random_.Uniform(60, 300) : random_.Uniform(0.5, 3);
      } else {
        pass.startSeconds = random_.Uniform(60, 150);
      }
      if (Has(kFast)) {
        pass.tone.baseHz = random_.Uniform(1800, 2900);
      } else if (impairments_ && !Has(kAgc) && random_.Chance(0.15)) {
        // Not drawn under the AGC's receiver, whose filter begins at 250 to 350 Hz and ends at
        // 2500 to 2900 Hz and would cut a tone at either end. Plain scenes have no flags and skip
        // the toss too.
        pass.tone.baseHz = random_.Uniform(200, 3000);  // now and then at the ends of the band
      } else {
        pass.tone.baseHz = random_.Uniform(400, 2500);
      }
      if (Has(kPaused)) Pauses(pass);
      scene_.passes.push_back(std::move(pass));
    }
  }

  void Keying(KeyerStyle& keyer) {
    keyer.dahRatio = random_.Uniform(2.6, 3.4);
    keyer.jitter = random_.Uniform(0, 0.05);
    keyer.weighting = random_.Uniform(-0.15, 0.15);
    keyer.creep = random_.Uniform(-0.03, 0.03);
    keyer.rampSeconds = random_.Chance(0.3) ? 0 : random_.Uniform(0.0005, 0.008);
  }

  // Pauses keep to one regime for a few frames, then change to another.
  void Pauses(PassScene& pass) {
    int regime = random_.Int(0, 3);
    // One pause between each two lines, none after the last. The test i + 1 < size() also holds
    // for a pass without lines, where size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < pass.lines.size(); ++i) {
      // Adding 1 to 3 modulo 4 cannot give the same regime again: from 3, adding 2 gives 5 % 4 =
      // 1.
      if (i > 0 && random_.Chance(0.4)) regime = (regime + random_.Int(1, 3)) % 4;
      switch (regime) {
        case 0: pass.pauses.push_back(0); break;
        case 1: pass.pauses.push_back(random_.Uniform(0.3, 5)); break;
        case 2: pass.pauses.push_back(random_.Uniform(5, 60)); break;
        default: pass.pauses.push_back(random_.Uniform(60, 180)); break;
      }
    }
  }

  // The slow Doppler drift and the fading over the pass's length.
  void Course(PassScene& pass) {
    const double seconds = Seconds(pass);
    const double maxSlope = Has(kDoppler) || Has(kFast) ? random_.Uniform(2, 5) : random_.Uniform(0.2, 5);
    SCurve& drift = pass.tone.doppler;
    drift.span = random_.Sign() * random_.Uniform(30, 500);
    // The curve is steepest in its middle, at span / (2 * tau) Hz/s, so tau follows from the slope
    // wanted: 300 Hz at 3 Hz/s gives 50 s.
    drift.tau = std::max(std::abs(drift.span) / (2 * maxSlope), 1.0);
    drift.time = random_.Uniform(0.1, 0.9) * seconds;
    // Keep the whole course inside the band, with room for the correction's steps.
    const double margin = 0.5 * std::abs(drift.span) + (Has(kDoppler) ? 100 : 10);
    // With a span of 500 Hz and kDoppler the margin is 250 + 100 = 350, which holds the base
    // between 550 and 2650 Hz. The margin stays well below half the band, so clamp's bounds cannot
    // cross.
    pass.tone.baseHz = std::clamp(pass.tone.baseHz, kToneLow + margin, kToneHigh - margin);

    Fading& fading = pass.fading;
    fading.depthDb = random_.Uniform(3, 10);
    fading.period1 = random_.Uniform(5, 30);
    fading.period2 = random_.Uniform(5, 30);
    fading.phase1 = random_.Uniform(0, kTwoPi);
    fading.phase2 = random_.Uniform(0, kTwoPi);
    if (random_.Chance(0.5)) {
      for (double t = random_.LogUniform(20, 120); t < seconds; t += random_.LogUniform(20, 120)) {
        // Braces evaluate left to right, so the draws keep their order; the arguments of a plain
        // function call would not promise that.
        fading.dips.push_back({t, random_.Uniform(10, 20), random_.Uniform(0.3, 1.5)});
      }
    }
  }

  // The correction's steps: S-shaped, up to 30 Hz/s at their steepest,
  // alternating in sign so that the tone keeps near its course.
  void Residuals(PassScene& pass) {
    const double seconds = Seconds(pass);
    double sign = random_.Sign();
    for (double t = random_.Uniform(2, 10); t < seconds; t += random_.Uniform(5, 30)) {
      const double slope = random_.Uniform(10, 30);
      const double tau = random_.Uniform(0.4, 1.5);
      // The slope rule of Course read backwards: span = 2 * slope * tau, at most 2 * 30 * 1.5 = 90
      // Hz, which the 100 Hz of margin there covers.
      pass.tone.residuals.push_back({t, sign * 2 * slope * tau, tau});
      sign = -sign;
    }
  }

  void Retune(PassScene& pass) {
    const double seconds = Seconds(pass);
    for (double t = random_.Uniform(20, 60); t < seconds; t += random_.Uniform(20, 60)) {
      // Either way, but not where the rest of the course would leave the band.
      double hz = random_.Sign() * random_.Uniform(100, 400);
      const auto inside = [&](double step) {
        for (const double at : {t, seconds + 60}) {
          const double hzThen = pass.tone.Hz(at) + step;
          if (hzThen < kToneLow + 50 || hzThen > kToneHigh - 50) return false;
        }
        return true;
      };
      if (!inside(hz)) hz = -hz;
      pass.tone.jumps.push_back({t, hz});
    }
  }

  double NeighbourHz(double low, double high) {
    const double tone = beacon_ ? scene_.passes.front().tone.baseHz : scene_.idleToneHz;
    double hz = tone + random_.Sign() * random_.Uniform(low, high);
    // Mirrors the offset to the other side of the tone when it falls outside 150 to 3100 Hz: a
    // tone at 450 with an offset of -350 gives 100, which becomes 2 * 450 - 100 = 800. The
    // distance stays the same.
    if (hz < 150 || hz > 3100) hz = 2 * tone - hz;
    return hz;
  }

  void Carrier() {
    CarrierScene carrier;
    carrier.hz = beacon_ ? NeighbourHz(100, 300) : scene_.idleToneHz;
    carrier.levelDb = beacon_ ? random_.Uniform(-12, 6) : random_.Uniform(-6, 6);
    scene_.carrier = carrier;
  }

  void OtherMorse() {
    OtherMorseScene other;
    other.hz = beacon_ ? NeighbourHz(100, 400) : scene_.idleToneHz;
    other.levelDb = random_.Uniform(-6, 6);
    other.keyer.wpm = random_.Uniform(12, 32);
    other.keyer.dahRatio = random_.Uniform(2.8, 3.2);
    other.keyer.jitter = random_.Uniform(0, 0.04);
    other.keyer.weighting = random_.Uniform(-0.1, 0.1);
    other.keyer.rampSeconds = random_.Uniform(0.002, 0.006);
    other.startSeconds = random_.Uniform(0, 5);
    OtherTexts texts(random_);
    // Texts are drawn until they pass the nominal length by 10 s. As the start is at most 5 s in,
    // there is at least one, and each has its own gap at the same index.
    const double until = TotalSeconds() + 10;
    for (double at = other.startSeconds; at < until;) {
      other.messages.push_back(texts.Message());
      other.gaps.push_back(random_.Uniform(0.5, 8));
      at += (NominalUnits(other.messages.back()) + 7) * 1.2 / other.keyer.wpm + other.gaps.back();
    }
    scene_.otherMorse = other;
  }

  void Hum() {
    HumScene hum;
    hum.mainsHz = random_.Chance(0.5) ? 50 : 60;
    hum.levelDb = beacon_ ? random_.Uniform(-6, 12) : random_.Uniform(0, 15);
    const double fall = random_.Uniform(0.5, 0.85);
    const double odd = random_.Uniform(1, 2);
    for (int k = 1, count = random_.Int(6, 20); k <= count; ++k) {
      // Amplitudes fall by the same factor from one harmonic to the next, and the odd ones are
      // raised: with fall 0.5 and odd 2 the first four are 2, 0.5, 0.5 and 0.125.
      hum.harmonics.push_back(std::pow(fall, k - 1) * (k % 2 == 1 ? odd : 1.0));
      hum.phases.push_back(random_.Uniform(0, kTwoPi));
    }
    scene_.hum = hum;
  }

  void Clip() {
    scene_.clipping = random_.Chance(0.5) ? Clipping::kHard : Clipping::kSoft;
    scene_.clipLevel = random_.Uniform(0.15, 0.6);
  }

  void Receiver() {
    ReceiverScene& rx = scene_.receiver;
    rx.filter = true;
    rx.lowHz = random_.Uniform(250, 350);
    rx.highHz = std::min(random_.Uniform(2500, 2900), 0.45 * scene_.rate);
    rx.agc = true;
    rx.attackSeconds = random_.Uniform(0.001, 0.02);
    rx.releaseSeconds = random_.Uniform(0.05, 0.8);
    rx.maxGainDb = random_.Uniform(10, 30);
    const double seconds = TotalSeconds();
    const double perMinute = random_.Uniform(2, 10);
    for (int i = static_cast<int>(perMinute * seconds / 60); i > 0; --i) {
      rx.bursts.push_back({random_.Uniform(0, seconds), random_.LogUniform(0.01, 0.3), random_.Uniform(6, 20)});
    }
  }

  void Dropouts() {
    int frames = 0;
    for (const PassScene& pass : scene_.passes) frames += static_cast<int>(pass.lines.size());
    if (frames == 0) return;
    for (int i = random_.Int(1, 3); i > 0; --i) {
      // Frames are counted through all passes, so with 4 and 3 of them an index of 5 falls in the
      // second pass.
      scene_.dropouts.push_back({random_.Int(0, frames - 1), random_.Uniform(0.05, 0.85), random_.Uniform(0.3, 3)});
    }
  }

  void Channels() {
    static constexpr ChannelMode kModes[] = {ChannelMode::kSame, ChannelMode::kSilent, ChannelMode::kInverted,
                                             ChannelMode::kNoisier};
    scene_.channels = random_.Pick(kModes);
    scene_.referenceChannel = random_.Int(0, 1);
    scene_.extraNoiseDb = random_.Uniform(3, 12);
  }

  void Storage() {
    static constexpr Container kContainers[] = {Container::kWav16, Container::kFlac, Container::kOggVorbis,
                                                Container::kUlaw};
    scene_.container = random_.Pick(kContainers);
    // Replaces the rate Base drew; the kUlaw container is held to 8000 Hz, the usual telephone
    // rate, and takes no draw for it.
    scene_.rate = scene_.container == Container::kUlaw ? 8000 : random_.Pick(kRates);
    scene_.clockOffset = random_.Uniform(-0.005, 0.005);
    scene_.vorbisQuality = random_.Uniform(0, 0.3);
    if (beacon_) scene_.cutFraction = random_.Uniform(0.1, 0.9);
  }

  Random random_;
  Random lines_;
  int frames_;
  unsigned impairments_ = 0;
  bool beacon_ = true;
  Scene scene_;
};

}  // namespace

std::span<const FamilyInfo> Families() {
  // Copied out of the rows once, since a span needs the infos next to each other in memory; being
  // static, the list outlives the spans handed out.
  static const std::vector<FamilyInfo> infos = [] {
    std::vector<FamilyInfo> list;
    for (const FamilyRow& row : kFamilies) list.push_back(row.info);
    return list;
  }();
  return infos;
}

bool IsFamily(std::string_view name) { return FindFamily(name) != nullptr; }

Scene Draw(std::string_view family, std::uint64_t seed, double snrDb, int frames) {
  const FamilyRow* row = FindFamily(family);
  if (row == nullptr) throw std::invalid_argument("unknown family " + std::string(family));
  return Drawer(*row, seed, snrDb, frames).Take();
}

}  // namespace mrv::passgen
