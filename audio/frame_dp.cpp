/*
 * Finds the likeliest 46 characters by dynamic programming over slot positions. Each character
 * shape adds up the ratios of its elements; the forward pass keeps the best score for each count
 * of characters and end slot, and a walk back from the last slot reads the characters out.
 */
#include "audio/frame_dp.h"

#include <cmath>
#include <limits>

#include "audio/morse.h"

namespace mrv::audio {
namespace {

constexpr int kChars = 46;

struct Element {
  int offset, length;  // in slots from the character's start
};

struct CharShape {
  char c;
  std::vector<Element> elements;
  int length;  // slots from its first element's start to its last element's end
};

std::vector<CharShape> HexShapes() {
  std::vector<CharShape> shapes;
  for (const MorseChar& m : kHexMorse) {
    CharShape s{m.c, {}, 0};
    for (char e : m.code) {
      if (s.length > 0) s.length += kElementGap;
      const int len = e == '-' ? kDahSlots : kDitSlots;
      s.elements.push_back({s.length, len});
      s.length += len;
    }
    shapes.push_back(s);
  }
  return shapes;
}

}  // namespace

double LogI0(double x) {
  if (x < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return std::log(1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 +
                                                                              t * (0.0360768 + t * 0.0045813))))));
  }
  // From 3.75 up the exponential growth is taken out as x itself, so a large x does not overflow
  // as I0(x) would.
  const double t = 3.75 / x;
  const double p = 0.39894228 +
                   t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 +
                        t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
  return x - 0.5 * std::log(x) + std::log(p);
}

double RicianLlr(double rho, double u) { return LogI0(2 * std::sqrt(rho * u)) - rho; }

std::string BestHexCharacters(const std::vector<double>& dit, const std::vector<double>& dah) {
  static const std::vector<CharShape> shapes = HexShapes();
  const int span = static_cast<int>(dit.size());
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  // score[i][e]: best log-likelihood with i characters placed, the i-th ending at slot e.
  std::vector<std::vector<double>> score(kChars + 1, std::vector<double>(static_cast<size_t>(span) + 1, kNone));
  std::vector<std::vector<signed char>> pick(kChars + 1, std::vector<signed char>(static_cast<size_t>(span) + 1, -1));
  score[0][0] = 0;
  for (int i = 0; i < kChars; ++i) {
    // Here i counts the characters already placed: after one the next completes a pair and follows
    // a character gap, after two it opens a new group.
    const int gap = i == 0 ? 0 : (i % 2 == 1 ? kCharGap : kWordGap);
    for (int e = 0; e <= span; ++e) {
      if (score[i][e] == kNone) continue;
      const int start = e + gap;
      for (size_t c = 0; c < shapes.size(); ++c) {
        const int end = start + shapes[c].length;
        // Checked before the ratios are read, so that no element is looked up beyond the span.
        if (end > span) continue;
        double v = score[i][e];
        for (const Element& el : shapes[c].elements) v += (el.length == kDitSlots ? dit : dah)[start + el.offset];
        if (v > score[i + 1][end]) {
          score[i + 1][end] = v;
          pick[i + 1][end] = static_cast<signed char>(c);
        }
      }
    }
  }
  std::string chars(kChars, '?');
  // Without a complete path pick still holds -1 here, which the walk back would use as an index.
  if (score[kChars][span] == kNone) return chars;
  int e = span;
  for (int i = kChars; i > 0; --i) {
    const CharShape& s = shapes[static_cast<size_t>(pick[i][e])];
    chars[i - 1] = s.c;
    // Now i counts the character itself, so the parity is the reverse of the forward pass: i = 2
    // takes the character gap.
    const int gap = i == 1 ? 0 : (i % 2 == 0 ? kCharGap : kWordGap);
    e -= s.length + gap;
  }
  return chars;
}

}  // namespace mrv::audio
