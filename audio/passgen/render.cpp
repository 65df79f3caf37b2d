/*
 * Renders a scene into one reference channel and the truth that goes with it. Key-down times are
 * fixed first, in seconds; the Mixer turns them into sound with noise and interference, and the
 * receiver and output stages then work on that buffer in place. The truth is computed from the
 * same times and the same sample clock, not measured from the sound. Random draws come from
 * streams named by purpose, so the noise does not shift when the keying changes.
 * Recording::Channel derives the other channel on demand, so just the reference is stored.
 */
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numeric>

#include "audio/passgen/morse.h"
#include "audio/passgen/random.h"
#include "audio/passgen/recording.h"

namespace mrv::passgen {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Frequency and fading change slowly: they are computed once every this many
// samples (under 4 ms at 8 kHz), the phase still advances every sample.
constexpr int kControlStep = 32;

double DbToAmplitude(double db) { return std::pow(10.0, db / 20.0); }

// The key-down envelope of a list of key-downs: raised-cosine edges centred
// on the half-amplitude points, or steps when the ramp is 0. Read with times
// that never go back.
class KeyEnvelope {
 public:
  KeyEnvelope(std::vector<KeyDown> downs, double rampSeconds) : downs_(std::move(downs)), ramp_(rampSeconds) {}

  // Keeps a cursor to the current key-down, which is what makes going back impossible. Only that
  // one key-down is evaluated, so the edges of two neighbours are never summed.
  double At(double t) {
    const double half = 0.5 * ramp_;
    while (next_ < downs_.size() && downs_[next_].end + half <= t) ++next_;
    if (next_ >= downs_.size()) return 0;
    const KeyDown& down = downs_[next_];
    // Between key-downs, before the next rising edge starts.
    if (t < down.begin - half) return 0;
    // Steps are handled here because the edges below divide by the ramp.
    if (ramp_ <= 0) return t >= down.begin && t < down.end ? 1 : 0;
    // The edge spans half a ramp on either side of the nominal time. With a 5 ms ramp and a begin
    // at 1 s it starts at 0.9975 s, is at one half at 1 s and reaches 1 at 1.0025 s.
    if (t < down.begin + half) return Edge((t - (down.begin - half)) / ramp_);
    if (t < down.end - half) return 1;
    return Edge(((down.end + half) - t) / ramp_);
  }

 private:
  static double Edge(double x) { return 0.5 - 0.5 * std::cos(3.141592653589793 * std::clamp(x, 0.0, 1.0)); }

  std::vector<KeyDown> downs_;
  double ramp_;
  std::size_t next_ = 0;
};

// One section of an IIR filter (the audio EQ cookbook's forms).
class Biquad {
 public:
  static Biquad LowPass(double hz, double q, double rate) { return Make(hz, q, rate, false); }
  static Biquad HighPass(double hz, double q, double rate) { return Make(hz, q, rate, true); }

