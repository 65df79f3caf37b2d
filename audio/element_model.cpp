#include "audio/element_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "audio/frame_dp.h"
#include "audio/listen_settings.h"

namespace mrv::audio {
namespace {

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

// A key-down run shorter than 1.8 dits is a dit (r + w is 2.45 at the least,
// 1 + w 1.15 at the most), one up to 4.6 a dah (longer: two elements run
// together by noise, or no keying); a key-up run shorter than 1.8 the gap
// inside a character. The differences of the medians are free of how the
// level between key-down and key-up was chosen, which lengthens all
// key-down runs and shortens all key-up runs alike: a dah's key-down less a
// dit's is r - 1 whatever that level, a dit's key-down less the gap after
// it is 2w less twice the level's own share.
KeyerTiming EstimateKeyerTiming(const std::vector<double>& downs, const std::vector<double>& ups) {
  const ListenSettings& t = Tuned();
  std::vector<double> dits, dahs, gaps;
  for (double d : downs) {
    if (d >= 0.4 && d < 1.8) dits.push_back(d);
    else if (d >= 1.8 && d < 4.6) dahs.push_back(d);
  }
  for (double u : ups) {
    if (u >= 0.4 && u < 1.8) gaps.push_back(u);
  }
  KeyerTiming k;
  const std::size_t least = static_cast<std::size_t>(t.leastRuns);
  if (dits.size() < least || dahs.size() < least || gaps.size() < least) return k;
  const double dit = Median(dits);
  k.dahDits = std::clamp(1 + Median(dahs) - dit, 2.0, 4.0);
  k.weightDits = std::clamp((dit - Median(gaps)) / 2, -0.4, 0.4);
  return k;
}

// The energy over a dit-long window against the level a window half over
// a key-down stretch has: over any key-down and key-up stretch at least
// half a dit long, the expected energy crosses it just where the window's
// centre passes the stretch's edge (the overlap grows linearly, and the
// level is of an overlap of one half), whatever the stretch's length.
void KeyingRuns(const BasebandView& view, const SlotLevels& levels, double from, double to, double dit,
                std::vector<double>& downs, std::vector<double>& ups) {
  downs.clear();
  ups.clear();
  if (levels.rho == nullptr || levels.rho->empty() || dit <= 0 || to <= from + 2 * dit) return;
  const double step = dit / 8, window = dit;
  const std::size_t count = static_cast<std::size_t>((to - from - window) / step);
  std::vector<double> energy(count, -1);  // over window * noise; -1: not heard
  std::vector<double> heard;
  for (std::size_t i = 0; i < count; ++i) {
    const double a = from + static_cast<double>(i) * step;
    if (!view.usable(a, a + window)) continue;
    energy[i] = std::norm(view.sum(a, a + window)) / (window * levels.noise);
    heard.push_back(energy[i]);
  }
  if (heard.size() < 64) return;
  // The noise: windows wholly within a gap are a quarter of them and more
  // (a group's character and word spaces), the lowest of all; their energy
  // is exponential. The levels' own noise is raised on a clean recording,
  // where it is a bound and not the noise, and the edges spill a little into
  // the gaps: the lowest twentieth, and never more than the levels' noise.
  const std::size_t low = heard.size() / 20;
  std::nth_element(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(low), heard.end());
  const double noise = std::clamp(heard[low] / -std::log(0.95), 1e-12, 1.0);
  // A fade faster than the level follows shortens the key-down runs in its
  // troughs and breaks dahs there: a key-down run counts only when its
  // energy reaches most of the level somewhere, a key-up run only after one
  // that counts.
  double runStart = -1, prev = 0, peak = 0;
  bool prevDown = false, have = false, lastDownFull = false;
  for (std::size_t i = 0; i < count; ++i) {
    const double c = from + static_cast<double>(i) * step + window / 2;
    const std::size_t k = std::min(levels.rho->size() - 1, static_cast<std::size_t>((c - from) / dit));
    const double onEnergy = (*levels.rho)[k];  // a whole key-down window's, over the levels' noise
    if (energy[i] < 0 || onEnergy < Tuned().runsLeastEnergy) {
      runStart = -1;
      have = false;
      lastDownFull = false;
      continue;
    }
    const double level = energy[i] - (0.25 * onEnergy + noise);
    const bool down = level > 0;
    if (have && down != prevDown) {
      const double crossing = c - step + step * prev / (prev - level);  // between the two windows
      if (prevDown) lastDownFull = peak >= Tuned().runsFullLevel * onEnergy;
      if (runStart >= 0 && lastDownFull) (prevDown ? downs : ups).push_back((crossing - runStart) / dit);
      runStart = crossing;
      peak = 0;
    }
    peak = std::max(peak, energy[i]);
    have = true;
    prev = level;
    prevDown = down;
  }
}

namespace {

// The elements of a decided frame (its key-down units on the grid), each
// with the start of its character's first element and the elements before
// it within the character; and where each character's elements begin.
struct DecidedElement {
  double first;     // the start of its character's first element (absolute samples)
  int dahs, dits;   // elements before it within its character
  std::size_t slot;
  bool dah;
};

std::vector<DecidedElement> DecidedElements(const SlotLevels& levels, const ElementGrid& grid, const std::vector<char>& keyDown,
                                            std::vector<std::size_t>& characterStarts) {
  std::vector<DecidedElement> elements;
  characterStarts.clear();
  const std::size_t n = std::min(keyDown.size(), static_cast<std::size_t>(std::max(0, grid.count)));
  const std::size_t units = static_cast<std::size_t>(grid.units);
  std::size_t lastEnd = 0;
  for (std::size_t q = 0; q < n;) {
    if (!keyDown[q]) {
      ++q;
      continue;
    }
    std::size_t e = q;
    while (e < n && keyDown[e]) ++e;
    const double start = grid.from + static_cast<double>(q) * grid.dit / grid.units;
    const std::size_t slot = std::min(levels.rho->size() - 1, grid.firstSlot + q / units);
    const bool dah = e - q >= 2 * units;
    if (elements.empty() || q - lastEnd >= 2 * units) {
      characterStarts.push_back(elements.size());
      elements.push_back({start, 0, 0, slot, dah});
    } else {
      const DecidedElement& before = elements.back();
      elements.push_back({before.first, before.dahs + (before.dah ? 1 : 0), before.dits + (before.dah ? 0 : 1), slot, dah});
    }
    lastEnd = e;
    q = e;
  }
  characterStarts.push_back(elements.size());
  return elements;
}

}  // namespace

// Each element of the decided frame lies where its character's first one
// and the pitches before it within the character put it (a dit's and a
// dah's, each with its gap), so that a dah's length moves the elements after
// it.
//
// Where the decision put a character's first element leans towards the
// timing it decided with: a dah taken too long pulls the character's start
// early so that its elements fit on average, and a dah measured from there
// with the start held comes out near the one decided with (three dits
// stayed 2.97 on a keyer of 2.8). So the pitches and key-down lengths are
// measured with each character free to lie up to 3/4 dit either way (its
// start summed over), which only the shape of the characters decides; the
// grid's own offset (the lead), which a free start would take up, with the
// starts as decided.
//
// And the grid's dit need not be the keyer's: the grid was fitted to the
// frame's length with the dah it was decided with, and a dah taken long
// makes that dit short (2 % on a keyer of 2.8). The dit's pitch says which
// (an element and its gap are two of the keyer's dits).
KeyerTiming LikeliestTiming(const BasebandView& view, const SlotLevels& levels, const ElementGrid& grid, const KeyerTiming& timing,
                            const std::vector<char>& keyDown) {
  if (levels.rho == nullptr || levels.rho->empty()) return timing;
  using Element = DecidedElement;
  std::vector<std::size_t> characterStarts;  // index of each character's first element, and one past the last
  const std::vector<Element> elements = DecidedElements(levels, grid, keyDown, characterStarts);
  if (elements.size() < 20) return timing;
  // The timing in the grid's dits: each pitch, each key-down, the lead.
  struct Pitches {
    double dit, dah, ditDown, dahDown, lead;
  };
  const double s0 = timing.ditScale;
  const Pitches start{2 * s0, (timing.dahDits + 1) * s0, (1 + timing.weightDits) * s0, (timing.dahDits + timing.weightDits) * s0,
                      timing.leadDits};
  Pitches likeliest = start;
  const auto llrAt = [&](const Element& e, double a, double lengthDits) {
    const double length = grid.dit * lengthDits;
    if (!view.usable(a, a + length)) return 0.0;
    const double rho = (*levels.rho)[e.slot];
    return RicianLlr(rho * lengthDits, std::norm(view.sum(a, a + length)) / (length * levels.noise));
  };
  // Where an element lies under k, from where the starting timing put it (dits).
  const auto moved = [&](const Element& e, const Pitches& k) { return e.dahs * (k.dah - start.dah) + e.dits * (k.dit - start.dit); };
  // Each element's log-likelihood ratio at every 64th of a dit within
  // kReach of where the starting timing puts it, for the key-down lengths
  // it was made with: a character's start summed over its shifts on a grid
  // coarser than that (or read between coarser points) leans the pitches
  // towards the grid.
  constexpr int kFine = 64, kReach = 3 * kFine;
  std::vector<double> table(elements.size() * (2 * kReach + 1));
  const auto makeTable = [&](const Pitches& k) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const Element& e = elements[i];
      const double at = e.first + grid.dit * (e.dahs * start.dah + e.dits * start.dit + k.lead);
      for (int j = -kReach; j <= kReach; ++j) {
        table[i * (2 * kReach + 1) + static_cast<std::size_t>(j + kReach)] =
            llrAt(e, at + grid.dit * j / kFine, e.dah ? k.dahDown : k.ditDown);
      }
    }
  };
  const auto lookup = [&](std::size_t i, double dits) {
    const double x = std::clamp(dits * kFine, -kReach + 0.0, kReach - 1e-9) + kReach;
    const std::size_t j = static_cast<std::size_t>(x);
    const double* row = table.data() + i * (2 * kReach + 1);
    return row[j] + (row[j + 1] - row[j]) * (x - static_cast<double>(j));
  };
  // Each character's start free within three quarters of a dit.
  constexpr int kShifts = 3 * kFine / 4;
  std::vector<double> sums(2 * kShifts + 1);
  std::vector<int> bestShift(characterStarts.size(), 0);
  const auto pitchScore = [&](const Pitches& k) {
    double sum = 0;
    for (std::size_t c = 0; c + 1 < characterStarts.size(); ++c) {
      std::fill(sums.begin(), sums.end(), 0.0);
      for (std::size_t i = characterStarts[c]; i < characterStarts[c + 1]; ++i) {
        const double m = moved(elements[i], k);
        for (int sh = -kShifts; sh <= kShifts; ++sh) sums[static_cast<std::size_t>(sh + kShifts)] += lookup(i, m + static_cast<double>(sh) / kFine);
      }
      const auto top = std::max_element(sums.begin(), sums.end());
      bestShift[c] = static_cast<int>(top - sums.begin()) - kShifts;
      double total = 0;
      for (double v : sums) total += std::exp(v - *top);
      sum += *top + std::log(total);
    }
    return sum;
  };
  // The key-down lengths, each character's start summed over a few 64ths
  // of a dit around where the pitches put it best (a longer key-down moves
  // the best start of a shorter window within it).
  constexpr int kNear = 6;
  const auto lengthScore = [&](const Pitches& k) {
    double sum = 0;
    std::array<double, 2 * kNear + 1> near{};
    for (std::size_t c = 0; c + 1 < characterStarts.size(); ++c) {
      near.fill(0);
      for (std::size_t i = characterStarts[c]; i < characterStarts[c + 1]; ++i) {
        const Element& e = elements[i];
        const double a = e.first + grid.dit * (e.dahs * k.dah + e.dits * k.dit + k.lead + static_cast<double>(bestShift[c]) / kFine);
        for (int sh = -kNear; sh <= kNear; ++sh) near[static_cast<std::size_t>(sh + kNear)] += llrAt(e, a + grid.dit * sh / kFine, e.dah ? k.dahDown : k.ditDown);
      }
      const double top = *std::max_element(near.begin(), near.end());
      double total = 0;
      for (double v : near) total += std::exp(v - top);
      sum += top + std::log(total);
    }
    return sum;
  };
  // With the starts as decided (for the lead).
  const auto heldScore = [&](const Pitches& k) {
    double sum = 0;
    for (const Element& e : elements) sum += llrAt(e, e.first + grid.dit * (e.dahs * k.dah + e.dits * k.dit + k.lead), e.dah ? k.dahDown : k.ditDown);
    return sum;
  };
  // A keyer's dah lies within 2.4-3.6 of its dits (beyond, the frame decided
  // is not keying at this speed, and fitting it would only make it likelier).
  const auto allowed = [&](const Pitches& k) {
    const double ratio = k.dah / (k.dit / 2) - 1;
    return k.ditDown >= 0.5 * s0 && k.dahDown >= 1.5 * s0 && std::abs(k.dit / start.dit - 1) <= Tuned().ditReach && std::abs(k.dah - start.dah) <= 0.5 &&
           ratio >= 2.4 && ratio <= 3.6 && std::abs(k.lead) <= 0.5;
  };
  // k becomes the likeliest when it is allowed and scores above best.
  const auto tryPitches = [&](const Pitches& k, double& best, const auto& score) {
    if (!allowed(k)) return false;
    const double v = score(k);
    if (v <= best) return false;
    best = v;
    likeliest = k;
    return true;
  };
  // Along one field on a grid around the best so far.
  const auto along = [&](double Pitches::*field, double step, int reach, const auto& score) {
    const Pitches centre = likeliest;
    double best = score(centre);
    for (int i = -reach; i <= reach; ++i) {
      if (i == 0) continue;
      Pitches k = centre;
      k.*field += step * i;
      tryPitches(k, best, score);
    }
  };
  // Some fields by steps that shrink while no move pays (the two pitches
  // lean on each other: one at a time on a fixed grid stops short).
  const auto descend = [&](std::initializer_list<std::pair<double Pitches::*, double>> fields, const auto& score) {
    std::vector<std::pair<double Pitches::*, double>> f(fields);
    double best = score(likeliest);
    for (int halvings = 0; halvings < 5;) {
      bool improved = false;
      for (auto& [field, step] : f) {
        for (const double sign : {1.0, -1.0}) {
          Pitches k = likeliest;
          k.*field += sign * step;
          if (tryPitches(k, best, score)) {
            improved = true;
            break;
          }
        }
      }
      if (!improved) {
        for (auto& fs : f) fs.second /= 2;
        ++halvings;
      }
    }
  };
  // The dah's pitch first (the one most off) over its whole reach.
  makeTable(likeliest);
  along(&Pitches::dah, 0.05, 9, pitchScore);
  along(&Pitches::dit, 0.01, 4, pitchScore);
  descend({{&Pitches::dit, 0.01}, {&Pitches::dah, 0.02}}, pitchScore);
  pitchScore(likeliest);
  descend({{&Pitches::ditDown, 0.04}, {&Pitches::dahDown, 0.04}}, lengthScore);
  makeTable(likeliest);
  descend({{&Pitches::dit, 0.01}, {&Pitches::dah, 0.02}}, pitchScore);
  // Pitches fitted to a weak frame wander with its noise, and a grid a
  // per cent off drifts by dits over a frame: they are taken only when they
  // explain the frame clearly better than those it was decided with.
  {
    Pitches held = likeliest;
    held.dit = start.dit;
    held.dah = start.dah;
    if (pitchScore(likeliest) - pitchScore(held) < Tuned().pitchGain) likeliest = held;
  }
  along(&Pitches::lead, 0.05, 5, heldScore);
  along(&Pitches::lead, 0.0125, 3, heldScore);
  KeyerTiming k = timing;
  k.ditScale = likeliest.dit / 2;
  k.dahDits = likeliest.dah / k.ditScale - 1;
  k.weightDits = likeliest.ditDown / k.ditScale - 1;
  k.dahWeightDits = likeliest.dahDown / k.ditScale - k.dahDits;
  k.leadDits = likeliest.lead;
  return k;
}

