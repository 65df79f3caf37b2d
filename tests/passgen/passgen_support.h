// Test support for the generator: short scenes, and recordings read back.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

#include "audio/passgen/families.h"
#include "audio/passgen/output.h"
#include "audio/passgen/recording.h"

namespace mrv::passgen::test {

// A scene of `family` cut down to render in a moment: one or a few frames,
// keyed fast, with little noise before the beacon.
inline Scene ShortScene(const std::string& family, std::uint64_t seed, double snrDb = 0, int frames = 1) {
  Scene scene = Draw(family, seed, snrDb, frames);
  for (PassScene& pass : scene.passes) {
    pass.keyer.wpm = std::max(pass.keyer.wpm, 28.0);
    pass.startSeconds = std::min(pass.startSeconds, 1.0);
    for (double& pause : pass.pauses) pause = std::min(pause, 3.0);
  }
  if (scene.passes.empty()) scene.tailSeconds = 5;
  return scene;
}

struct SoundFile {
  int rate = 0;
  int channels = 0;
  int format = 0;  // SF_FORMAT_*: container and encoding
  std::int64_t frames = 0;
  std::vector<float> samples;  // interleaved

  float At(std::int64_t frame, int channel) const {
    return samples[static_cast<std::size_t>(frame * channels + channel)];
  }
};

inline SoundFile ReadSound(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  SoundFile sound;
  if (file == nullptr) return sound;
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  sound.format = info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK);
  sound.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  sound.frames = sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  return sound;
}

}  // namespace mrv::passgen::test
