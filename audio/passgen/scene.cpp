/*
 * Evaluates a pass's tone and fading at a time t, and flattens a whole scene into text rows. The
 * tone is a base frequency plus a centred Doppler curve, one-sided residual steps and lasting
 * jumps; the fading is a gain in dB. Neither keeps state, so times may be asked for in any order.
 * Describe walks the scene in a fixed order and collects its rows in a ParamList, leaving out
 * those of optional parts that are absent.
 */
#include "audio/passgen/scene.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace mrv::passgen {

// Centred on zero: the value runs from -span/2 to +span/2 and is 0 at `time`. tau divides, so it
// must not be 0.
double SCurve::At(double t) const { return 0.5 * span * std::tanh((t - time) / tau); }

double ToneTrack::Hz(double t) const {
  double hz = baseHz + doppler.At(t);
  // Half the span is added back so that a residual starts from 0 instead of -span/2: with a span
  // of 20 Hz it adds about 0 long before its time, 10 at it and 20 long after.
  for (const SCurve& residual : residuals) hz += residual.At(t) + 0.5 * residual.span;
  for (const ToneJump& jump : jumps) {
    // A jump counts from its own instant on and stays; several add up, whatever their order in the
    // vector.
    if (t >= jump.time) hz += jump.hz;
  }
  return hz;
}

double Fading::GainDb(double t) const {
  constexpr double kTwoPi = 6.283185307179586;
  // The weights 0.7 and 0.3 sum to 1, so the sinusoids stay within half of depthDb either way: 6
  // dB gives -3 to +3. Both periods divide and must not be 0.
  double db = 0.5 * depthDb * (0.7 * std::sin(kTwoPi * t / period1 + phase1) + 0.3 * std::sin(kTwoPi * t / period2 + phase2));
  for (const FadeDip& dip : dips) {
    const double x = (t - dip.time) / dip.widthSeconds;
    // A dip is a Gaussian in dB: its full depth at dip.time, about 37% of it one width away. From
    // six widths on the factor is at most exp(-36), some 2e-16, so the term is skipped.
    if (std::abs(x) < 6) db -= dip.depthDb * std::exp(-x * x);
  }
  return db;
}

}  // namespace mrv::passgen

namespace mrv::passgen {

const char* ContainerName(Container container) {
  switch (container) {
    case Container::kWav16: return "wav";
    case Container::kFlac: return "flac";
    case Container::kOggVorbis: return "ogg";
    case Container::kUlaw: return "ulaw";
  }
  return "?";
}

const char* ChannelModeName(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::kMono: return "mono";
    case ChannelMode::kSame: return "same";
    case ChannelMode::kSilent: return "silent";
    case ChannelMode::kInverted: return "inverted";
    case ChannelMode::kNoisier: return "noisier";
  }
  return "?";
}

namespace {

class ParamList {
 public:
  void Add(const std::string& name, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    rows_.emplace_back(name, text);
  }
  void Add(const std::string& name, const std::string& value) { rows_.emplace_back(name, value); }
  // One row per field of each item: STEM<i>_<suffix>.
  template <typename T>
  void AddEach(const std::string& stem, const std::vector<T>& items,
               std::initializer_list<std::pair<const char*, double T::*>> fields) {
    // Rows are grouped by item, not by field: residual0_time_s, residual0_span_hz,
    // residual0_tau_s, then residual1_time_s. An empty vector adds none.
    for (std::size_t i = 0; i < items.size(); ++i) {
      for (const auto& [suffix, member] : fields) Add(stem + std::to_string(i) + "_" + suffix, items[i].*member);
    }
  }
  // Moves the rows out, so it must be the last call on the list.
  std::vector<std::pair<std::string, std::string>> Take() { return std::move(rows_); }

