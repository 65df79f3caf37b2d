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

#include <string>
#include <vector>

namespace mrv::audio {

// ln I0(x) for x >= 0 (Abramowitz and Stegun 9.8.1 and 9.8.2).
double LogI0(double x);

// Log-likelihood ratio, key-down against key-up, of a matched-filter output
// whose energy is u times the noise's and whose key-down energy would be rho
// times the noise's: ln I0(2 sqrt(rho u)) - rho.
double RicianLlr(double rho, double u);

// The 46 characters that fill the span (dit.size() slots) best; all "?" when
// no cutting fits. dah[k] is used only where a dah starting at k fits the span.
std::string BestHexCharacters(const std::vector<double>& dit, const std::vector<double>& dah);

}  // namespace mrv::audio
