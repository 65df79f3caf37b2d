#include "audio/other_keying.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/frame_dp.h"
#include "audio/morse.h"

namespace mrv::audio {

namespace {

constexpr double kNever = -std::numeric_limits<double>::infinity();

double LogOf(double p) { return p > 0 ? std::log(p) : kNever; }

}  // namespace

RunLengths TextOffGrid() {
  RunLengths m;
  // Dits of 1-2 slots and dahs of 2-6 (a speed from about 2/3 to half of
  // the grid's), gaps of up to 14 slots.
  m.down.assign(6, 1.0 / 6);
  m.up.assign(14, 0.95 / 14);
  m.pause = 0.05;
  return m;
}

double KeyingLlr(std::size_t n, const RunLengths& model, const std::function<double(std::size_t, std::size_t)>& downLlr) {
  if (n == 0) return 0;
  const std::size_t downs = model.down.size(), ups = model.up.size();
  std::vector<double> logDown(downs), logUp(ups), downLeft(downs + 1, 0), upLeft(ups + 1, 0);
  for (std::size_t i = 0; i < downs; ++i) logDown[i] = LogOf(model.down[i]);
  for (std::size_t i = 0; i < ups; ++i) logUp[i] = LogOf(model.up[i]);
  // downLeft[m]: the probability that a run is longer than m positions (a
  // run cut by the end of the stretch).
  for (std::size_t i = downs; i-- > 0;) downLeft[i] = downLeft[i + 1] + model.down[i];
  upLeft[ups] = model.pause;
  for (std::size_t i = ups; i-- > 0;) upLeft[i] = upLeft[i + 1] + model.up[i];
  const double logPause = LogOf(model.pause), logStay = LogOf(model.stay), logLeave = LogOf(1 - model.stay);
  // toUp[t]: a key-down run ended at boundary t (a key-up run begins);
  // toDown[t]: a key-up run ended at t; paused[t]: at t a pause has lasted
  // more than `ups` positions. The stretch may begin in any of these.
  std::vector<double> toUp(n + 1, kNever), toDown(n + 1, kNever), paused(n + 1, kNever);
  toUp[0] = toDown[0] = paused[0] = std::log(1.0 / 3);
  for (std::size_t t = 1; t <= n; ++t) {
    double d = kNever;
    for (std::size_t m = 1; m <= std::min(downs, t); ++m) {
      if (logDown[m - 1] == kNever || toDown[t - m] == kNever) continue;
      d = AddLog(d, toDown[t - m] + logDown[m - 1] + downLlr(t - m, m));
    }
    toUp[t] = d;
    paused[t] = AddLog(t > ups ? toUp[t - ups - 1] + logPause : kNever, paused[t - 1] + logStay);
    double u = kNever;
    for (std::size_t m = 1; m <= std::min(ups, t); ++m) {
      if (logUp[m - 1] == kNever) continue;
      u = AddLog(u, toUp[t - m] + logUp[m - 1]);
    }
    // A pause that ends here; at the last boundary it is counted as under
    // way (paused[n]).
    toDown[t] = t < n ? AddLog(u, paused[t] + logLeave) : u;
  }
  // The end may fall within a run: a key-down run begun m positions before
  // it and longer than m (credited with what was heard of it), or a key-up
  // run or pause under way.
  double total = AddLog(toUp[n], AddLog(toDown[n], paused[n]));
  for (std::size_t m = 1; m <= std::min(downs, n); ++m) {
    if (downLeft[m] > 0 && toDown[n - m] > kNever) total = AddLog(total, toDown[n - m] + LogOf(downLeft[m]) + downLlr(n - m, m));
  }
  for (std::size_t m = 1; m <= std::min(ups, n); ++m) total = AddLog(total, toUp[n - m] + LogOf(upLeft[m]));
  return total;
}

double KeyingLlr(const std::vector<double>& slotLlr, const RunLengths& model) {
  std::vector<double> sum(slotLlr.size() + 1, 0);
  for (std::size_t k = 0; k < slotLlr.size(); ++k) sum[k + 1] = sum[k] + slotLlr[k];
  return KeyingLlr(slotLlr.size(), model, [&](std::size_t t, std::size_t m) { return sum[t + m] - sum[t]; });
}

double CharacterTextLlr(std::size_t n, const KeyingShape& shape, const std::function<double(std::size_t, bool)>& mark, double letterShare) {
  if (n == 0) return 0;
  // Each character's elements, laid as the group decision lays the frame's.
  struct Laid {
    std::vector<std::pair<int, bool>> elements;  // offset in units, a dah
    int length = 0;
    bool hex = false;
  };
  std::vector<Laid> laid;
  for (const MorseChar& c : kTextMorse) {
    // The beacon's own characters: the digits of its groups and the letters
    // of its "HI HI" (a frame read from a wrong start reads a neighbour's).
    const bool hex = (c.c >= '0' && c.c <= '9') || (c.c >= 'A' && c.c <= 'F') || c.c == 'H' || c.c == 'I';
    if (!hex && letterShare <= 0) continue;
    Laid l;
    l.hex = hex;
    double dits = 0;
    for (char e : c.code) {
      if (dits > 0) dits += kElementGap;
      l.elements.push_back({static_cast<int>(std::lround(dits * shape.units)), e == '-'});
      dits += e == '-' ? shape.dahDits : kDitSlots;
    }
    l.length = static_cast<int>(std::lround(dits * shape.units));
    laid.push_back(std::move(l));
  }
  // After a character: the next one of the word, a word's gap, or a pause.
  const double logHex = std::log((1 - letterShare) / 18), logLetter = std::log(letterShare / 18);
  const int cs = shape.charSlack, ws = shape.wordSlack, charGap = kCharGap * shape.units, wordGap = kWordGap * shape.units;
  const double logCharGap = std::log(0.75 / (2 * cs + 1)), logWordGap = std::log(0.2 / (2 * ws + 1)), logPause = std::log(0.05);
  const double logStay = std::log(std::pow(0.995, 1.0 / shape.units)), logLeave = std::log(1 - std::pow(0.995, 1.0 / shape.units));
  // A pause is longer than two words' gaps: were it anything longer than
  // one, text would take up the timing a frame's keyer drifts by over its
  // groups, which the frame's own gaps cannot.
  const int pauseFrom = 2 * wordGap;
  // begin[t]: a character may begin at unit t; pauseIn[t]: a pause reaches
  // its least length at t; paused: under way. The stretch may begin with a
  // character or in a pause; what runs on past its end counts as far as it
  // lies within it.
  std::vector<double> begin(n + 1, kNever), pauseIn(n + 1, kNever);
  begin[0] = std::log(0.5);
  double paused = std::log(0.5), total = kNever;
  const auto to = [&](std::vector<double>& v, std::size_t at, double x) {
    if (at >= n) {
      total = AddLog(total, x);
    } else {
      v[at] = AddLog(v[at], x);
    }
  };
  for (std::size_t t = 0; t < n; ++t) {
    if (t > 0) paused = AddLog(pauseIn[t], paused + logStay);
    begin[t] = AddLog(begin[t], paused + logLeave);
    if (begin[t] == kNever) continue;
    for (const Laid& l : laid) {
      double x = begin[t] + (l.hex ? logHex : logLetter);
      for (const auto& [offset, dah] : l.elements) {
        if (t + static_cast<std::size_t>(offset) < n) x += mark(t + static_cast<std::size_t>(offset), dah);
      }
      const std::size_t end = t + static_cast<std::size_t>(l.length);
      if (end >= n) {
        total = AddLog(total, x);
        continue;
      }
      for (int g = -cs; g <= cs; ++g) to(begin, end + static_cast<std::size_t>(charGap + g), x + logCharGap);
      for (int g = -ws; g <= ws; ++g) to(begin, end + static_cast<std::size_t>(wordGap + g), x + logWordGap);
      to(pauseIn, end + static_cast<std::size_t>(pauseFrom), x + logPause);
    }
  }
  return AddLog(total, AddLog(paused, begin[n]));
}

double FrameOverOtherKeying(const FrameEvidence& e, const FrameReading& r, double letterShare) {
  const double frame = r.known + r.dataLogZ - r.groups * std::log(256.0);
  double coin = 0;
  for (double l : e.slots) coin += CoinLlr(l);
  const double off = KeyingLlr(e.slots, TextOffGrid());
  // Text on the grid: on the slots up to the data, on the marks over it.
  KeyingShape slotGrid = e.shape;
  slotGrid.units = 1;
  slotGrid.dahDits = kDahSlots;
  slotGrid.charSlack = slotGrid.wordSlack = 0;
  const std::size_t head = std::min(e.dataSlot, e.slots.size());
  const std::size_t units = std::min({e.dataUnits, e.dit.size(), e.dah.size()});
  const double text = CharacterTextLlr(head, slotGrid, [&](std::size_t t, bool dah) {
                        return dah ? e.slots[t] + (t + 1 < head ? e.slots[t + 1] : 0) + (t + 2 < head ? e.slots[t + 2] : 0) : e.slots[t];
                      }, letterShare) +
                      CharacterTextLlr(units, e.shape, [&](std::size_t t, bool dah) { return dah ? e.dah[t] : e.dit[t]; }, letterShare);
  const double none = AddLog(AddLog(0.0, coin), AddLog(off, text)) - std::log(4.0);
  return frame - none;
}

}  // namespace mrv::audio
