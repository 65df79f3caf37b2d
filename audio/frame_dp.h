// The likelihood terms and the exact-span search shared by the listener and
// the benchmark's ideal decoder (which is told what the listener estimates).
//
// A key-down element seen through a filter matched to it gives a complex sum
// whose phase is unknown: its log-likelihood ratio against key-up is that of a
// Rician envelope, RicianLlr. Given such ratios for a dit and for a dah
// starting at each dit slot of a frame's data, BestHexCharacters finds the
// most likely 46 hexadecimal characters (23 groups of two: character gaps of
// 3 slots, group gaps of 7) over every way of cutting exactly that span into
// them; key-up slots add nothing, every score is relative to all slots key-up.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace mrv::audio {

// ln I0(x) for x >= 0 (Abramowitz and Stegun 9.8.1 and 9.8.2).
double LogI0(double x);

// Log-likelihood ratio, key-down against key-up, of a matched-filter output
// whose energy is u times the noise's and whose key-down energy would be rho
// times the noise's: ln I0(2 sqrt(rho u)) - rho.
double RicianLlr(double rho, double u);

// ln(e^a + e^b); a term more than 40 below the other is lost in its rounding
// (exp(-40) is far below a double's precision), and -infinity stands for
// probability 0. Inline: the group decision's inner loops call it.
inline double AddLog(double a, double b) {
  if (a < b) std::swap(a, b);
  if (b == -std::numeric_limits<double>::infinity() || b - a < -40) return a;
  return a + std::log1p(std::exp(b - a));
}

// Key-down or key-up by a coin's toss against key-up, for a slot whose
// ratio key-down against key-up is l: ln((1 + e^l) / 2).
inline double CoinLlr(double l) { return (l > 0 ? l + std::log1p(std::exp(-l)) : std::log1p(std::exp(l))) - std::log(2.0); }

// The 46 characters that fill the span (dit.size() slots) best; all "?" when
// no cutting fits. dah[k] is used only where a dah starting at k fits the span.
std::string BestHexCharacters(const std::vector<double>& dit, const std::vector<double>& dah);

}  // namespace mrv::audio
