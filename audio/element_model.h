// The element model: how likely a dit and a dah are to start at each unit of
// a fine grid over a frame's data, from the baseband's sums over the keyer's
// own element lengths; and those lengths, measured from the recording.
//
// A keyer sends elements on a pitch of whole dits (an element and its gap:
// 2 dits after a dit, dah + 1 after a dah) but its dah need not be three
// dits, and weighting lengthens every key-down by a share of a dit and
// shortens the key-up after it by as much. Both show in the lengths of the
// key-down and key-up runs once the dit is known: key-down runs cluster at
// 1 + w and r + w dits, key-up runs at 1 - w, 3 - w and 7 - w.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <vector>

namespace mrv::audio {

struct KeyerTiming {
  double dahDits = 3;     // a dah's pitch less its gap: its key-down is dahDits + weightDits
  double weightDits = 0;  // every key-down this much longer (negative: shorter), the key-up after it shorter
  double leadDits = 0;    // where a key-down begins after the start of its unit on the grid (the grid's own offset)
  // A dah's key-down beyond dahDits, where a dit's is weightDits beyond its
  // dit: the same for a keyer's own weighting, but the receiver's filter
  // and the keying's edges shorten the part of a key-down worth summing by
  // the same time for both, a larger share of a dit than of a dah.
  double dahWeightDits = 0;
  // The keyer's dit over the grid's: the grid fitted to a frame's length
  // with a dah other than the keyer's has a dit of its own. The other
  // lengths are in the keyer's dits, the lead in the grid's.
  double ditScale = 1;
};

// The timing from run lengths in dits, key-down and key-up; the book's (3, 0)
// when too few runs of each kind were heard to say.
KeyerTiming EstimateKeyerTiming(const std::vector<double>& downs, const std::vector<double>& ups);

// The baseband as the element model reads it: the complex sum of the samples
// in [from, to) (absolute samples), and whether every one of them was heard.
struct BasebandView {
  std::function<std::complex<float>(double, double)> sum;
  std::function<bool(double, double)> usable;
};

// What the frame's dit slots say of the signal: each slot's key-down energy
// over the noise (following the fading), the noise per sample, and the
// residual tone's phase turn per slot (empty: not fitted).
struct SlotLevels {
  const std::vector<double>* rho = nullptr;
  const std::vector<double>* turn = nullptr;
  double noise = 1;
};

// The key-down and key-up run lengths (in dits) between `from` and `to`
// (absolute samples, slot 0 of the levels at `from`): the energy over a
// dit, sampled every eighth of one, against that of a window half over
// the local key-down level. Stretches too weak to say end a run unmeasured.
void KeyingRuns(const BasebandView& view, const SlotLevels& levels, double from, double to, double dit,
                std::vector<double>& downs, std::vector<double>& ups);

// The grid of the group decision: unit 0 at absolute sample `from`, `units`
// a dit, `count` units, unit q in dit slot firstSlot + q / units of the levels.
struct ElementGrid {
  double from = 0;
  double dit = 1;
  int units = 4;
  int count = 0;
  std::size_t firstSlot = 0;
};

// Log-likelihood ratios (key-down over key-up) of a dit and of a dah
// starting at each unit, each summed over its own key-down length. A dah's
// phase turns with the residual tone offset, which is only estimated: with
// `coherent` (and a turn fitted) it is key-down either with the fitted turn
// (summed coherently) or with a phase of its own in each third; else the
// latter only.
void ElementLlrs(const BasebandView& view, const SlotLevels& levels, const ElementGrid& grid, const KeyerTiming& timing,
                 bool coherent, std::vector<double>& dit, std::vector<double>& dah);

// The timing under which the elements of a decided frame (its key-down
// units on the grid, as the group decision gives them) are likeliest: the
// runs' measure of the weighting leans with the level it is read at and
// their dah with the noise that breaks runs, the likelihood does neither;
// and the grid's units need not begin where key-down does (the lead).
// Searched around the timing given (within ditReach of its dit, 0.45 dit of its
// dah's pitch and half a dit of lead).
KeyerTiming LikeliestTiming(const BasebandView& view, const SlotLevels& levels, const ElementGrid& grid, const KeyerTiming& timing,
                          const std::vector<char>& keyDown);

// The same with each character's start held where the decision put it, the
// dah within a fifth of a dit of the timing given and the dit the grid's:
// the dah leans towards the one decided with, and the grid's dit stays
// short or long with it, but in noise or on another signal's keying it
// wanders less. The listening's own until the keyer's pitches pay everywhere.
KeyerTiming LikeliestTimingStartsHeld(const BasebandView& view, const SlotLevels& levels, const ElementGrid& grid,
                                      const KeyerTiming& timing, const std::vector<char>& keyDown);

}  // namespace mrv::audio
