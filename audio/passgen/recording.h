// A rendered recording: the samples of its reference channel, how its other
// channel follows from them, and the truth about what was keyed into it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/passgen/scene.h"

namespace mrv::passgen {

// Sample indices are those of the recording as written (after the clock
// offset); `end` is one past the last sample.
struct TruthFrame {
  int index = 0;
  std::int64_t lineBegin = 0, lineEnd = 0, dataBegin = 0;
  std::int64_t end = 0;             // one past the frame's last key-down
  double ditSamples = 0;
  bool complete = true;
  std::string text;
};

struct TruthElement {
  int frame = 0;
  std::int64_t begin = 0, end = 0;
};

struct TruthTone {
  std::int64_t sample = 0;
  double hz = 0;
  double amplitude = 0;             // key-down peak amplitude, fading included, before the receiver's filter and AGC
};

struct TruthSpan {
  std::int64_t begin = 0, end = 0;
};

struct Recording {
  Scene scene;
  int rate = 48000;
  int channelCount = 1;
  std::int64_t samples = 0;         // per channel
  double noiseSigma = 0;            // white noise std per sample at the receiver, in the written scale
  double beaconAmplitude = 0;       // key-down peak amplitude at 0 dB fade, in the written scale
  double outputGain = 1;
  std::vector<float> reference;     // the reference channel, full scale 1
  std::vector<TruthFrame> frames;
  std::vector<TruthElement> elements;
  std::vector<TruthTone> tones;
  std::vector<TruthSpan> dropouts;
  std::vector<std::pair<std::string, std::string>> params;  // every drawn parameter, by name

  // Samples [begin, begin + count) of `channel`, as written.
  void Channel(int channel, std::int64_t begin, std::int64_t count, float* out) const;
};

Recording Render(const Scene& scene);

}  // namespace mrv::passgen