 private:
  std::vector<std::pair<std::string, std::string>> rows_;
};

void AddKeyer(ParamList& list, const std::string& prefix, const KeyerStyle& keyer) {
  list.Add(prefix + "wpm", keyer.wpm);
  list.Add(prefix + "dah_ratio", keyer.dahRatio);
  list.Add(prefix + "jitter", keyer.jitter);
  list.Add(prefix + "weighting_dits", keyer.weighting);
  list.Add(prefix + "creep", keyer.creep);
  list.Add(prefix + "ramp_ms", keyer.rampSeconds * 1000);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> Describe(const Scene& scene) {
  ParamList list;
  std::string impairments;
  for (const std::string& name : scene.impairments) impairments += (impairments.empty() ? "" : ",") + name;
  list.Add("impairments", impairments.empty() ? "-" : impairments);
  list.Add("level_rms", scene.levelRms);
  list.Add("tail_s", scene.tailSeconds);
  list.Add("passes", static_cast<double>(scene.passes.size()));
  for (std::size_t p = 0; p < scene.passes.size(); ++p) {
    const PassScene& pass = scene.passes[p];
    const std::string prefix = "pass" + std::to_string(p) + "_";
    list.Add(prefix + "start_s", pass.startSeconds);
    AddKeyer(list, prefix, pass.keyer);
    list.Add(prefix + "tone_center_hz", pass.tone.baseHz);
    list.Add(prefix + "doppler_span_hz", pass.tone.doppler.span);
    list.Add(prefix + "doppler_center_s", pass.tone.doppler.time);
    list.Add(prefix + "doppler_tau_s", pass.tone.doppler.tau);
    // The slope at the curve's centre with its sign dropped: a span of -40 Hz and a tau of 20 s
    // give 1 Hz/s.
    list.Add(prefix + "doppler_max_slope_hz_s", std::abs(pass.tone.doppler.span) / (2 * pass.tone.doppler.tau));
    list.AddEach<SCurve>(prefix + "residual", pass.tone.residuals,
                         {{"time_s", &SCurve::time}, {"span_hz", &SCurve::span}, {"tau_s", &SCurve::tau}});
    list.AddEach<ToneJump>(prefix + "retune", pass.tone.jumps, {{"time_s", &ToneJump::time}, {"hz", &ToneJump::hz}});
    list.Add(prefix + "fade_depth_db", pass.fading.depthDb);
    list.Add(prefix + "fade_period1_s", pass.fading.period1);
    list.Add(prefix + "fade_period2_s", pass.fading.period2);
    list.AddEach<FadeDip>(prefix + "dip", pass.fading.dips,
                          {{"time_s", &FadeDip::time}, {"depth_db", &FadeDip::depthDb}, {"width_s", &FadeDip::widthSeconds}});
    list.Add(prefix + "frames", static_cast<double>(pass.lines.size()));
    // Only pauses between frames are listed, so one after the last frame is left out. Comparing i
    // + 1 with size(), rather than i with size() - 1, keeps the unsigned count from wrapping when
    // a pass has no lines.
    for (std::size_t i = 0; i + 1 < pass.lines.size() && i < pass.pauses.size(); ++i) {
      // Zero pauses are dropped but the numbering stays: pauses of 0 and 2 give just pause1_s.
      if (pass.pauses[i] > 0) list.Add(prefix + "pause" + std::to_string(i) + "_s", pass.pauses[i]);
    }
  }
  if (scene.passes.empty()) list.Add("idle_tone_hz", scene.idleToneHz);
  if (scene.carrier) {
    list.Add("carrier_hz", scene.carrier->hz);
    list.Add("carrier_level_db", scene.carrier->levelDb);
  }
  if (scene.otherMorse) {
    list.Add("other_hz", scene.otherMorse->hz);
    list.Add("other_level_db", scene.otherMorse->levelDb);
    list.Add("other_start_s", scene.otherMorse->startSeconds);
    AddKeyer(list, "other_", scene.otherMorse->keyer);
  }
  if (scene.hum) {
    list.Add("hum_mains_hz", scene.hum->mainsHz);
    list.Add("hum_level_db", scene.hum->levelDb);
    list.Add("hum_harmonics", static_cast<double>(scene.hum->harmonics.size()));
  }
  if (scene.clipping != Clipping::kNone) {
    list.Add("clip_mode", scene.clipping == Clipping::kHard ? "hard" : "soft");
    list.Add("clip_level", scene.clipLevel);
  }
  if (scene.receiver.filter) {
    list.Add("filter_low_hz", scene.receiver.lowHz);
    list.Add("filter_high_hz", scene.receiver.highHz);
  }
  if (scene.receiver.agc) {
    list.Add("agc_attack_ms", scene.receiver.attackSeconds * 1000);
    list.Add("agc_release_ms", scene.receiver.releaseSeconds * 1000);
    list.Add("agc_max_gain_db", scene.receiver.maxGainDb);
  }
  list.AddEach<NoiseBurst>("burst", scene.receiver.bursts,
                           {{"time_s", &NoiseBurst::time}, {"length_s", &NoiseBurst::seconds}, {"level_db", &NoiseBurst::levelDb}});
  // Written out field by field because frame is an int, and AddEach takes pointers to double
  // members only.
  for (std::size_t i = 0; i < scene.dropouts.size(); ++i) {
    const std::string name = "dropout" + std::to_string(i) + "_";
    list.Add(name + "frame", scene.dropouts[i].frame);
    list.Add(name + "fraction", scene.dropouts[i].fraction);
    list.Add(name + "length_s", scene.dropouts[i].seconds);
  }
  list.Add("channel_mode", ChannelModeName(scene.channels));
  list.Add("reference_channel", scene.referenceChannel);
  if (scene.channels == ChannelMode::kNoisier) list.Add("extra_noise_db", scene.extraNoiseDb);
  list.Add("clock_offset", scene.clockOffset);
  if (scene.container == Container::kOggVorbis) list.Add("vorbis_quality", scene.vorbisQuality);
  // Tests whether a value is present, so a fraction of 0 still gets its row.
  if (scene.cutFraction) list.Add("cut_fraction", *scene.cutFraction);
  return list.Take();
}

}  // namespace mrv::passgen
