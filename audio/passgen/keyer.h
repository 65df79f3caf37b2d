// A hand or electronic keyer: turns text into key-down intervals, to the
// book or with the faults real keying has (dah/dit ratio, jittered lengths,
// weighting, a speed that creeps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "audio/passgen/random.h"

namespace mrv::passgen {

struct KeyerStyle {
  double wpm = 20;        // PARIS speed at the start: a dit lasts 1.2 / wpm seconds
  double dahRatio = 3;    // dah length in dits
  double jitter = 0;      // every key-down and gap lengthened or shortened by up to this fraction
  double weighting = 0;   // dits added to every key-down and taken from the gap after it
  double creep = 0;       // relative change of speed from the first element to the last
  double rampSeconds = 0.005;  // raised-cosine edge, the whole rise from nothing to full; 0 keys hard (clicks)
};

// Half-amplitude points of one key-down, in seconds.
struct KeyDown {
  double begin = 0;
  double end = 0;
};

struct KeyedText {
  std::vector<KeyDown> downs;
  std::vector<std::size_t> wordFirst;  // index in `downs` of each word's first key-down
  double ditSeconds = 0;               // the dit when the text began
  double next = 0;                     // where the next text may begin: the word space after the last key-down
};

class Keyer {
 public:
  // `totalUnits`: the nominal length (dits) of everything this keyer will
  // send, over which the speed creeps by `style.creep`.
  Keyer(const KeyerStyle& style, double totalUnits, std::uint64_t seed);

  // Keys `text` (words separated by single blanks) with its first key-down
  // beginning at `start` seconds.
  KeyedText Key(std::string_view text, double start);

  double DitSeconds() const;

 private:
  double Jittered(double seconds);

  KeyerStyle style_;
  double totalUnits_;
  double sentUnits_ = 0;
  Random random_;
};

}  // namespace mrv::passgen
