// Writes the small recordings that start fuzz_audio off (fuzz/corpus/audio):
// a short stretch of the beacon in each container and sample type the
// listening reads, a chained Ogg file and a WAV left unfinished by a
// recorder, a few kB each so that the fuzzer mutates real headers and
// streams. Run by hand: make_audio_seeds DIR.
#include <sndfile.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/synth/beacon_synth.h"

namespace {

std::vector<float> Stretch(int rate, double seconds, double toneHz) {
  mrv::synth::BeaconParams p;
  p.sampleRate = rate;
  p.wpm = 40;
  p.toneHz = toneHz;
  p.snrDb = 10;
  p.leadSec = 0.05;
  std::vector<float> audio = mrv::synth::RenderBeacon({"HI HI 0A"}, p);
  audio.resize(static_cast<std::size_t>(seconds * rate));
  return audio;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_audio_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Seed {
    const char* name;
    int format, rate, channels;
    double seconds;
  };
  const Seed seeds[] = {
      {"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 0.5},
      {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000, 1, 0.5},
      {"stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2, 0.25},
      {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 0.5},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4000, 1, 0.25},
      {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1, 0.5},
      {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 8000, 1, 1},
      {"second.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 8000, 1, 0.5},
  };
  for (const Seed& s : seeds) {
    if (!mrv::synth::WriteAudioFile(dir + "/" + s.name, Stretch(s.rate, s.seconds, 700), s.rate, s.format, s.channels)) {
      std::fprintf(stderr, "cannot write %s\n", s.name);
      return 1;
    }
  }
  // Two Ogg streams one after the other, as cat makes them.
  const std::string second = dir + "/second.ogg";
  bool ok = Write(dir + "/chained.ogg", Read(dir + "/vorbis.ogg") + Read(second));
  std::remove(second.c_str());
  // A WAV whose lengths are still 0, as a recorder leaves them while writing.
  std::string growing = Read(dir + "/pcm16.wav");
  growing.replace(4, 4, std::string(4, '\0'));
  growing.replace(growing.find("data") + 4, 4, std::string(4, '\0'));
  ok = ok && Write(dir + "/growing.wav", growing);
  return ok ? 0 : 1;
}
