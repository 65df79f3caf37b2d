/*
 * Renders text lines as Morse audio with known impairments and can add other signals on top.
 * RenderBeacon lays the text out on a whole-number grid of dit slots, lets KeyingClock turn slots
 * into sample positions, draws the keying envelope into the output buffer and then replaces it,
 * sample by sample, with tone plus noise. The Truth is filled before that last loop and its own
 * ToneHz and Amplitude steer the oscillator, so what is reported is what was rendered.
 * AddInterference works afterwards and takes its levels from that Truth.
 */
#include "audio/synth/beacon_synth.h"

#include <liquid/liquid.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

namespace mrv::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNoiseBandHz = 3000;  // bandwidth in which the SNR counts the noise
constexpr double kSoftEdgeSec = 0.005; // rise and fall time of soft keying
constexpr double kHeadroom = 0.9;      // loudest tone peak plus kNoiseCrest sigma stays below this
constexpr double kNoiseCrest = 6;
constexpr int64_t kTrackStep = 16;     // samples between updates of the tone and the fading

struct MorseEntry {
  char c;
  const char* code;
};

constexpr MorseEntry kMorse[] = {
    {'A', ".-"},    {'B', "-..."},  {'C', "-.-."},  {'D', "-.."},   {'E', "."},     {'F', "..-."},
    {'G', "--."},   {'H', "...."},  {'I', ".."},    {'J', ".---"},  {'K', "-.-"},   {'L', ".-.."},
    {'M', "--"},    {'N', "-."},    {'O', "---"},   {'P', ".--."},  {'Q', "--.-"},  {'R', ".-."},
    {'S', "..."},   {'T', "-"},     {'U', "..-"},   {'V', "...-"},  {'W', ".--"},   {'X', "-..-"},
    {'Y', "-.--"},  {'Z', "--.."},  {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"},
    {'4', "....-"}, {'5', "....."}, {'6', "-...."}, {'7', "--..."}, {'8', "---.."}, {'9', "----."},
    {'/', "-..-."}, {'?', "..--.."}, {'=', "-...-"}, {'.', ".-.-.-"}, {',', "--..--"},
};

// Dit slots of the Morse timing.
constexpr int64_t kDit = 1, kDah = 3, kElementGap = 1, kCharGap = 3, kWordGap = 7;

// Seeds of independent streams drawn from the one seed of the parameters.
uint64_t SplitMix(uint64_t& state) {
  // The callers in this file start from the seed, two of them XORed with a constant of their own,
  // so keying jitter, tone track and noise are separate streams: turning jitter on does not change
  // the noise numbers.
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double Uniform01(std::mt19937_64& rng) {  // (0, 1]
  // The top 53 bits plus one, over 2^53, give 2^-53 up to 1. Zero cannot occur, which keeps the
  // logarithm in Gaussian::Next finite.
  return (static_cast<double>(rng() >> 11) + 1.0) * (1.0 / 9007199254740992.0);
}

// Gaussian noise by Box-Muller on mt19937_64: the same numbers with every
// standard library, unlike std::normal_distribution.
class Gaussian {
 public:
  explicit Gaussian(uint64_t seed) : rng_(seed) {}
  // Two uniform numbers yield two Gaussian ones: the cosine part is returned at once and the sine
  // part is kept for the next call. The uniforms are drawn in separate statements so that their
  // order is fixed.
  double Next() {
    if (haveSpare_) {
      haveSpare_ = false;
      return spare_;
    }
    const double r = std::sqrt(-2.0 * std::log(Uniform01(rng_)));
    const double a = 2.0 * kPi * Uniform01(rng_);
    spare_ = r * std::sin(a);
    haveSpare_ = true;
    return r * std::cos(a);
  }

 private:
  std::mt19937_64 rng_;
  double spare_ = 0;
  bool haveSpare_ = false;
};

// Upper-cases the text and drops characters without a code. A word left with nothing disappears
// too, so "hi #5 ##" gives "HI" and "5", and no empty word reaches LayOutLine to add a gap.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    std::string keyed;
    for (char c : word) {
      const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!MorseCode(u).empty()) keyed += u;
    }
    if (!keyed.empty()) words.push_back(keyed);
  }
  return words;
}

// Lays out one line from slot `slot` on: appends its key-down stretches (in
// slots) and returns the slot after its last element.
struct SlotSpan {
  int64_t begin, end;
};

