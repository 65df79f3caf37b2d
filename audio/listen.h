// Listening to a recording of FO-29's CW beacon: an audio file in, the
// telemetry text out, one line a frame ("HI HI" and 23 groups, CR LF), as the
// file reading of the decoder takes it. Windowless, no Qt.
//
// The recording is read twice, in blocks, so memory stays bounded whatever
// its length: the first pass follows the tone through the spectrum, the second
// mixes the tone down along that track to a narrow complex baseband, estimates
// the keying speed, detects with a filter matched to the dit and decides each
// frame as a whole by a search over the beacon's fixed structure.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::audio {

struct ListenSummary {
  int frames = 0;           // frames written
  int undecided = 0;        // characters written as "?"
  double toneStartHz = 0;   // tone at the first and the last frame heard
  double toneEndHz = 0;
  double wpm = 0;           // keying speed (PARIS words a minute)
  double snrDb = 0;         // key-down tone power over the noise power in 3 kHz
};

struct ListenResult {
  bool readable = false;  // the whole recording could be read (frames may still be none)
  bool stopped = false;   // the progress asked to stop: readable, and nothing heard is kept
  std::string error;      // why it could not be read, when !readable: the name, then the reason
  std::string text;       // the telemetry text, CR LF lines; empty when no frame was heard
  // Where each frame of `text` begins in the recording (its "HI HI"), in
  // seconds from the recording's start, one a line of `text` in its order.
  std::vector<double> frameStartSec;
  ListenSummary summary;
  // What is odd about a recording that was read all the same, one sentence
  // each without the name: it ends before its header says, or it is still
  // being written.
  std::vector<std::string> warnings;
};

// Called now and then with how far the listening is, 0..100; returns whether
// to go on. False stops the listening soon after: the result then holds no
// text and says that it was stopped. May be empty.
using ListenProgress = std::function<bool(int percent)>;

// Listens to the recording at path (WAV, FLAC, OGG/Vorbis and whatever else
// libsndfile reads; any sample rate from 4 kHz, any sample type, channels
// weighed by their quality). A read error anywhere makes the recording
// unreadable: no frames are given from a recording read in part.
ListenResult ListenFile(const std::string& path, const ListenProgress& progress = {});

// Listens to a whole recording held in memory (standard input, fuzzing).
ListenResult ListenBytes(std::string_view bytes, const ListenProgress& progress = {});

// Listens to an opened descriptor; name is used in messages. A descriptor that
// cannot seek (a pipe) is first copied to a temporary file that is deleted at
// once, so memory stays bounded; `alreadyRead` holds the bytes a caller has
// taken from such a pipe already (to recognise the recording), which come
// first. A descriptor that can seek is read from its start. The descriptor is
// not closed.
ListenResult ListenFd(int fd, const std::string& name, const ListenProgress& progress = {},
                      std::string_view alreadyRead = {});

// True when the bytes begin like a recording (RIFF/WAVE, RF64, FLAC, Ogg, AIFF,
// CAF, Sun/NeXT, W64, ...) and so can never be a telemetry text file.
bool LooksLikeRecording(std::string_view firstBytes);

}  // namespace mrv::audio
