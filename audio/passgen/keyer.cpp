/*
 * Times the elements of a text as key-down intervals. A Keyer carries its count of sent units from
 * one Key call to the next, and DitSeconds reads the creeping speed off that count, so texts must
 * be keyed in the order they are sent. Each result says where the following text may begin.
 */
#include "audio/passgen/keyer.h"

#include <algorithm>

#include "audio/passgen/morse.h"

namespace mrv::passgen {

Keyer::Keyer(const KeyerStyle& style, double totalUnits, std::uint64_t seed)
    : style_(style), totalUnits_(std::max(totalUnits, 1.0)), random_(seed) {}

double Keyer::DitSeconds() const {
  const double progress = std::min(sentUnits_ / totalUnits_, 1.0);
  return 1.2 / (style_.wpm * (1.0 + style_.creep * progress));
}

double Keyer::Jittered(double seconds) {
  if (style_.jitter <= 0) return seconds;
  return seconds * (1.0 + random_.Uniform(-style_.jitter, style_.jitter));
}

KeyedText Keyer::Key(std::string_view text, double start) {
  KeyedText keyed;
  keyed.ditSeconds = DitSeconds();
  double t = start;
  bool wordStart = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      wordStart = true;
      continue;
    }
    const std::string_view code = MorseCode(c);
    for (std::size_t e = 0; e < code.size(); ++e) {
      const double units = code[e] == '-' ? style_.dahRatio : 1.0;
      const double dit = DitSeconds();
      if (wordStart) keyed.wordFirst.push_back(keyed.downs.size());
      wordStart = false;
      const double down = Jittered(units * dit) + style_.weighting * dit;
      keyed.downs.push_back({t, t + down});
      sentUnits_ += units;
      // The gap after this element: inside the character, between
      // characters, or between words (also after the text's last element).
      double gapUnits = 1;
      if (e + 1 == code.size()) gapUnits = (i + 1 < text.size() && text[i + 1] != ' ') ? 3 : 7;
      // What weighting adds to the key-down it takes from the gap, so the pair's length holds:
      // with a dit of 0.06 s, weighting 0.15 and no jitter, a dit lasts 0.069 s and its gap 0.051
      // s.
      const double gap = Jittered(gapUnits * dit) - style_.weighting * dit;
      sentUnits_ += gapUnits;
      t += down + gap;
    }
  }
  keyed.next = t;
  return keyed;
}

}  // namespace mrv::passgen