// Gaps are added before a word, character or element, not after it, so the returned slot carries
// no trailing gap. "E T" from slot 0 keys [0, 1) and [8, 11) and returns 11.
int64_t LayOutLine(const std::vector<std::string>& words, int64_t slot, std::vector<SlotSpan>& keyed,
                   int64_t& dataBeginSlot) {
  dataBeginSlot = -1;
  for (size_t w = 0; w < words.size(); ++w) {
    if (w > 0) slot += kWordGap;
    if (w == 2) dataBeginSlot = slot;
    for (size_t c = 0; c < words[w].size(); ++c) {
      if (c > 0) slot += kCharGap;
      const std::string code = MorseCode(words[w][c]);
      for (size_t e = 0; e < code.size(); ++e) {
        if (e > 0) slot += kElementGap;
        const int64_t len = code[e] == '-' ? kDah : kDit;
        keyed.push_back({slot, slot + len});
        slot += len;
      }
    }
  }
  // With fewer than three words there is no data part: it begins where the line ends, and its
  // length comes out as 0.
  if (dataBeginSlot < 0) dataBeginSlot = slot;
  return slot;
}

// Where the keying's slot boundaries fall when it is not ideal: each element
// and each gap up to a word space is stretched by its own jitter, a dah lasts
// dahDits, every key-down stretch is weightDits longer; the dit itself creeps
// linearly over the recording. Ideal keying maps slot k to k * dit exactly.
class KeyingClock {
 public:
  // Walks the key-down stretches in order and marks both edges of each with its slot and its real
  // position in dits. With dahDits 3.5 a lone dah at slot 0 gives the marks (0, 0) and (3, 3.5).
  // The spans must be sorted and must not overlap.
  KeyingClock(const BeaconParams& p, const std::vector<SlotSpan>& keyed, int64_t totalSlots, double ditSamples)
      : ditSamples_(ditSamples), creep_(p.speedCreep), weight_(p.weightDits) {
    uint64_t state = p.seed ^ 0x243F6A8885A308D3ULL;
    std::mt19937_64 rng(SplitMix(state));
    const auto stretch = [&](int64_t slots, bool keyDown) {
      double len = static_cast<double>(slots);
      if (keyDown && slots == kDah) len = p.dahDits;
      // Silences longer than a word space keep their length and draw no random number. The factor
      // runs from 1 - jitter to 1 + jitter.
      if (p.jitter > 0 && slots <= kWordGap) len *= 1 + p.jitter * (2 * Uniform01(rng) - 1);
      return len;
    };
    int64_t slot = 0;
    double at = 0;
    for (const SlotSpan& k : keyed) {
      at += k.begin > slot ? stretch(k.begin - slot, false) : 0;
      marks_.push_back({k.begin, at});
      at += stretch(k.end - k.begin, true);
      marks_.push_back({k.end, at});
      slot = k.end;
    }
    units_ = at + static_cast<double>(totalSlots - slot);
  }
  // Sample of a slot boundary; key-down edges move by half the weighting.
  int64_t Sample(int64_t slot, int edge = 0) const {
    // Takes the last mark at or before the slot and counts one dit per slot from there; a slot
    // before the first mark is its own position.
    auto it = std::upper_bound(marks_.begin(), marks_.end(), slot,
                               [](int64_t s, const Mark& m) { return s < m.slot; });
    double u = static_cast<double>(slot);
    if (it != marks_.begin()) {
      --it;
      u = it->at + static_cast<double>(slot - it->slot);
    }
    u += edge * weight_ / 2;
    const double total = std::max(1.0, units_);
    // The dit length runs from 1 - creep/2 at the start to 1 + creep/2 at the end, while both ends
    // of the recording stay put. With creep 0.2 and 100 dits, dit 50 moves to 50 + 0.2 * (12.5 -
    // 25) = 47.5.
    const double warped = u + creep_ * (u * u / (2 * total) - u / 2);
    return std::llround(warped * ditSamples_);
  }

 private:
  struct Mark {
    int64_t slot;
    double at;  // in dits from the first sample
  };
  std::vector<Mark> marks_;
  double units_ = 0, ditSamples_, creep_, weight_;
};

int64_t SlotsFor(double seconds, double ditSec, int64_t atLeast) {
  // Rounds up to whole slots: 2 s at 20 wpm is 33.3 dits, hence 34 slots. The 1e-9 keeps a
  // quotient a hair above a whole number from costing an extra slot.
  return std::max<int64_t>(atLeast, static_cast<int64_t>(std::ceil(seconds / ditSec - 1e-9)));
}