  // Transposed direct form II, with the history in z1_ and z2_. The order matters: z1_ takes the
  // old z2_ before that is replaced.
  double Step(double x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  // The coefficients are divided by a0, so Step needs no division. The low-pass has gain 1 at 0
  // Hz; the high-pass has gain 0 there, since its b coefficients sum to 0.
  static Biquad Make(double hz, double q, double rate, bool high) {
    const double w = kTwoPi * hz / rate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (high ? (1 + c) : (1 - c)) / 2 / a0;
    f.b1_ = (high ? -(1 + c) : (1 - c)) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
  }

  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// The SSB filter: fourth-order Butterworth high-pass and low-pass.
class SsbFilter {
 public:
  // The two Q values are those of a fourth-order Butterworth split into two sections. Their
  // product is 0.707, which puts each corner frequency at -3 dB.
  SsbFilter(double lowHz, double highHz, double rate)
      : stages_{Biquad::HighPass(lowHz, 0.5412, rate), Biquad::HighPass(lowHz, 1.3066, rate),
                Biquad::LowPass(highHz, 0.5412, rate), Biquad::LowPass(highHz, 1.3066, rate)} {}
  double Step(double x) {
    // By reference, since each stage must keep its history from sample to sample.
    for (Biquad& stage : stages_) x = stage.Step(x);
    return x;
  }

 private:
  Biquad stages_[4];
};

// A receiver AGC: a peak follower with fast attack and slow release, and a
// gain that brings the followed level to the beacon's key-down level, up to
// a limit. Between key-downs and after noise bursts the gain swells and sinks.
class Agc {
 public:
  // The time constants become per-sample factors: after attackSeconds or releaseSeconds the level
  // has covered about 63% of a step. It starts at the reference, so the gain begins at 1 (or at
  // the limit, if that is lower) without a swell at the start.
  Agc(double referenceLevel, double attackSeconds, double releaseSeconds, double maxGainDb, double rate)
      : reference_(referenceLevel),
        attack_(1 - std::exp(-1 / (attackSeconds * rate))),
        release_(1 - std::exp(-1 / (releaseSeconds * rate))),
        maxGain_(DbToAmplitude(maxGainDb)),
        level_(referenceLevel) {}
  double Step(double x) {
    const double a = std::abs(x);
    // A sample above the level pulls it up at the attack rate, one below lets it sink at the
    // release rate.
    level_ += (a - level_) * (a > level_ ? attack_ : release_);
    // The level already includes this sample. At twice the reference the gain is 0.5; in silence
    // the small floor avoids a division by 0 and the limit takes over.
    return x * std::min(reference_ / std::max(level_, 1e-12), maxGain_);
  }

 private:
  double reference_, attack_, release_, maxGain_, level_;
};

struct KeyedPass {
  double origin = 0;                 // the pass's first key-down
  std::vector<KeyedText> frames;
  double end = 0;                    // its last key-down's end
};

// Turns the passes into key-down times in seconds. Each pass starts startSeconds after the last
// key-down of the one before, so lengthening one pass moves those after it.
std::vector<KeyedPass> KeyPasses(const Scene& scene) {
  std::vector<KeyedPass> keyed;
  double previousEnd = 0;
  for (std::size_t p = 0; p < scene.passes.size(); ++p) {
    const PassScene& pass = scene.passes[p];
    KeyedPass out;
    out.origin = previousEnd + pass.startSeconds;
    double units = 0;
    // NominalUnits leaves out the space after a line, so a word space of 7 is added for each: a
    // line "E" counts 1 + 7 = 8.
    for (const std::string& line : pass.lines) units += NominalUnits(line) + 7;
    // The pass number is part of the stream's name, so more draws in one pass leave the keying
    // seeds of the others unchanged.
    Keyer keyer(pass.keyer, units, Random::For(scene.seed, "keying" + std::to_string(p)).Next());
    double at = out.origin;
    for (std::size_t i = 0; i < pass.lines.size(); ++i) {
      out.frames.push_back(keyer.Key(pass.lines[i], at));
      // There may be fewer pauses than lines; a line without one is followed directly at the
      // keyer's `next`.
      at = out.frames.back().next + (i < pass.pauses.size() ? pass.pauses[i] : 0);
    }
    // A pass without lines ends where it starts. Otherwise the last line must have at least one
    // key-down, as back() needs an element.
    out.end = out.frames.empty() ? out.origin : out.frames.back().downs.back().end;
    previousEnd = out.end;
    keyed.push_back(std::move(out));
  }
  return keyed;
}

// The other station: messages keyed one after another until `until`.
std::vector<KeyDown> KeyOtherMorse(const OtherMorseScene& other, std::uint64_t seed, double until) {
  double units = 0;
  for (const std::string& message : other.messages) units += NominalUnits(message) + 7;
  Keyer keyer(other.keyer, units, seed);
  std::vector<KeyDown> downs;
  double at = other.startSeconds;
  // A message that starts before `until` is keyed in full and may run past it; the mixer simply
  // never reads that far.
  for (std::size_t i = 0; i < other.messages.size() && at < until; ++i) {
    KeyedText keyed = keyer.Key(other.messages[i], at);
    downs.insert(downs.end(), keyed.downs.begin(), keyed.downs.end());
    // The gaps are reused in turn when there are more messages than gaps, so a scene with messages
    // needs at least one gap.
    at = keyed.next + other.gaps[i % other.gaps.size()];
  }
  return downs;
}

double Duration(const Scene& scene, const std::vector<KeyedPass>& passes) {
  if (passes.empty()) return scene.tailSeconds;
  const KeyedPass& last = passes.back();
  // A cut ends the recording inside the last frame of the last pass, and the tail is dropped. A
  // frame keyed from 10 s to 50 s with a fraction of 0.25 ends the recording at 20 s.
  if (scene.cutFraction && !last.frames.empty()) {
    const KeyedText& frame = last.frames.back();
    return frame.downs.front().begin + *scene.cutFraction * (frame.downs.back().end - frame.downs.front().begin);
  }
  return last.end + scene.tailSeconds;
}

// Everything of the scene that sounds, at one sample clock.
class Mixer {
 public:
  // Scene and passes are kept by reference and must outlive the mixer. `fsTrue` is the sample rate
  // with the clock offset included, so a sample's index divided by it is the scene's time.
  Mixer(const Scene& scene, const std::vector<KeyedPass>& passes, double duration, double fsTrue,
        double amplitude, double sigma)
      : scene_(scene), passes_(passes), fs_(fsTrue), amplitude_(amplitude), sigma_(sigma),
        noise_(Random::For(scene.seed, "noise")) {
    for (const KeyedPass& pass : passes) {
      std::vector<KeyDown> downs;
      for (const KeyedText& frame : pass.frames) downs.insert(downs.end(), frame.downs.begin(), frame.downs.end());
      // beacons_.size() is read before the element is added, so it is the index of the current
      // pass.
      beacons_.push_back({KeyEnvelope(std::move(downs), scene.passes[beacons_.size()].keyer.rampSeconds)});
    }
    if (scene.otherMorse) {
      other_.emplace(KeyOtherMorse(*scene.otherMorse, Random::For(scene.seed, "other-keying").Next(), duration),
                     scene.otherMorse->keyer.rampSeconds);
    }
    bursts_ = scene.receiver.bursts;
    // Burst moves through the list in one direction, so it has to be in order of time.
    std::sort(bursts_.begin(), bursts_.end(), [](const NoiseBurst& a, const NoiseBurst& b) { return a.time < b.time; });
  }

  // Fills `out` from sample `first` on.
  void Mix(std::int64_t first, std::vector<float>& out) {
    // Phases, envelopes, bursts and noise carry on from the previous call, so successive calls
    // must cover consecutive samples; `first` sets nothing but the time.
    const std::int64_t count = static_cast<std::int64_t>(out.size());
    for (std::int64_t n = 0; n < count; ++n) {
      const double t = static_cast<double>(first + n) / fs_;
      // The count is relative to this call, so its first sample always sets frequency and gain
      // before they are used.
      if (n % kControlStep == 0) Control(t);
      // One Gaussian is drawn for each sample whatever the burst factor, so bursts scale the noise
      // without changing its sequence.
      double x = sigma_ * Burst(t) * noise_.Gauss();
      for (std::size_t p = 0; p < beacons_.size(); ++p) {
        Beacon& beacon = beacons_[p];
        // The phase is accumulated rather than computed from t, so a drifting frequency causes no
        // jump. It also advances while the key is up, which keeps the tone coherent from one
        // key-down to the next.
        beacon.phase = std::fmod(beacon.phase + kTwoPi * beacon.hz / fs_, kTwoPi);
        const double env = beacon.envelope.At(t);
        if (env > 0) x += amplitude_ * beacon.gain * env * std::sin(beacon.phase);
      }
      if (scene_.carrier) {
        carrierPhase_ = std::fmod(carrierPhase_ + kTwoPi * scene_.carrier->hz / fs_, kTwoPi);
        // Neither keyed nor faded; its level is relative to the beacon's key-down amplitude before
        // fading.
        x += amplitude_ * DbToAmplitude(scene_.carrier->levelDb) * std::sin(carrierPhase_);
      }
      if (other_) {
        otherPhase_ = std::fmod(otherPhase_ + kTwoPi * scene_.otherMorse->hz / fs_, kTwoPi);
        const double env = other_->At(t);
        if (env > 0) x += amplitude_ * DbToAmplitude(scene_.otherMorse->levelDb) * env * std::sin(otherPhase_);
      }
      out[static_cast<std::size_t>(n)] = static_cast<float>(x);
    }
  }

 private:
  struct Beacon {
    KeyEnvelope envelope;
    double phase = 0, hz = 0, gain = 0;
  };

  void Control(double t) {
    for (std::size_t p = 0; p < beacons_.size(); ++p) {
      // Drift and fading run on the pass's own time, which is negative before its first key-down.
      const double local = t - passes_[p].origin;
      beacons_[p].hz = scene_.passes[p].tone.Hz(local);
      beacons_[p].gain = DbToAmplitude(scene_.passes[p].fading.GainDb(local));
    }
  }

  // The noise's amplitude factor: 1, or more inside a burst (smooth edges).
  double Burst(double t) {
    while (nextBurst_ < bursts_.size() && bursts_[nextBurst_].time + bursts_[nextBurst_].seconds < t) ++nextBurst_;
    // Finished bursts have been skipped. If two overlap, the one that starts first counts alone
    // until it ends.
    if (nextBurst_ >= bursts_.size()) return 1;
    const NoiseBurst& burst = bursts_[nextBurst_];
    if (t < burst.time) return 1;
    const double shape = std::sin(3.141592653589793 * (t - burst.time) / burst.seconds);
    // The squared sine rises from 0 to 1 and back, so the factor meets 1 at both ends. A burst of
    // 20 dB peaks at 1 + 9 = 10 in its middle.
    return 1 + (DbToAmplitude(burst.levelDb) - 1) * shape * shape;
  }

  const Scene& scene_;
  const std::vector<KeyedPass>& passes_;
  double fs_, amplitude_, sigma_;
  Random noise_;
  std::vector<Beacon> beacons_;
  std::optional<KeyEnvelope> other_;
  std::vector<NoiseBurst> bursts_;
  std::size_t nextBurst_ = 0;
  double carrierPhase_ = 0, otherPhase_ = 0;
};

// Mains hum: each harmonic a rotating phasor, renormalised now and then so
// that rounding does not let its amplitude creep over a long recording.
void AddHum(const HumScene& hum, double toneAmplitude, double fsTrue, int rate, std::vector<float>& x) {
  // The scale gives the listed harmonics together the power of one sine with the amplitude
  // toneAmplitude times levelDb. Two equal harmonics of 1 give a power of 1, so each gets that
  // amplitude divided by the square root of 2.
  double power = 0;
  for (const double h : hum.harmonics) power += h * h / 2;
  const double scale = toneAmplitude * DbToAmplitude(hum.levelDb) / std::sqrt(2 * power);
  std::vector<std::complex<double>> phasor, step;
  // Element k is harmonic k + 1. Those at or above half the sample rate are left out, as they
  // would fold back to wrong frequencies.
  for (std::size_t k = 0; k < hum.harmonics.size() && hum.mainsHz * static_cast<double>(k + 1) < 0.5 * rate; ++k) {
    phasor.push_back(std::polar(scale * hum.harmonics[k], hum.phases[k]));
    step.push_back(std::polar(1.0, kTwoPi * hum.mainsHz * static_cast<double>(k + 1) / fsTrue));
  }
  for (std::size_t n = 0; n < x.size(); ++n) {
    double y = 0;
    for (std::size_t k = 0; k < phasor.size(); ++k) {
      // Read before the rotation, so the first sample has exactly the scene's phase.
      y += phasor[k].imag();
      phasor[k] *= step[k];
    }
    x[n] += static_cast<float>(y);
    if (n % 4096 == 4095) {
      for (std::size_t k = 0; k < phasor.size(); ++k) phasor[k] *= scale * hum.harmonics[k] / std::abs(phasor[k]);
    }
  }
}

void Clip(Clipping clipping, double level, std::vector<float>& x) {
  float peak = 0;
  for (const float v : x) peak = std::max(peak, std::abs(v));
  // The threshold is relative to the signal's own peak. With a peak of 0.8 and a level of 0.5 it
  // is 0.4: hard clipping turns 0.8 into 0.4, soft clipping into 0.4 * tanh(2), about 0.386.
  const double c = level * peak;
  // An all-zero signal has nothing to clip, and tanh would divide by 0.
  if (c <= 0) return;
  for (float& v : x) {
    v = static_cast<float>(clipping == Clipping::kHard ? std::clamp(static_cast<double>(v), -c, c) : c * std::tanh(v / c));
  }
}

// Scene time to the nearest sample. At 48000 Hz and a clock offset of 0.0001, 10 s is sample
// 480048.
std::int64_t ToSample(double seconds, double fsTrue) { return static_cast<std::int64_t>(std::llround(seconds * fsTrue)); }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// A counter-based Gaussian: the extra noise of the noisier channel, readable
// at any sample without rendering those before it.
double HashGauss(std::uint64_t seed, std::int64_t n) {
  // A fresh generator per sample makes the value depend on seed and index alone, so the result is
  // the same however the caller splits the recording into blocks.
  Random random(seed ^ (static_cast<std::uint64_t>(n) * 0xD1B54A32D192ED03ull));
  return random.Gauss();
}

}  // namespace

void Recording::Channel(int channel, std::int64_t begin, std::int64_t count, float* out) const {
  // Independent noise adds in power, so the extra part is what is missing to the wanted total: 3
  // dB more means a factor of about 2, hence an extra sigma of about 1 times noiseSigma. Negative
  // values add nothing.
  const double extra = noiseSigma * std::sqrt(std::max(std::pow(10.0, scene.extraNoiseDb / 10.0) - 1, 0.0));
  const std::uint64_t extraSeed = Random::For(scene.seed, "extra-noise").Next();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t n = begin + i;
    // There is no range check: begin and count must stay within `samples`.
    const float x = reference[static_cast<std::size_t>(n)];
    float y = x;
    if (channel != scene.referenceChannel) {
      switch (scene.channels) {
        case ChannelMode::kMono:
        case ChannelMode::kSame: break;
        case ChannelMode::kSilent: y = 0; break;
        case ChannelMode::kInverted: y = -x; break;
        // Clamped because this noise is added after the output stage has set the headroom.
        case ChannelMode::kNoisier: y = std::clamp(static_cast<float>(x + extra * HashGauss(extraSeed, n)), -1.0f, 1.0f); break;
      }
    }
    // The reference already holds zeros here, but the noisier channel would have filled them with
    // its own noise.
    for (const TruthSpan& span : dropouts) {
      if (n >= span.begin && n < span.end) y = 0;
    }
    out[i] = y;
  }
}

namespace {

// The beacon's key-down amplitude A and the noise's sigma for the scene's
// SNR: A^2/2 against the noise power in 3 kHz, sigma^2 * 3000 / (rate / 2),
// the two together making levelRms.
struct Levels {
  // Both values are before the output gain; Render scales them for the truth.
  double sigma = 0;
  double amplitude = 0;
};

Levels LevelsOf(const Scene& scene) {
  const double snr = std::pow(10.0, scene.snrDb / 10.0);
  // The share of the white noise that falls into 3 kHz. At 48000 Hz it is 0.125, so with 0 dB and
  // a levelRms of 0.1 sigma is about 0.0943 and the amplitude 0.0471; the powers 0.00889 and
  // 0.00111 add up to 0.01.
  const double bandShare = 6000.0 / scene.rate;
  Levels levels;
  levels.sigma = scene.levelRms / std::sqrt(1 + snr * bandShare);
  levels.amplitude = std::sqrt(2 * snr * bandShare) * levels.sigma;
  return levels;
}

// After the receiver's input: its filter and AGC, then hum and clipping on
// the way to the sound card.
void AfterTheInput(const Scene& scene, const Levels& levels, double fsTrue, std::vector<float>& x) {
  // The order is part of the model: hum joins after filter and AGC, so neither weakens it, and
  // clipping comes last, so it acts on the sum.
  const ReceiverScene& rx = scene.receiver;
  if (rx.filter) {
    SsbFilter filter(rx.lowHz, rx.highHz, fsTrue);
    for (float& v : x) v = static_cast<float>(filter.Step(v));
  }
  if (rx.agc) {
    // The key-down level the AGC holds: the tone and the noise the filter lets through.
    const double passed = rx.filter ? std::min(std::sqrt((rx.highHz - rx.lowHz) / (0.5 * fsTrue)), 1.0) : 1.0;
    Agc agc(levels.amplitude + 1.5 * levels.sigma * passed, rx.attackSeconds, rx.releaseSeconds, rx.maxGainDb, fsTrue);
    for (float& v : x) v = static_cast<float>(agc.Step(v));
  }
  if (scene.hum) AddHum(*scene.hum, levels.amplitude, fsTrue, scene.rate, x);
  if (scene.clipping != Clipping::kNone) Clip(scene.clipping, scene.clipLevel, x);
}

// The output stage: what peaks over 0.9 of full scale is turned down as a
// whole, so that nothing of the written file clips unasked. Returns the gain.
double OutputStage(std::vector<float>& x) {
  float peak = 0;
  for (const float v : x) peak = std::max(peak, std::abs(v));
  if (peak <= 0.9f) return 1.0;
  // A peak of 1.8 gives a gain of 0.5. Quieter recordings are left alone, not raised.
  const double gain = 0.9 / peak;
  for (float& v : x) v = static_cast<float>(v * gain);
  return gain;
}

// Borrowed pointers into the scene and the keyed passes, both of which must stay alive and unmoved
// while these are in use.
struct FrameRef {
  const KeyedText* keyed;
  const PassScene* pass;
  const std::string* text;
};

// Numbers the frames through all passes: after a pass of three lines, the next pass starts at 3.
// Dropout::frame and TruthFrame::index both count this way.
std::vector<FrameRef> AllFrames(const Scene& scene, const std::vector<KeyedPass>& passes) {
  std::vector<FrameRef> frames;
  for (std::size_t p = 0; p < passes.size(); ++p) {
    for (std::size_t i = 0; i < passes[p].frames.size(); ++i) {
      frames.push_back({&passes[p].frames[i], &scene.passes[p], &scene.passes[p].lines[i]});
    }
  }
  return frames;
}

// The dropouts in samples, in order, and silenced in the reference channel.
void PlaceDropouts(const Scene& scene, const std::vector<FrameRef>& frames, double fsTrue, Recording& rec) {
  for (const Dropout& dropout : scene.dropouts) {
    if (dropout.frame < 0 || dropout.frame >= static_cast<int>(frames.size())) continue;
    const KeyedText& frame = *frames[static_cast<std::size_t>(dropout.frame)].keyed;
    const double begin = frame.downs.front().begin + dropout.fraction * (frame.downs.back().end - frame.downs.front().begin);
    // The end is clipped to the recording. A dropout that starts after a cut thus ends before it
    // begins and is discarded below; std::fill needs begin not after end.
    const TruthSpan span{ToSample(begin, fsTrue), std::min(ToSample(begin + dropout.seconds, fsTrue), rec.samples)};
    if (span.begin < span.end) rec.dropouts.push_back(span);
  }
  std::sort(rec.dropouts.begin(), rec.dropouts.end(), [](const TruthSpan& a, const TruthSpan& b) { return a.begin < b.begin; });
  for (const TruthSpan& span : rec.dropouts) {
    std::fill(rec.reference.begin() + span.begin, rec.reference.begin() + span.end, 0.0f);
  }
}

// Frames and their key-downs, up to the recording's end.
void FrameTruth(const std::vector<FrameRef>& frames, double fsTrue, Recording& rec) {
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const KeyedText& keyed = *frames[f].keyed;
    TruthFrame frame;
    frame.index = static_cast<int>(f);
    // wordFirst is used as the index of each word's first key-down. The line is words 0 and 1 and
    // the data starts at word 2, so every text needs at least three words.
    frame.lineBegin = ToSample(keyed.downs[keyed.wordFirst[0]].begin, fsTrue);
    // Frames are in order of time, so none after this one can have started either.
    if (frame.lineBegin >= rec.samples) break;
    frame.lineEnd = ToSample(keyed.downs[keyed.wordFirst[2] - 1].end, fsTrue);
    frame.dataBegin = ToSample(keyed.downs[keyed.wordFirst[2]].begin, fsTrue);
    frame.end = ToSample(keyed.downs.back().end, fsTrue);
    frame.ditSamples = keyed.ditSeconds * fsTrue;
    frame.text = *frames[f].text;
    const double halfRamp = 0.5 * frames[f].pass->keyer.rampSeconds;
    // Key-down times are half-amplitude points; the last falling edge needs another half ramp to
    // fit in the recording.
    frame.complete = ToSample(keyed.downs.back().end + halfRamp, fsTrue) <= rec.samples;
    for (const TruthSpan& span : rec.dropouts) {
      // Half-open ranges: a dropout that ends exactly where the line begins does no harm.
      if (span.begin < frame.end && span.end > frame.lineBegin) frame.complete = false;
    }
    for (const KeyDown& down : keyed.downs) {
      const std::int64_t begin = ToSample(down.begin, fsTrue);
      if (begin >= rec.samples) break;
      // A key-down running over the recording's end is kept, shortened to it.
      rec.elements.push_back({frame.index, begin, std::min(ToSample(down.end, fsTrue), rec.samples)});
    }
    rec.frames.push_back(std::move(frame));
  }
}

// The beacon's tone every 10 ms of the file from each pass's first key-down
// to its last, in the file's Hz.
void ToneTruth(const Scene& scene, const std::vector<KeyedPass>& passes, double fsTrue, Recording& rec) {
  for (std::size_t p = 0; p < passes.size(); ++p) {
    if (passes[p].frames.empty()) continue;
    const std::int64_t first = ToSample(passes[p].origin, fsTrue);
    const std::int64_t last = std::min(ToSample(passes[p].end, fsTrue), rec.samples - 1);
    // Rounds up to the first 10 ms step not before the first key-down. At 8000 Hz and sample 1234
    // that is k = 16, sample 1280.
    for (std::int64_t k = (first * 100 + scene.rate - 1) / scene.rate;; ++k) {
      const std::int64_t sample = static_cast<std::int64_t>(std::llround(static_cast<double>(k) * scene.rate / 100.0));
      if (sample > last) break;
      const double local = static_cast<double>(sample) / fsTrue - passes[p].origin;
      // The file is labelled with the nominal rate, so its pitch is off by the clock's error: with
      // an offset of 0.0001, 1000 Hz reads as about 999.9 Hz.
      rec.tones.push_back({sample, scene.passes[p].tone.Hz(local) / (1 + scene.clockOffset),
                           rec.beaconAmplitude * DbToAmplitude(scene.passes[p].fading.GainDb(local))});
    }
  }
}

}  // namespace

