// Seeded beacon synthesiser: renders telemetry lines as the Morse audio a
// receiver would record from FO-29's CW beacon, with the impairments of a real
// pass (tone drift and wander, slow fading, key clicks, white noise). Tests and
// benchmarks share it; the same parameters and seed always give the same audio.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mrv::synth {

// The tone shifts by hz from atSec on (an operator re-tuning the receiver).
struct ToneStep {
  double atSec = 0;
  double hz = 0;
};

struct BeaconParams {
  double wpm = 20;               // PARIS speed: one dit lasts 1200 / wpm ms
  double toneHz = 800;           // tone at the first sample
  double driftHzTotal = 0;       // linear drift from the first to the last sample
  double driftHzPerSecMax = 0;   // plus a slow sinusoidal wander whose rate stays within this bound
  double snrDb = 100;            // key-down tone power over the noise power in 3 kHz
  double fadeDb = 0;             // slow fading, peak to trough, centred on the nominal level
  double fadePeriodSec = 20;     // period of that fading
  double clickLevel = 0;         // key clicks: 0 = 5 ms raised-cosine edges, 1 = hard keying
  std::vector<ToneStep> toneSteps;  // sudden shifts of the tone, added up
  // An S-shaped swing of the tone by swingHz, centred on swingAtSec: a
  // hyperbolic tangent whose steepest rate is swingHz / (2 swingRiseSec).
  double swingHz = 0, swingAtSec = 0, swingRiseSec = 1;
  int sampleRate = 48000;
  double leadSec = 2, gapSec = 1.5, tailSec = 2;  // silence before, between frames, after
                                 // (gapSec 0: frames back to back, a word space apart)
  // Keying that is not ideal (all off by default: the exact grid of dit slots).
  double dahDits = 3;            // a dah lasts this many dits
  double jitter = 0;             // each element and gap is longer or shorter by up to this share, uniformly
  double weightDits = 0;         // every key-down stretch is this many dits longer (negative: shorter)
  double speedCreep = 0;         // the dit grows by this share from the first sample to the last
  uint64_t seed = 1;
};

// One key-down stretch: samples [begin, end) between the half-amplitude points
// of its edges.
struct KeyDown {
  int64_t begin = 0;
  int64_t end = 0;
};

// What was keyed for one line.
struct FrameTruth {
  std::string text;            // the line as keyed (upper case, single blanks)
  int64_t lineBegin = 0;       // first sample of the line's first element
  int64_t dataBegin = 0;       // first sample of the first element after the first two words ("HI HI")
  int64_t dataEnd = 0;         // one past the last sample of the line's last element
  int64_t dataBeginSlot = 0;   // dataBegin as a dit slot (dataBegin == SlotSample(dataBeginSlot))
  int64_t dataSlots = 0;       // dit slots from dataBegin to dataEnd
};

// Everything the synthesiser knows about a rendering. The tone, amplitude and
// noise are the output's own, in sample units after the final scaling.
struct Truth {
  int sampleRate = 0;
  int64_t samples = 0;
  double ditSamples = 0;       // one dit in samples (1.2 * sampleRate / wpm)
  double noiseSigma = 0;       // standard deviation of the white noise per sample
  std::vector<FrameTruth> frames;
  std::vector<KeyDown> keyDowns;  // every key-down stretch of the recording, in order

  // Tone frequency in Hz at sample n.
  double ToneHz(int64_t n) const;
  // Key-down tone amplitude (peak) at sample n, fading included.
  double Amplitude(int64_t n) const;
  // First sample of dit slot k. All keying lies on one grid of dit slots
  // starting at sample 0: every element and gap is a whole number of slots.
  int64_t SlotSample(int64_t slot) const;

  // Parameters of the tone track and fading, as rendered.
  double toneHz0 = 0, driftHzTotal = 0;
  double wanderHz = 0, wanderPeriodSec = 1, wanderPhase = 0;
  double amplitude = 0, fadeDb = 0, fadePeriodSec = 1, fadePhase = 0;
  std::vector<ToneStep> toneSteps;
  double swingHz = 0, swingAtSec = 0, swingRiseSec = 1;
};

// What else a receiver hears beside the beacon. Levels are peak amplitudes in
// dB over the beacon's nominal key-down amplitude.
struct Interference {
  double carrierHz = 0, carrierDb = 0;  // a steady unkeyed carrier (none at 0 Hz)
  // Another Morse signal with its own text, speed and tone (none at 0 Hz).
  double morseHz = 0, morseDb = 0, morseWpm = 25, morseLeadSec = 0;
  std::vector<std::string> morseText;
  // Mains hum: the fundamental (none at 0 Hz) and harmonics up to humTopHz
  // falling as 1/k, then the whole recording clipped at clipDb over the
  // beacon's amplitude (no clipping at 0).
  double humHz = 0, humDb = 0, humTopHz = 3000, clipDb = 0;
  // Stretches of digital silence (exact zeros): start and length in seconds.
  std::vector<std::pair<double, double>> silences;
};

// Adds the interference to a rendering whose truth is given.
void AddInterference(std::vector<float>& audio, const Truth& truth, const Interference& in);

// Renders the lines one after another (words of a line 7 dits apart,
// characters 3, elements 1), with gapSec of silence between lines. Characters
// without a Morse code are skipped. Returns mono samples in [-1, 1].
std::vector<float> RenderBeacon(const std::vector<std::string>& lines, const BeaconParams& params,
                                Truth* truth = nullptr);

// Writes the samples through libsndfile: format is an SF_FORMAT_* container
// and sample type (for example SF_FORMAT_WAV | SF_FORMAT_PCM_16); with several
// channels every channel carries the same signal. False when the file cannot
// be written.
bool WriteAudioFile(const std::string& path, const std::vector<float>& mono, int sampleRate, int format,
                    int channels = 1);

// Random telemetry lines: "HI HI" and 23 two-digit upper-case hexadecimal groups.
std::vector<std::string> RandomFrames(int count, uint64_t seed);

// The Morse code of a character as dots and dashes (".-"), empty when it has none.
std::string MorseCode(char c);

}  // namespace mrv::synth