// Keying envelope: 1 inside a key-down stretch, raised-cosine edges of
// `edge` samples centred on its half-amplitude points.
void AddEnvelope(std::vector<float>& env, const KeyDown& k, double edge) {
  const int64_t n = static_cast<int64_t>(env.size());
  // Hard keying, which also keeps an edge of 0 out of the divisions below. Positions are clamped
  // because weighting can move a stretch's begin below sample 0.
  if (edge < 1) {
    for (int64_t i = std::max<int64_t>(0, k.begin); i < std::min(n, k.end); ++i) env[i] = 1;
    return;
  }
  // An edge of 240 samples on a stretch beginning at 1000 rises from 880 to 1120 and passes 0.5 at
  // 1000.
  const double half = edge / 2;
  const int64_t from = std::max<int64_t>(0, static_cast<int64_t>(std::floor(k.begin - half)));
  const int64_t to = std::min<int64_t>(n, static_cast<int64_t>(std::ceil(k.end + half)));
  for (int64_t i = from; i < to; ++i) {
    const double t = i + 0.5;
    double v = 1;
    if (t < k.begin + half) v = 0.5 - 0.5 * std::cos(kPi * std::clamp((t - (k.begin - half)) / edge, 0.0, 1.0));
    // The minimum of both edges matters for a stretch shorter than the edge, where the fall starts
    // before the rise is complete.
    if (t > k.end - half) v = std::min(v, 0.5 + 0.5 * std::cos(kPi * std::clamp((t - (k.end - half)) / edge, 0.0, 1.0)));
    // Neighbouring stretches may overlap in their edges; the maximum keeps the later one from
    // erasing the earlier one's tail.
    env[i] = static_cast<float>(std::max<double>(env[i], v));
  }
}

// The three random draws are made even when wander and fading are off, so changing those levels
// leaves the periods and phases of a seed alone.
void ChooseTrack(const BeaconParams& p, Truth& t) {
  uint64_t state = p.seed ^ 0x5DEECE66DULL;
  std::mt19937_64 rng(SplitMix(state));
  t.toneHz0 = p.toneHz;
  t.driftHzTotal = p.driftHzTotal;
  t.wanderPeriodSec = 30 + 60 * Uniform01(rng);
  // A sine of this amplitude has its steepest slope at exactly driftHzPerSecMax: 0.5 Hz/s with a
  // 60 s period gives about 4.8 Hz.
  t.wanderHz = p.driftHzPerSecMax * t.wanderPeriodSec / (2 * kPi);
  t.wanderPhase = 2 * kPi * Uniform01(rng);
  t.toneSteps = p.toneSteps;
  t.swingHz = p.swingHz;
  t.swingAtSec = p.swingAtSec;
  // This and the fading period are divisors later, so zero or negative values become 1.
  t.swingRiseSec = p.swingRiseSec > 0 ? p.swingRiseSec : 1;
  t.fadeDb = p.fadeDb;
  t.fadePeriodSec = p.fadePeriodSec > 0 ? p.fadePeriodSec : 1;
  t.fadePhase = 2 * kPi * Uniform01(rng);
  // Noise sigma relative to the nominal amplitude from the SNR, then one scale
  // so that the loudest tone peak plus the noise crest fits in [-1, 1].
  const double toneOverNoise = std::pow(10.0, p.snrDb / 10) * kNoiseBandHz / (p.sampleRate / 2.0);
  // A tone of peak A has power A²/2, and white noise spreads evenly up to half the sample rate. At
  // 48 kHz and 0 dB the ratio is 3000 / 24000 = 0.125, so sigma is sqrt(0.5 / 0.125) = 2
  // amplitudes.
  const double sigmaPerAmplitude = std::sqrt(0.5 / toneOverNoise);
  const double loudest = std::pow(10.0, std::abs(p.fadeDb) / 40);
  // Continuing that example without fading: 0.9 / (1 + 6 * 2) gives an amplitude of about 0.069
  // and a sigma of about 0.138.
  t.amplitude = kHeadroom / (loudest + kNoiseCrest * sigmaPerAmplitude);
  t.noiseSigma = t.amplitude * sigmaPerAmplitude;
}

}  // namespace

// Matches upper case only; Words converts before it asks.
std::string MorseCode(char c) {
  for (const MorseEntry& e : kMorse)
    if (e.c == c) return e.code;
  return {};
}

double Truth::ToneHz(int64_t n) const {
  const double sec = static_cast<double>(n) / sampleRate;
  // Runs from 0 at the first sample to 1 at the last; a recording of one sample would otherwise
  // divide by zero.
  const double along = samples > 1 ? static_cast<double>(n) / static_cast<double>(samples - 1) : 0;
  double hz = toneHz0 + driftHzTotal * along +
              wanderHz * (std::sin(2 * kPi * sec / wanderPeriodSec + wanderPhase) - std::sin(wanderPhase));
  for (const ToneStep& s : toneSteps) {
    if (sec >= s.atSec) hz += s.hz;
  }
  // Contributes almost nothing well before swingAtSec, half of swingHz at it, and nearly all of it
  // well after.
  if (swingHz != 0) hz += swingHz / 2 * (1 + std::tanh((sec - swingAtSec) / swingRiseSec));
  return hz;
}

