// The Morse alphabet and the beacon's line of text.
#pragma once

#include <string>
#include <string_view>

#include "audio/passgen/random.h"

namespace mrv::passgen {

// The dots and dashes of `c` ('.' and '-'), or an empty view for a character
// Morse has no code for (the blank, which separates words, among them).
std::string_view MorseCode(char c);

// The length of `text` to the book, in dits: dit 1, dah 3, 1 between the
// elements of a character, 3 between characters, 7 between words (single
// blanks), without any space after the last element.
double NominalUnits(std::string_view text);

// A beacon line: "HI HI" and 23 groups of two hexadecimal characters.
std::string BeaconLine(Random& random);
inline constexpr int kGroupsPerLine = 23;

}  // namespace mrv::passgen
