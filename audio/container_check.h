// What the container of a recording says about itself before libsndfile
// decodes it: where the streams of a chained Ogg file lie, whether a WAV
// header was left unfinished by a recorder still writing, whether the file
// ends before its header says, and whether an Ogg page is damaged. libsndfile
// reads only the first stream of a chained Ogg file, reads nothing of a WAV
// whose data length is 0, and stops without a word at a damaged page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/recording_bytes.h"

namespace mrv::audio {

struct ByteRange {
  int64_t begin = 0, end = 0;
};

struct BytePatch {
  int64_t offset = 0;  // within the file
  std::string bytes;
};

struct ContainerShape {
  // The byte ranges read one after another as one recording: one for every
  // file but a chained Ogg one.
  std::vector<ByteRange> streams;
  std::vector<BytePatch> patches;  // laid over the first stream's bytes
  std::string damage;              // the data are damaged: the recording cannot be read whole
  std::string warning;             // the file ends early or is still being written
  bool warned() const { return !warning.empty(); }
};

ContainerShape InspectContainer(const RecordingBytes& bytes);

// The first sample of the last frame whose header is whole in a FLAC file's
// last bytes, none when there is no such frame or the file is not FLAC. Tells
// a stream cut off at its end (its last frame is where the decoding stopped)
// from one damaged midway (whole frames follow the damage).
std::optional<int64_t> FlacLastFrameSample(const RecordingBytes& bytes, int64_t* maxBlock = nullptr);

}  // namespace mrv::audio