double Truth::Amplitude(int64_t n) const {
  const double sec = static_cast<double>(n) / sampleRate;
  // The level moves by half of fadeDb either way: 6 dB means a factor between about 0.71 and 1.41.
  return amplitude * std::pow(10.0, fadeDb / 2 * std::sin(2 * kPi * sec / fadePeriodSec + fadePhase) / 20);
}

// The ideal grid, without the jitter, dah length, weighting and creep that KeyingClock applies.
// Positions in FrameTruth are sure to agree with it only when those are at their defaults.
int64_t Truth::SlotSample(int64_t slot) const { return std::llround(static_cast<double>(slot) * ditSamples); }

std::vector<float> RenderBeacon(const std::vector<std::string>& lines, const BeaconParams& p, Truth* truthOut) {
  Truth t;
  t.sampleRate = p.sampleRate;
  // 2880 samples at 48 kHz and 20 wpm.
  t.ditSamples = 1.2 * p.sampleRate / p.wpm;
  const double ditSec = 1.2 / p.wpm;

  std::vector<SlotSpan> keyed;
  std::vector<int64_t> lineSlots;  // begin, data begin and end of each frame
  int64_t slot = SlotsFor(p.leadSec, ditSec, 0);
  bool first = true;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    // Lines stay at least a word space apart, even with gapSec 0.
    if (!first) slot += SlotsFor(p.gapSec, ditSec, kWordGap);
    first = false;
    FrameTruth f;
    for (const std::string& w : words) f.text += (f.text.empty() ? "" : " ") + w;
    const int64_t begin = slot;
    const int64_t end = LayOutLine(words, slot, keyed, f.dataBeginSlot);
    f.dataSlots = end - f.dataBeginSlot;
    // Three entries per frame, added in step with t.frames; the loop below relies on that to index
    // by 3 * i.
    lineSlots.insert(lineSlots.end(), {begin, f.dataBeginSlot, end});
    t.frames.push_back(f);
    slot = end;
  }
  slot += SlotsFor(p.tailSec, ditSec, 0);
  // Needs all the spans and the tail first, because the creep is spread over the whole length.
  const KeyingClock clock(p, keyed, slot, t.ditSamples);
  t.samples = clock.Sample(slot);
  for (std::size_t i = 0; i < t.frames.size(); ++i) {
    t.frames[i].lineBegin = clock.Sample(lineSlots[3 * i]);
    t.frames[i].dataBegin = clock.Sample(lineSlots[3 * i + 1]);
    t.frames[i].dataEnd = clock.Sample(lineSlots[3 * i + 2]);
  }
  // The weighting is applied here but not to the frame positions above, so a key-down may begin
  // before its line's lineBegin.
  for (const SlotSpan& s : keyed) t.keyDowns.push_back({clock.Sample(s.begin, -1), clock.Sample(s.end, 1)});
  ChooseTrack(p, t);

  // Holds the envelope first; the loop below reads each value before overwriting it with audio.
  std::vector<float> out(static_cast<size_t>(t.samples), 0.0f);
  const double edge = kSoftEdgeSec * p.sampleRate * (1 - std::clamp(p.clickLevel, 0.0, 1.0));
  for (const KeyDown& k : t.keyDowns) AddEnvelope(out, k, edge);

  uint64_t state = p.seed;
  Gaussian noise(SplitMix(state));
  nco_crcf nco = nco_crcf_create(LIQUID_VCO);
  double amplitude = 0;
  for (int64_t n = 0; n < t.samples; ++n) {
    // Also true at n = 0, so frequency and amplitude are set before their first use.
    if (n % kTrackStep == 0) {
      // Tone and fading change slowly: taken at the middle of each short step.
      const int64_t mid = std::min(n + kTrackStep / 2, t.samples - 1);
      nco_crcf_set_frequency(nco, static_cast<float>(2 * kPi * t.ToneHz(mid) / p.sampleRate));
      amplitude = t.Amplitude(mid);
    }
    double v = 0;
    if (out[n] > 0) v = out[n] * amplitude * nco_crcf_cos(nco);
    // The oscillator steps during key-up as well, so the phase runs on through the gaps as with a
    // keyed carrier.
    nco_crcf_step(nco);
    // Drawn for each sample whether keyed or not, which keeps the noise sequence independent of
    // the text.
    v += t.noiseSigma * noise.Next();
    out[n] = static_cast<float>(std::clamp(v, -1.0, 1.0));
  }
  nco_crcf_destroy(nco);
  if (truthOut) *truthOut = std::move(t);
  return out;
}

