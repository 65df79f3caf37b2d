#include "bench/listen/ideal_decoder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace mrv::bench {
namespace {

using mrv::synth::FrameTruth;
using mrv::synth::Truth;

constexpr double kPi = 3.14159265358979323846;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kChars = 46;
constexpr int kCharGap = 3, kGroupGap = 7;
constexpr int64_t kTrackStep = 16;  // samples between updates of the known tone

// ln I0(x) for x >= 0 (Abramowitz and Stegun 9.8.1 and 9.8.2).
double LogBesselI0(double x) {
  if (x < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return std::log(1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 +
                                                                              t * (0.0360768 + t * 0.0045813))))));
  }
  const double t = 3.75 / x;
  const double p = 0.39894228 +
                   t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 +
                        t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
  return x - 0.5 * std::log(x) + std::log(p);
}

// Matched-filter output of one dit slot: the slot's samples mixed down with
// the true tone (one continuous phase over the frame) and summed, with what
// that sum is when the key is down.
struct Slot {
  std::complex<double> z;
  double signal;    // |E z| when key-down
  double variance;  // noise variance of each component of z
};

std::vector<Slot> MatchedSlots(const std::vector<float>& x, const Truth& t, const FrameTruth& f) {
  std::vector<Slot> slots(static_cast<size_t>(f.dataSlots));
  std::complex<double> oscillator = 1, turn = 1;  // e^{-j phase}, and its turn a sample
  for (int64_t k = 0; k < f.dataSlots; ++k) {
    const int64_t from = t.SlotSample(f.dataBeginSlot + k), to = t.SlotSample(f.dataBeginSlot + k + 1);
    std::complex<double> z = 0;
    for (int64_t n = from; n < to; ++n) {
      if ((n - f.dataBegin) % kTrackStep == 0) {
        turn = std::polar(1.0, -2 * kPi * t.ToneHz(std::min(n + kTrackStep / 2, t.samples - 1)) / t.sampleRate);
        oscillator /= std::abs(oscillator);
      }
      z += static_cast<double>(x[n]) * oscillator;
      oscillator *= turn;
    }
    const double count = static_cast<double>(to - from);
    slots[k] = {z, t.Amplitude((from + to) / 2) * count / 2, t.noiseSigma * t.noiseSigma * count / 2};
  }
  return slots;
}

// Log-likelihood ratio, key-down against key-up, of a key-down stretch of
// `len` slots from slot k whose carrier phase is unknown (Rician envelope).
// Per slot, each slot of the stretch is taken with its own unknown phase.
double StretchLikelihood(const std::vector<Slot>& slots, int k, int len, IdealMode mode) {
  if (mode == IdealMode::kPerSlot && len > 1) {
    double sum = 0;
    for (int i = 0; i < len; ++i) sum += StretchLikelihood(slots, k + i, 1, mode);
    return sum;
  }
  std::complex<double> z = 0;
  double s = 0, v = 0;
  for (int i = 0; i < len; ++i) {
    z += slots[k + i].z;
    s += slots[k + i].signal;
    v += slots[k + i].variance;
  }
  return LogBesselI0(s * std::abs(z) / v) - s * s / (2 * v);
}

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
  for (const char* d = kHexDigits; *d; ++d) {
    CharShape s{*d, {}, 0};
    for (char e : mrv::synth::MorseCode(*d)) {
      if (s.length > 0) ++s.length;
      const int len = e == '-' ? 3 : 1;
      s.elements.push_back({s.length, len});
      s.length += len;
    }
    shapes.push_back(s);
  }
  return shapes;
}

// Most likely 46 characters that fill the span exactly. dit[k] and dah[k] are
// the likelihood ratios of a dit or a dah starting at slot k; key-up slots
// add nothing (every score is relative to all slots key-up).
std::string BestCharacters(const std::vector<double>& dit, const std::vector<double>& dah) {
  static const std::vector<CharShape> shapes = HexShapes();
  const int span = static_cast<int>(dit.size());
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  // score[i][e]: best log-likelihood with i characters placed, the i-th ending at slot e.
  std::vector<std::vector<double>> score(kChars + 1, std::vector<double>(span + 1, kNone));
  std::vector<std::vector<signed char>> pick(kChars + 1, std::vector<signed char>(span + 1, -1));
  score[0][0] = 0;
  for (int i = 0; i < kChars; ++i) {
    const int gap = i == 0 ? 0 : (i % 2 == 1 ? kCharGap : kGroupGap);
    for (int e = 0; e <= span; ++e) {
      if (score[i][e] == kNone) continue;
      const int start = e + gap;
      for (size_t c = 0; c < shapes.size(); ++c) {
        const int end = start + shapes[c].length;
        if (end > span) continue;
        double v = score[i][e];
        for (const Element& el : shapes[c].elements) v += (el.length == 1 ? dit : dah)[start + el.offset];
        if (v > score[i + 1][end]) {
          score[i + 1][end] = v;
          pick[i + 1][end] = static_cast<signed char>(c);
        }
      }
    }
  }
  std::string chars(kChars, '?');
  if (score[kChars][span] == kNone) return chars;
  int e = span;
  for (int i = kChars; i > 0; --i) {
    const CharShape& s = shapes[pick[i][e]];
    chars[i - 1] = s.c;
    const int gap = i == 1 ? 0 : (i % 2 == 0 ? kCharGap : kGroupGap);
    e -= s.length + gap;
  }
  return chars;
}

std::string DecodeFrame(const std::vector<Slot>& slots, IdealMode mode) {
  const int span = static_cast<int>(slots.size());
  std::vector<double> dit(span), dah(span, 0);
  for (int k = 0; k < span; ++k) {
    dit[k] = StretchLikelihood(slots, k, 1, mode);
    if (k + 3 <= span) dah[k] = StretchLikelihood(slots, k, 3, mode);
  }
  return BestCharacters(dit, dah);
}

}  // namespace

std::vector<std::string> IdealDecode(const std::vector<float>& samples, const Truth& truth,
                                     const std::vector<IdealMode>& modes) {
  std::vector<std::string> texts(modes.size());
  for (const FrameTruth& f : truth.frames) {
    const std::vector<Slot> slots = MatchedSlots(samples, truth, f);
    for (size_t m = 0; m < modes.size(); ++m) {
      const std::string chars = DecodeFrame(slots, modes[m]);
      texts[m] += "HI HI";
      for (int g = 0; g < kChars / 2; ++g) texts[m] += " " + chars.substr(2 * g, 2);
      texts[m] += "\r\n";
    }
  }
  return texts;
}

}  // namespace mrv::bench