// Each element of the decided frame lies where its character's first one
// and the pitches before it within the character put it (the dah's pitch is
// the one tried), so that a dah's length moves the elements after it; the
// characters' starts as decided.
KeyerTiming LikeliestTimingStartsHeld(const BasebandView& view, const SlotLevels& levels, const ElementGrid& grid,
                                      const KeyerTiming& timing, const std::vector<char>& keyDown) {
  if (levels.rho == nullptr || levels.rho->empty()) return timing;
  using Element = DecidedElement;
  std::vector<std::size_t> characterStarts;
  const std::vector<Element> elements = DecidedElements(levels, grid, keyDown, characterStarts);
  if (elements.size() < 20) return timing;
  const auto score = [&](const KeyerTiming& k) {
    double sum = 0;
    for (const Element& e : elements) {
      const double a = e.first + grid.dit * (e.dahs * (k.dahDits + 1) + e.dits * 2 + k.leadDits);
      const double length = grid.dit * (e.dah ? k.dahDits + k.dahWeightDits : 1.0 + k.weightDits);
      if (!view.usable(a, a + length)) continue;
      const double rho = (*levels.rho)[e.slot];
      sum += RicianLlr(rho * length / grid.dit, std::norm(view.sum(a, a + length)) / (length * levels.noise));
    }
    return sum;
  };
  KeyerTiming likeliest = timing;
  double best = score(likeliest);
  // Each in turn on a grid around the best so far, coarse then fine.
  const auto along = [&](double KeyerTiming::*field, double step, int reach) {
    const KeyerTiming centre = likeliest;
    for (int i = -reach; i <= reach; ++i) {
      if (i == 0) continue;
      KeyerTiming k = centre;
      k.*field += step * i;
      if (1 + k.weightDits < 0.5 || std::abs(k.leadDits) > 0.5 || k.dahDits < 2 || k.dahDits > 4 || std::abs(k.dahWeightDits) > 0.5) continue;
      const double v = score(k);
      if (v > best) {
        best = v;
        likeliest = k;
      }
    }
  };
  likeliest.dahWeightDits = likeliest.weightDits;
  along(&KeyerTiming::leadDits, 0.05, 5);
  along(&KeyerTiming::weightDits, 0.05, 5);
  along(&KeyerTiming::dahWeightDits, 0.05, 5);
  along(&KeyerTiming::dahDits, 0.02, 10);
  along(&KeyerTiming::leadDits, 0.0125, 3);
  along(&KeyerTiming::weightDits, 0.0125, 3);
  along(&KeyerTiming::dahWeightDits, 0.0125, 3);
  along(&KeyerTiming::dahDits, 0.005, 3);
  return likeliest;
}

