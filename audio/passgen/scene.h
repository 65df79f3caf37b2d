// Everything drawn for one recording: the beacon's passes, the path, the
// interference, the receiver and the storage. A scene is plain data; the
// renderer turns it into samples and the truth, the same scene always into
// the same bytes. Times are seconds of true time from the recording's first
// sample; levels in dB are relative to the beacon's key-down amplitude.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/passgen/keyer.h"

namespace mrv::passgen {

// (span / 2) * tanh((t - time) / tau): a smooth step of `span` Hz whose
// steepest slope, span / (2 tau), lies at `time`.
struct SCurve {
  double time = 0;
  double span = 0;
  double tau = 1;
  double At(double t) const;
};

struct ToneJump {
  double time = 0;
  double hz = 0;
};

// The beacon's audio tone over time: the receiver's dial, the uncorrected
// Doppler, the steps of the correction, and the operator's re-tuning.
struct ToneTrack {
  double baseHz = 1000;
  SCurve doppler;                  // the slow drift over the pass
  std::vector<SCurve> residuals;   // fast S-shaped steps the correction leaves
  std::vector<ToneJump> jumps;     // re-tuning by hand: the tone moves at once
  double Hz(double t) const;
};

struct FadeDip {
  double time = 0;
  double depthDb = 0;
  double widthSeconds = 1;
};

// Slow QSB: two sinusoids in dB of `depthDb` peak to peak together, plus
// occasional deeper dips.
struct Fading {
  double depthDb = 0;
  double period1 = 10, phase1 = 0;
  double period2 = 23, phase2 = 0;
  std::vector<FadeDip> dips;
  double GainDb(double t) const;
};

struct PassScene {
  double startSeconds = 1;          // first key-down of the pass
  KeyerStyle keyer;
  ToneTrack tone;
  Fading fading;
  std::vector<std::string> lines;   // the frames' texts
  std::vector<double> pauses;       // seconds added to the word space after each frame
};

struct CarrierScene {
  double hz = 1000;
  double levelDb = 0;
};

struct OtherMorseScene {
  double hz = 1000;
  double levelDb = 0;
  KeyerStyle keyer;
  double startSeconds = 0;
  std::vector<std::string> messages;
  std::vector<double> gaps;         // seconds between messages
};

struct HumScene {
  double mainsHz = 50;
  double levelDb = 0;               // of the whole hum's power against the beacon tone's
  std::vector<double> harmonics;    // amplitude of harmonic k+1, relative to the fundamental
  std::vector<double> phases;
};

enum class Clipping { kNone, kHard, kSoft };

struct NoiseBurst {
  double time = 0;
  double seconds = 0.05;
  double levelDb = 15;              // against the white noise
};

// The receiver's SSB filter and AGC.
struct ReceiverScene {
  bool filter = false;
  double lowHz = 300, highHz = 2700;
  bool agc = false;
  double attackSeconds = 0.005, releaseSeconds = 0.2;
  double maxGainDb = 20;            // over the gain at the beacon's key-down level
  std::vector<NoiseBurst> bursts;
};

enum class ChannelMode { kMono, kSame, kSilent, kInverted, kNoisier };
enum class Container { kWav16, kFlac, kOggVorbis, kUlaw };

struct Dropout {
  int frame = 0;                    // starts inside this frame (of all passes, counted from 0)
  double fraction = 0.5;            // where in the frame it starts
  double seconds = 1;
};

struct Scene {
  std::string family;
  std::vector<std::string> impairments;  // what the family laid on the plain base
  std::uint64_t seed = 0;
  double snrDb = 0;
  double levelRms = 0.1;            // RMS of beacon tone plus noise at the receiver, before the output stage
  double tailSeconds = 1;
  std::vector<PassScene> passes;
  std::optional<CarrierScene> carrier;
  std::optional<OtherMorseScene> otherMorse;
  // When there is no beacon: the tone that sets the interference's place.
  double idleToneHz = 1000;
  std::optional<HumScene> hum;
  Clipping clipping = Clipping::kNone;
  double clipLevel = 1;             // of the mix's peak before the output stage
  ReceiverScene receiver;
  std::vector<Dropout> dropouts;
  ChannelMode channels = ChannelMode::kMono;
  int referenceChannel = 0;         // the channel the truth's levels describe
  double extraNoiseDb = 0;          // the noisier channel's noise over the reference's
  Container container = Container::kWav16;
  int rate = 48000;
  double clockOffset = 0;           // relative: the sound card takes rate * (1 + offset) samples a second
  double vorbisQuality = 0.2;
  std::optional<double> cutFraction;  // the recording ends this far into its last frame
};

const char* ContainerName(Container container);
const char* ChannelModeName(ChannelMode mode);

// Every parameter of the scene as (name, value) rows, for the truth file.
std::vector<std::pair<std::string, std::string>> Describe(const Scene& scene);

}  // namespace mrv::passgen
