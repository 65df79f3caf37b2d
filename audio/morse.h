// The Morse codes the beacon sends: the hexadecimal digits of its groups and
// the letters of "HI HI".
#pragma once

#include <array>
#include <string_view>

namespace mrv::audio {

struct MorseChar {
  char c;
  std::string_view code;  // dots and dashes
};

inline constexpr std::array<MorseChar, 16> kHexMorse = {{
    {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"}, {'4', "....-"}, {'5', "....."},
    {'6', "-...."}, {'7', "--..."}, {'8', "---.."}, {'9', "----."}, {'A', ".-"},    {'B', "-..."},
    {'C', "-.-."},  {'D', "-.."},   {'E', "."},     {'F', "..-."},
}};

// Dit slots of the keying: an element, the gap inside a character, between
// characters, between words.
inline constexpr int kDitSlots = 1, kDahSlots = 3, kElementGap = 1, kCharGap = 3, kWordGap = 7;

inline constexpr int CodeSlots(std::string_view code) {
  int slots = 0;
  for (char e : code) slots += (e == '-' ? kDahSlots : kDitSlots) + kElementGap;
  return slots - kElementGap;
}

}  // namespace mrv::audio
