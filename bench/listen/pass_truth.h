// What the independent recording generator (passgen) says it put into a
// recording: its truth file, read back. Samples are indices of the recording.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mrv::bench {

struct PassFrame {
  int index = 0;
  int64_t lineBegin = 0;   // first sample of the "HI HI"'s first element
  int64_t lineEnd = 0;     // one past the last element of "HI HI" (the generator's LINE_END)
  int64_t dataBegin = 0;   // first sample of the first group's first element
  int64_t dataEnd = 0;     // one past the frame's last element (from its elements); 0 when unknown
  double ditSamples = 0;   // nominal dit at this frame
  bool complete = false;   // the whole frame lies inside the recording, no dropout in it
  std::string text;        // "HI HI" and 23 groups, as keyed
};

struct PassElement {
  int frame = 0;
  int64_t begin = 0, end = 0;  // half-amplitude points of one key-down
};

struct TonePoint {
  int64_t sample = 0;
  double hz = 0, amplitude = 0;
};

struct PassTruth {
  std::string family, container;
  uint64_t seed = 0;
  double snrDb = 0;
  int rate = 0, channels = 0;
  int64_t samples = 0;
  double noiseSigma = 0;
  std::map<std::string, std::string> params;
  std::vector<PassFrame> frames;
  std::vector<PassElement> elements;
  std::vector<TonePoint> tone;  // in sample order
  std::vector<std::pair<int64_t, int64_t>> dropouts;

  // Tone frequency and peak amplitude at sample n, linear between the points
  // (the nearest point outside them); 0 when no point is known.
  double ToneHz(int64_t n) const;
  double Amplitude(int64_t n) const;
  // True when [begin, end) reaches past the recording or into a dropout.
  bool Hidden(int64_t begin, int64_t end) const;
};

// Reads a truth file. False, with a message naming the line, when it cannot
// be read or a record is malformed.
bool ReadPassTruth(const std::string& path, PassTruth& truth, std::string& error);
bool ParsePassTruth(const std::string& text, PassTruth& truth, std::string& error);

// For each of a frame's 23 groups, whether any of its elements is hidden (cut
// by the end of the recording or inside a dropout). The elements of a frame
// are matched to the characters of its text in order; characters whose
// elements are not listed are hidden.
std::vector<bool> HiddenGroups(const PassTruth& truth, const PassFrame& frame);

}  // namespace mrv::bench
