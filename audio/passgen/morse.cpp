/*
 * Maps characters to dots and dashes by table lookup; a text's nominal length and a line of random
 * hexadecimal bytes build on the same alphabet. NominalUnits measures the codes MorseCode returns,
 * so a change to the tables changes the lengths too.
 */
#include "audio/passgen/morse.h"

#include <cstdio>

namespace mrv::passgen {

namespace {

// Indexed by letter, by digit; the few signs after them.
constexpr const char* kLetterCodes[26] = {
    ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",   ".---", "-.-",  ".-..", "--",
    "-.",   "---",  ".--.", "--.-", ".-.", "...",  "-",    "..-",  "...-", ".--",  "-..-", "-.--", "--..",
};
constexpr const char* kDigitCodes[10] = {"-----", ".----", "..---", "...--", "....-",
                                         ".....", "-....", "--...", "---..", "----."};
// Parallel to kSignCodes: a position found here is the index there, so both must change together.
constexpr std::string_view kSigns = "/?=.,";
constexpr const char* kSignCodes[] = {"-..-.", "..--..", "-...-", ".-.-.-", "--..--"};

}  // namespace

std::string_view MorseCode(char c) {
  if (c >= 'A' && c <= 'Z') return kLetterCodes[c - 'A'];
  if (c >= '0' && c <= '9') return kDigitCodes[c - '0'];
  const std::size_t sign = kSigns.find(c);
  return sign == std::string_view::npos ? std::string_view() : kSignCodes[sign];
}

double NominalUnits(std::string_view text) {
  double units = 0;
  bool first = true;
  char previous = ' ';
  for (const char c : text) {
    if (c == ' ') {
      previous = c;
      continue;
    }
    // The gap is charged to the character after it, so blanks at either end cost nothing and a run
    // counts as one 7: "E E" is 1 + 7 + 1 = 9.
    if (!first) units += previous == ' ' ? 7 : 3;
    const std::string_view code = MorseCode(c);
    for (std::size_t i = 0; i < code.size(); ++i) units += (code[i] == '-' ? 3 : 1) + (i > 0 ? 1 : 0);
    first = false;
    previous = c;
  }
  return units;
}

std::string BeaconLine(Random& random) {
  std::string line = "HI HI";
  for (int group = 0; group < kGroupsPerLine; ++group) {
    // A blank, two digits and the terminating null fill it exactly.
    char text[4];
    std::snprintf(text, sizeof text, " %02X", static_cast<unsigned>(random.Next() & 0xFF));
    line += text;
  }
  return line;
}

}  // namespace mrv::passgen