Recording Render(const Scene& scene) {
  Recording rec;
  rec.scene = scene;
  rec.rate = scene.rate;
  rec.channelCount = scene.channels == ChannelMode::kMono ? 1 : 2;
  // Samples are taken at this rate while the file states scene.rate; every conversion between
  // seconds and samples must use this one.
  const double fsTrue = scene.rate * (1 + scene.clockOffset);
  const std::vector<KeyedPass> passes = KeyPasses(scene);
  const double duration = Duration(scene, passes);
  // At least one sample, so that even an empty scene gives a buffer.
  rec.samples = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(duration * fsTrue)));

  const Levels levels = LevelsOf(scene);
  rec.reference.assign(static_cast<std::size_t>(rec.samples), 0.0f);
  Mixer(scene, passes, duration, fsTrue, levels.amplitude, levels.sigma).Mix(0, rec.reference);
  AfterTheInput(scene, levels, fsTrue, rec.reference);
  rec.outputGain = OutputStage(rec.reference);
  // The truth speaks of the written scale, so the gain must be known first; ToneTruth and
  // Recording::Channel read these two fields.
  rec.noiseSigma = levels.sigma * rec.outputGain;
  rec.beaconAmplitude = levels.amplitude * rec.outputGain;

  const std::vector<FrameRef> frames = AllFrames(scene, passes);
  // Comes after the output stage, so dropouts are exact zeros, and before FrameTruth, which reads
  // them to mark frames incomplete.
  PlaceDropouts(scene, frames, fsTrue, rec);
  FrameTruth(frames, fsTrue, rec);
  ToneTruth(scene, passes, fsTrue, rec);

  rec.params = Describe(scene);
  rec.params.emplace_back("beacon_amplitude", Number(rec.beaconAmplitude));
  rec.params.emplace_back("output_gain", Number(rec.outputGain));
  rec.params.emplace_back("duration_s", Number(duration));
  return rec;
}

}  // namespace mrv::passgen