// The order counts: clipping acts on the beacon and all added signals together, and the silences
// come last so that their zeros stay exact.
void AddInterference(std::vector<float>& audio, const Truth& truth, const Interference& in) {
  const double rate = truth.sampleRate;
  const auto amplitude = [&](double db) { return truth.amplitude * std::pow(10.0, db / 20); };
  const std::size_t n = audio.size();
  if (in.carrierHz > 0) {
    const double a = amplitude(in.carrierDb);
    for (std::size_t i = 0; i < n; ++i) audio[i] += static_cast<float>(a * std::cos(2 * kPi * in.carrierHz * i / rate + 1.0));
  }
  if (in.morseHz > 0 && !in.morseText.empty()) {
    BeaconParams p;
    p.wpm = in.morseWpm;
    p.toneHz = in.morseHz;
    p.sampleRate = truth.sampleRate;
    // Practically noiseless, so the second signal adds no noticeable noise of its own.
    p.snrDb = 200;
    p.leadSec = in.morseLeadSec;
    p.gapSec = 0.6;
    p.tailSec = 0;
    Truth other;
    const std::vector<float> morse = RenderBeacon(in.morseText, p, &other);
    // Dividing by the rendering's own amplitude undoes its headroom scaling. The text repeats to
    // fill the recording, and with no tail the lead silence is what separates the repeats.
    const double scale = amplitude(in.morseDb) / other.amplitude;
    for (std::size_t i = 0; i < n; ++i) audio[i] += static_cast<float>(scale * morse[i % morse.size()]);
  }
  if (in.humHz > 0) {
    const double a = amplitude(in.humDb);
    // A 50 Hz hum up to 3000 Hz has 60 partials, the second at half the level of the first.
    for (int k = 1; k * in.humHz <= in.humTopHz; ++k) {
      for (std::size_t i = 0; i < n; ++i) audio[i] += static_cast<float>(a / k * std::sin(2 * kPi * k * in.humHz * i / rate + 0.3 * k));
    }
  }
  // Relative to the beacon's nominal amplitude, so -6 clips at about half of it.
  if (in.clipDb != 0) {
    const float c = static_cast<float>(amplitude(in.clipDb));
    for (float& v : audio) v = std::clamp(v, -c, c);
  }
  for (const auto& [start, length] : in.silences) {
    // Stretches are cut to the recording: a start of -1 s with length 3 s silences the first 2 s.
    const auto from = std::min(n, static_cast<std::size_t>(std::max(0.0, start * rate)));
    const auto to = std::min(n, static_cast<std::size_t>(std::max(0.0, (start + length) * rate)));
    std::fill(audio.begin() + static_cast<std::ptrdiff_t>(from), audio.begin() + static_cast<std::ptrdiff_t>(to), 0.0f);
  }
}

bool WriteAudioFile(const std::string& path, const std::vector<float>& mono, int sampleRate, int format,
                    int channels) {
  if (channels < 1) return false;
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = format;
  if (!sf_format_check(&info)) return false;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  // Makes libsndfile saturate samples beyond full scale instead of letting them wrap in integer
  // formats; added interference can push samples that far.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  constexpr size_t kBlock = 1 << 14;
  std::vector<float> block;
  bool ok = true;
  for (size_t at = 0; at < mono.size() && ok; at += kBlock) {
    const size_t count = std::min(kBlock, mono.size() - at);
    block.resize(count * channels);
    // Frames are interleaved, so each sample is repeated once per channel.
    for (size_t i = 0; i < count; ++i) std::fill_n(block.begin() + i * channels, channels, mono[at + i]);
    ok = sf_writef_float(file, block.data(), static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
  }
  // The close comes first in the expression so that it also runs after a failed write. Empty audio
  // skips the loop and succeeds if the close does.
  return sf_close(file) == 0 && ok;
}

std::vector<std::string> RandomFrames(int count, uint64_t seed) {
  // One generator serves all the frames in turn, so a smaller count with the same seed gives the
  // first lines of a larger one.
  std::mt19937_64 rng(seed);
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) {
    std::string line = "HI HI";
    for (int g = 0; g < 23; ++g) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(rng() & 0xFF));
      line += ' ';
      line += hex;
    }
    frames.push_back(line);
  }
  return frames;
}

}  // namespace mrv::synth