// The key-down level is followed over seconds; a fade deeper and shorter
// than that (the signal gone for a second) would make every element in it
// a certainty against key-down, and the decision would rather fill the
// stretch with the fewest key-down units (a run of "E"s) than hear nothing
// there. So an element is key-down at the level, or now and then at a far
// lower one: its likelihood is the mixture, and in such a fade the
// elements say little instead of something wrong.
void ElementLlrs(const BasebandView& view, const SlotLevels& levels, const ElementGrid& grid, const KeyerTiming& timing,
                 bool coherent, std::vector<double>& dit, std::vector<double>& dah) {
  const std::size_t count = static_cast<std::size_t>(std::max(0, grid.count));
  dit.assign(count, 0);
  dah.assign(count, 0);
  if (levels.rho == nullptr || levels.rho->empty()) return;
  const ListenSettings& t = Tuned();
  const std::vector<double>& rhos = *levels.rho;
  const double l = grid.dit;
  const double ditLength = l * std::max(0.5, 1 + timing.weightDits);
  const double dahLength = l * std::max(1.5, timing.dahDits + timing.dahWeightDits), third = dahLength / 3;
  const bool turned = coherent && levels.turn != nullptr && !levels.turn->empty();
  const std::array<double, 3> scale = {1.0, t.fadeLevel, t.deepFadeLevel};
  const std::array<double, 3> prior = {std::log1p(-2 * t.fadeShare), std::log(t.fadeShare), std::log(t.fadeShare)};
  const std::size_t levelsTried = t.fadeShare > 0 ? 3 : 1;
  const auto mixture = [&](const std::array<double, 3>& v) {
    if (levelsTried == 1) return v[0];
    const double top = std::max({v[0] + prior[0], v[1] + prior[1], v[2] + prior[2]});
    // The largest term is exp(0), exactly 1; where the others are lost in
    // its rounding, the sum is 1 and its log 0: neither is computed.
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const double e = v[i] + prior[i] - top;
      sum += e == 0 ? 1.0 : std::exp(e);
    }
    return top + (sum == 1 ? 0.0 : std::log(sum));
  };
  for (std::size_t q = 0; q < count; ++q) {
    const double a = grid.from + static_cast<double>(q) * l / grid.units + timing.leadDits * l;
    const std::size_t k = std::min(rhos.size() - 1, grid.firstSlot + q / static_cast<std::size_t>(grid.units));
    if (view.usable(a, a + ditLength)) {
      const double u = std::norm(view.sum(a, a + ditLength)) / (ditLength * levels.noise);
      std::array<double, 3> v{};
      for (std::size_t i = 0; i < levelsTried; ++i) v[i] = RicianLlr(rhos[k] * scale[i] * ditLength / l, u);
      dit[q] = mixture(v);
    } else {
      // At the edge of what was not heard (a dropout), the half that was
      // heard still says what it says: a dah's tail there is key-down for a
      // dit as much as for the dah, and a dit's only (elsewhere both count all
      // of it, so neither is favoured by what is missing).
      const double half = ditLength / 2;
      std::array<double, 3> v{};
      for (int h = 0; h < 2; ++h) {
        const double from = a + h * half;
        if (!view.usable(from, from + half)) continue;
        const double u = std::norm(view.sum(from, from + half)) / (half * levels.noise);
        for (std::size_t i = 0; i < levelsTried; ++i) v[i] += RicianLlr(rhos[k] * scale[i] * half / l, u);
      }
      dit[q] = mixture(v);
    }
    std::array<std::complex<float>, 3> parts;
    std::array<double, 3> partU{};
    std::array<bool, 3> partHeard{};
    for (std::size_t i = 0; i < 3; ++i) {
      const double from = a + static_cast<double>(i) * third;
      partHeard[i] = view.usable(from, from + third);
      if (!partHeard[i]) continue;
      parts[i] = view.sum(from, from + third);
      partU[i] = std::norm(parts[i]) / (third * levels.noise);
    }
    if (!partHeard[0] && !partHeard[1] && !partHeard[2]) continue;
    if (!partHeard[0] || !partHeard[1] || !partHeard[2]) {
      std::array<double, 3> v{};
      for (std::size_t i = 0; i < levelsTried; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
          if (partHeard[j]) v[i] += RicianLlr(rhos[k] * scale[i] * third / l, partU[j]);
        }
      }
      dah[q] = mixture(v);
      continue;
    }
    double wholeU = -1;
    if (turned) {
      const double turn = (*levels.turn)[std::min(levels.turn->size() - 1, k + 1)] * third / l;
      const std::complex<double> sum = std::complex<double>(parts[0]) + std::complex<double>(parts[1]) * std::polar(1.0, -turn) +
                                       std::complex<double>(parts[2]) * std::polar(1.0, -2 * turn);
      wholeU = std::norm(sum) / (dahLength * levels.noise);
    }
    std::array<double, 3> v{};
    for (std::size_t i = 0; i < levelsTried; ++i) {
      const double rho = rhos[k] * scale[i];
      double apart = 0;
      for (double pu : partU) apart += RicianLlr(rho * third / l, pu);
      v[i] = wholeU < 0 ? apart : AddLog(apart, RicianLlr(rho * dahLength / l, wholeU)) - std::log(2.0);
    }
    dah[q] = mixture(v);
  }
}

}  // namespace mrv::audio
