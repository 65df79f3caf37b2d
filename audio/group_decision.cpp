#include "audio/group_decision.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include "audio/frame_dp.h"
#include "audio/morse.h"

namespace mrv::audio {
namespace {

constexpr int kGroups = 23;
constexpr double kNegInf = -std::numeric_limits<double>::infinity();
constexpr double kLost = -40;  // a term this far below the largest is lost in its rounding
// A group start whose every frame scores this far below the best frame: even
// all of them together are lost in the rounding of the frame's sum.
constexpr double kDropped = -2 * kLost + 10;

double LogSum(const double* x, int count) {
  if (count == 1) return x[0];  // exactly m + log(exp(0))
  double m = kNegInf;
  for (int i = 0; i < count; ++i) m = std::max(m, x[i]);
  if (m == kNegInf) return kNegInf;
  double s = 0;
  for (int i = 0; i < count; ++i) {
    if (x[i] == m) s += 1;  // exp(0), exactly
    else if (x[i] - m > kLost) s += std::exp(x[i] - m);
  }
  return s == 1 ? m : m + std::log(s);
}

// `count` rows of `length` values each, every one `value`: each row filled
// on its own (made as copies of one row, every row would be read as well as
// written).
std::vector<std::vector<double>> Rows(int count, int length, double value) {
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(count));
  for (auto& row : rows) row.assign(static_cast<std::size_t>(length), value);
  return rows;
}

// The 16 characters in units: each element's offset and kind, the length.
struct Shapes {
  struct Element {
    int offset;
    bool dah;
  };
  std::array<std::vector<Element>, 16> elements;
  std::array<int, 16> length{};
  // Where the next character starts depends only on a character's length:
  // the search sums over the characters of each distinct length first.
  int kinds = 0;
  std::array<int, 16> kindLength{};
  std::array<double, 16> kindLogCount{};
  std::array<int, 16> kindOf{};
  int shortest = 0, longest = 0;
};

Shapes MakeShapes(const KeyingShape& k) {
  Shapes s;
  for (std::size_t c = 0; c < 16; ++c) {
    double dits = 0;
    for (char e : kHexMorse[c].code) {
      if (dits > 0) dits += kElementGap;
      s.elements[c].push_back({static_cast<int>(std::lround(dits * k.units)), e == '-'});
      dits += e == '-' ? k.dahDits : kDitSlots;
    }
    const int at = static_cast<int>(std::lround(dits * k.units));
    s.length[c] = at;
    int kind = 0;
    while (kind < s.kinds && s.kindLength[static_cast<std::size_t>(kind)] != at) ++kind;
    if (kind == s.kinds) s.kindLength[static_cast<std::size_t>(s.kinds++)] = at;
    s.kindOf[c] = kind;
    s.kindLogCount[static_cast<std::size_t>(kind)] += 1;
  }
  for (int kind = 0; kind < s.kinds; ++kind) {
    s.kindLogCount[static_cast<std::size_t>(kind)] = std::log(s.kindLogCount[static_cast<std::size_t>(kind)]);
  }
  s.shortest = *std::min_element(s.kindLength.begin(), s.kindLength.begin() + s.kinds);
  s.longest = *std::max_element(s.kindLength.begin(), s.kindLength.begin() + s.kinds);
  return s;
}

// most[g][j]: the largest score of a single way from group g starting at unit
// j to the end of the frame (each character by its length's sum, no gaps'
// priors, the end credited with rest), on the same grid as the forward pass:
// starts beyond it are kept at its last unit, and each group starts within
// its window; second[g][p] the same from group g's second character
// starting at p.
struct BestWays {
  std::vector<std::vector<double>> group, second;
};

BestWays BestWaysOn(const std::vector<std::vector<double>>& byKind, const std::vector<double>& rest, const Shapes& sh,
                    const std::vector<std::pair<int, int>>& window, int width, int span, int charGap, int wordGap, int cs, int ws) {
  BestWays ways{Rows(kGroups + 1, width, kNegInf), Rows(kGroups, span, kNegInf)};
  auto& most = ways.group;
  for (int j = window[kGroups].first; j <= window[kGroups].second; ++j) most[kGroups][static_cast<std::size_t>(j)] = rest[static_cast<std::size_t>(j)];
  const int reach = span + sh.longest + wordGap + 1;
  std::vector<double> afterGap(static_cast<std::size_t>(reach)), gap(static_cast<std::size_t>(span));
  // out[q] for q in [lo, hi]: the best character starting at q (by its
  // length's sum) with what follows the gap after it, `then` by where the
  // gap's nominal length ends. Length by length, so that the loop runs along
  // the grid.
  const auto bestCharacter = [&](int lo, int hi, const std::vector<double>& then, int gapUnits, std::vector<double>& out) {
    if (hi < lo) return;
    double* o = out.data();
    std::fill(o + lo, o + hi + 1, kNegInf);
    for (int k = 0; k < sh.kinds; ++k) {
      const double* by = byKind[static_cast<std::size_t>(k)].data();
      const double* th = then.data() + sh.kindLength[static_cast<std::size_t>(k)] + gapUnits;
      for (int q = lo; q <= hi; ++q) o[q] = std::max(o[q], by[q] + th[q]);
    }
  };
  // Group g starts no earlier than g of the shortest groups.
  const int shortestGroup = 2 * sh.shortest + charGap + wordGap - cs - ws;
  for (int g = kGroups - 1; g >= 0; --g) {
    const auto& on = most[static_cast<std::size_t>(g + 1)];
    const int jLo = std::max(window[static_cast<std::size_t>(g)].first, std::min(width - 1, g * shortestGroup));
    const int jHi = window[static_cast<std::size_t>(g)].second;
    const int pLo = jLo + sh.shortest + charGap - cs, pHi = std::min(span - 1, jHi + sh.longest + charGap + cs);
    // The best next group start over the slack of the word gap, from t = where the gap's nominal length ends.
    for (int t = pLo + sh.shortest + wordGap; t <= std::min(reach - 1, pHi + sh.longest + wordGap); ++t) {
      double m = kNegInf;
      for (int d = -ws; d <= ws; ++d) m = std::max(m, on[static_cast<std::size_t>(std::clamp(t + d, 0, width - 1))]);
      afterGap[static_cast<std::size_t>(t)] = m;
    }
    auto& second = ways.second[static_cast<std::size_t>(g)];
    bestCharacter(pLo, pHi, afterGap, wordGap, second);
    for (int p = pLo + cs; p <= pHi - cs; ++p) {
      double m = kNegInf;
      for (int d = -cs; d <= cs; ++d) m = std::max(m, second[static_cast<std::size_t>(p + d)]);
      gap[static_cast<std::size_t>(p)] = m;
    }
    auto& here = most[static_cast<std::size_t>(g)];
    bestCharacter(jLo, jHi, gap, charGap, here);
  }
  return ways;
}

}  // namespace

void StretchUnits(FrameDecision& d, double scale) {
  if (scale <= 0 || scale == 1) return;
  const auto to = [&](int q) { return static_cast<int>(std::lround(q / scale)); };
  for (auto& r : d.likely) r = {static_cast<int>(std::floor(r.first / scale)), static_cast<int>(std::ceil(r.second / scale))};
  for (int& st : d.starts) st = to(st);
  d.end = to(d.end);
  std::vector<char> keyDown(static_cast<std::size_t>(std::ceil(static_cast<double>(d.keyDown.size()) / scale)), 0);
  for (std::size_t q = 0; q < keyDown.size() && !d.keyDown.empty(); ++q) {
    keyDown[q] = d.keyDown[std::min(d.keyDown.size() - 1, static_cast<std::size_t>(std::lround(static_cast<double>(q) * scale)))];
  }
  d.keyDown = std::move(keyDown);
}

// A group's log-likelihood is the sum of its two characters' at their
// places, so each step of the pass goes through the start of the second
// character: from a group's start to there over the lengths of the first
// character and the slack of the gap, from there to the next group's start
// over those of the second.
FrameDecision DecideGroups(const std::vector<double>& dit, const std::vector<double>& dah, const KeyingShape& shape,
                           double prune, const FrameDecision* near, int margin, int pauseUntil) {
  const Shapes sh = MakeShapes(shape);
  const int n = static_cast<int>(dit.size());
  const int charGap = kCharGap * shape.units, wordGap = kWordGap * shape.units, cs = shape.charSlack, ws = shape.wordSlack;
  const double csPrior = -std::log(2.0 * cs + 1), wsPrior = -std::log(2.0 * ws + 1);  // each gap's length, as likely as any other
  const int maxGroup = 2 * sh.longest + charGap + wordGap + cs + ws;
  // Group starts beyond the grid are all kept at its last position; a second
  // character can start up to a first character's length and gap beyond it.
  const int width = n + 2 * maxGroup;
  const int span = width + sh.longest + charGap + cs + 1;
  const auto at = [](const std::vector<double>& v, int i) { return v[static_cast<std::size_t>(i)]; };
  const auto ref = [](std::vector<double>& v, int i) -> double& { return v[static_cast<std::size_t>(i)]; };

  // Log-likelihood of each character starting at each unit (beyond what was
  // heard every character is alike: 0), and summed over each length.
  // Element by element along the grid (the same sums, in the same order).
  std::vector<std::vector<double>> chars = Rows(16, span, 0);
  // Unit by unit, each sum held while its elements are added in their
  // order (element by element along the grid would write every sum once
  // for each of its elements).
  for (std::size_t c = 0; c < 16; ++c) {
    double* sum = chars[c].data();
    const auto& elements = sh.elements[c];
    std::array<const double*, 8> from{};
    int reach = n;  // the units at which every element lies within the grid
    for (std::size_t i = 0; i < elements.size(); ++i) {
      from[i] = (elements[i].dah ? dah : dit).data() + elements[i].offset;
      reach = std::min(reach, n - elements[i].offset);
    }
    const std::size_t count = elements.size();
    for (int j = 0; j < std::max(0, reach); ++j) {
      double s = 0;
      for (std::size_t i = 0; i < count; ++i) s += from[i][j];
      sum[j] = s;
    }
    for (int j = std::max(0, reach); j < n; ++j) {
      double s = 0;
      for (std::size_t i = 0; i < count; ++i) {
        if (j < n - elements[i].offset) s += from[i][j];
      }
      sum[j] = s;
    }
  }
  std::vector<std::vector<double>> byKind = Rows(sh.kinds, span, 0);
  std::array<double, 16> terms{};
  for (int k = 0; k < sh.kinds; ++k) {
    auto& row = byKind[static_cast<std::size_t>(k)];
    // The characters of this length, in their order.
    std::array<const double*, 16> of{};
    int count = 0;
    for (std::size_t c = 0; c < 16; ++c) {
      if (sh.kindOf[c] == k) of[static_cast<std::size_t>(count++)] = chars[c].data();
    }
    for (int j = 0; j < std::min(n, span); ++j) {
      for (int i = 0; i < count; ++i) terms[static_cast<std::size_t>(i)] = of[static_cast<std::size_t>(i)][j];
      row[static_cast<std::size_t>(j)] = LogSum(terms.data(), count);
    }
    for (int j = std::max(0, n); j < span; ++j) row[static_cast<std::size_t>(j)] = sh.kindLogCount[static_cast<std::size_t>(k)];
  }
  // What is still to be gained from unit j on, roughly: positions that have
  // taken in different amounts of the signal compare fairly with it added.
  // An element and the gap after it take two dits at least: each stretch of
  // two dits gains at most its best element start (a dah's share of it).
  const double dahUnits = static_cast<double>(shape.dah) / shape.units;
  const int stretch = 2 * shape.units;
  std::vector<double> gain(static_cast<std::size_t>(n), 0);
  for (int j = 0; j < n; ++j) gain[static_cast<std::size_t>(j)] = std::max({0.0, at(dit, j), 2 * at(dah, j) / (dahUnits + 1)});
  std::vector<double> ahead(static_cast<std::size_t>(width) + 1, 0);
  for (int j = n - 1; j >= 0; --j) {
    double best = 0;
    for (int q = j; q < std::min(n, j + stretch); ++q) best = std::max(best, gain[static_cast<std::size_t>(q)]);
    ref(ahead, j) = at(ahead, j + 1) + best / stretch;
  }

  // What follows the frame (beyond its last group and the word space after
  // it) is another frame, or silence, or anything: it is credited with the
  // most any explanation could draw from it, the same for every end, so that
  // no frame is read as running on into the keying after it for the key-down
  // it would take in. But where the next frame's "HI HI" was found, all up
  // to it is the pause: key-up, credited nothing (else a frame that drops
  // its last group loses nothing by it, and one that reads a fade at its
  // start as a group more, shifting every group after it, gains).
  std::vector<double> rest(static_cast<std::size_t>(width) + 1, 0);
  for (int j = n - 1; j >= 0; --j) ref(rest, j) = at(rest, j + 1) + (j < pauseUntil ? 0.0 : std::max(0.0, at(dit, j)) / shape.units);
  // A sum over ways is at most its largest term times their count, and at
  // least its largest term: the best single way on from each group start
  // (most[g][j], without the gaps' priors) bounds what any frame through there
  // can reach, and the best whole frame bounds the sum over all of them from
  // below. A start whose every way on scores far below that adds nothing the
  // rounding keeps: it is dropped. With `near` the best whole frame may lie
  // outside the starts looked at, and nothing is dropped so.
  std::vector<std::pair<int, int>> window(kGroups + 1, {0, width - 1});  // where each group may start
  if (near != nullptr && near->likely.size() == static_cast<std::size_t>(kGroups + 1)) {
    for (int g = 1; g <= kGroups; ++g) {
      window[static_cast<std::size_t>(g)] = {std::max(0, near->likely[static_cast<std::size_t>(g)].first - margin),
                                             std::min(width - 1, near->likely[static_cast<std::size_t>(g)].second + margin)};
    }
  }
  const double kindsLog = std::log(static_cast<double>(sh.kinds));
  const BestWays ways = BestWaysOn(byKind, rest, sh, window, width, span, charGap, wordGap, cs, ws);
  const auto& most = ways.group;
  const double mostFloor = most[0][0] + kGroups * (csPrior + wsPrior) - kDropped;
  // What a sum over `count` terms whose largest is `m` reaches at most, with
  // the best way on from there (`on`) and `steps` characters after that.
  const auto hopeless = [&](double m, int count, double on, int steps) {
    return m + std::log(static_cast<double>(count)) + on + steps * kindsLog < mostFloor;
  };
  std::vector<std::vector<double>> alpha = Rows(kGroups + 1, width, kNegInf);
  std::vector<std::vector<int>> alive(kGroups + 1);
  alpha[0][0] = 0;
  alive[0] = {0};
  std::vector<double> second(static_cast<std::size_t>(span), kNegInf);  // at the start of the second character
  std::vector<double> tail;
  const auto midRange = [&](int g, int& lo, int& hi) {
    lo = alive[static_cast<std::size_t>(g)].front() + sh.shortest + charGap - cs;
    hi = alive[static_cast<std::size_t>(g)].back() + sh.longest + charGap + cs;
  };
  std::vector<double> many;
  std::vector<char> reached(static_cast<std::size_t>(span) + 1, 0);
  std::vector<char> reachedNext(static_cast<std::size_t>(span + sh.longest + wordGap + ws) + 1, 0);
  // The forward pass at each group's second characters, kept: the
  // posteriors need only the starts where forward and backward meet well.
  std::vector<std::vector<double>> secondForward = Rows(kGroups, span, kNegInf);
  for (int g = 0; g < kGroups; ++g) {
    if (alive[static_cast<std::size_t>(g)].empty()) break;
    const auto& a = alpha[static_cast<std::size_t>(g)];
    auto& next = alpha[static_cast<std::size_t>(g + 1)];
    const int lo = alive[static_cast<std::size_t>(g)].front(), hi = alive[static_cast<std::size_t>(g)].back();
    int midLo = 0, midHi = 0;
    midRange(g, midLo, midHi);
    // Only the starts that some alive start reaches hold anything.
    for (int j : alive[static_cast<std::size_t>(g)]) {
      for (int k = 0; k < sh.kinds; ++k) {
        const int p = j + sh.kindLength[static_cast<std::size_t>(k)] + charGap;
        std::fill(reached.begin() + p - cs, reached.begin() + p + cs + 1, 1);
      }
    }
    for (int p = midLo; p <= midHi; ++p) {
      ref(second, p) = kNegInf;
      if (!reached[static_cast<std::size_t>(p)]) continue;
      reached[static_cast<std::size_t>(p)] = 0;
      many.clear();
      for (int k = 0; k < sh.kinds; ++k) {
        for (int d = -cs; d <= cs; ++d) {
          const int j = p - sh.kindLength[static_cast<std::size_t>(k)] - charGap - d;
          if (j >= lo && j <= hi && at(a, j) > kNegInf) many.push_back(at(a, j) + at(byKind[static_cast<std::size_t>(k)], j));
        }
      }
      // A start no frame near the best passes is not summed (as dropped).
      if (hopeless(*std::max_element(many.begin(), many.end()) + csPrior, static_cast<int>(many.size()),
                   at(ways.second[static_cast<std::size_t>(g)], p), 2 * (kGroups - g - 1) + 1)) {
        continue;
      }
      ref(second, p) = LogSum(many.data(), static_cast<int>(many.size())) + csPrior;
      ref(secondForward[static_cast<std::size_t>(g)], p) = at(second, p);
      for (int k = 0; k < sh.kinds; ++k) {
        const int t = p + sh.kindLength[static_cast<std::size_t>(k)] + wordGap;
        std::fill(reachedNext.begin() + t - ws, reachedNext.begin() + t + ws + 1, 1);
      }
    }
    tail.clear();
    int nextLo = width, nextHi = -1;
    for (int t = midLo + sh.shortest + wordGap - ws; t <= midHi + sh.longest + wordGap + ws; ++t) {
      if (!reachedNext[static_cast<std::size_t>(t)]) continue;
      reachedNext[static_cast<std::size_t>(t)] = 0;
      many.clear();
      for (int k = 0; k < sh.kinds; ++k) {
        for (int d = -ws; d <= ws; ++d) {
          const int p = t - sh.kindLength[static_cast<std::size_t>(k)] - wordGap - d;
          if (p >= midLo && p <= midHi && at(second, p) > kNegInf) many.push_back(at(second, p) + at(byKind[static_cast<std::size_t>(k)], p));
        }
      }
      if (many.empty()) continue;
      if (t < width - 1 && (t < window[static_cast<std::size_t>(g + 1)].first || t > window[static_cast<std::size_t>(g + 1)].second ||
                            hopeless(*std::max_element(many.begin(), many.end()) + wsPrior, static_cast<int>(many.size()),
                                     at(most[static_cast<std::size_t>(g + 1)], t), 2 * (kGroups - g - 1)))) {
        continue;
      }
      const double value = LogSum(many.data(), static_cast<int>(many.size())) + wsPrior;
      if (value == kNegInf) continue;
      if (t < width - 1) {
        ref(next, t) = value;
        nextLo = std::min(nextLo, t);
        nextHi = std::max(nextHi, t);
      } else {
        tail.push_back(value);
      }
    }
    if (!tail.empty()) {
      ref(next, width - 1) = LogSum(tail.data(), static_cast<int>(tail.size()));
      nextLo = std::min(nextLo, width - 1);
      nextHi = width - 1;
    }
    // Only the next starts written hold anything.
    double best = kNegInf;
    for (int j = nextLo; j <= nextHi; ++j) best = std::max(best, at(next, j) + at(ahead, j));
    const auto [from, to] = window[static_cast<std::size_t>(g + 1)];
    const double mostSlack = 2.0 * (kGroups - g - 1) * kindsLog;
    for (int j = nextLo; j <= nextHi; ++j) {
      if (j >= from && j <= to && at(next, j) > kNegInf && at(next, j) + at(ahead, j) > best - prune &&
          at(next, j) + at(most[static_cast<std::size_t>(g + 1)], j) + mostSlack >= mostFloor) {
        alive[static_cast<std::size_t>(g + 1)].push_back(j);
      } else {
        ref(next, j) = kNegInf;
      }
    }
  }

  FrameDecision d;
  d.groups.resize(kGroups);
  d.logZ = kNegInf;
  std::vector<std::vector<double>> beta = Rows(kGroups + 1, width, kNegInf);
  for (int j : alive[kGroups]) {
    ref(beta[kGroups], j) = at(rest, j);
    d.logZ = AddLog(d.logZ, at(alpha[kGroups], j) + at(rest, j));
  }
  // What follows the second character of group g when its nominal word gap
  // ends at t: the gap's slack, and everything from the next group's start
  // on. Second characters of different lengths share it: kept, by t, from tLo.
  std::vector<double> afterGap;
  int tLo = 0;
  const auto afterSecond = [&](int g, int length, int p) {
    const int t = p + length + wordGap;
    double& kept = afterGap[static_cast<std::size_t>(t - tLo)];
    if (!std::isnan(kept)) return kept;
    std::array<double, 16> v{};
    int count = 0;
    for (int dd = -ws; dd <= ws; ++dd) {
      v[static_cast<std::size_t>(count++)] = at(beta[static_cast<std::size_t>(g + 1)], std::min(width - 1, t + dd));
    }
    kept = LogSum(v.data(), count) + wsPrior;
    return kept;
  };
  // The posterior of a group's value sums, over the starts of its second
  // character, what comes before that (first character and all before it)
  // times what comes after (second character and all after it), in the
  // linear domain against the largest such product.
  std::vector<double> before, after, beforeMax, afterMax, secondAfter;
  for (int g = kGroups - 1; g >= 0; --g) {
    GroupDecision& gd = d.groups[static_cast<std::size_t>(g)];
    const auto& live = alive[static_cast<std::size_t>(g)];
    std::array<double, 256> acc{};
    double top = kNegInf;
    if (!live.empty() && d.logZ > kNegInf) {
      const auto& a = alpha[static_cast<std::size_t>(g)];
      auto& b = beta[static_cast<std::size_t>(g)];
      const int lo = live.front(), hi = live.back();
      int midLo = 0, midHi = 0;
      midRange(g, midLo, midHi);
      const int count = midHi - midLo + 1;
      secondAfter.assign(static_cast<std::size_t>(count) * 16, kNegInf);
      tLo = midLo + sh.shortest + wordGap;
      afterGap.assign(static_cast<std::size_t>(count + sh.longest - sh.shortest), std::numeric_limits<double>::quiet_NaN());
      for (int i = 0; i < count; ++i) {
        const int p = midLo + i;
        // A start the forward pass never reached holds nothing of any frame.
        if (at(secondForward[static_cast<std::size_t>(g)], p) == kNegInf) {
          ref(second, p) = kNegInf;
          continue;
        }
        for (int k = 0; k < sh.kinds; ++k) {
          secondAfter[static_cast<std::size_t>(i * 16 + k)] = afterSecond(g, sh.kindLength[static_cast<std::size_t>(k)], p);
        }
        many.clear();
        for (int k = 0; k < sh.kinds; ++k) many.push_back(at(byKind[static_cast<std::size_t>(k)], p) + secondAfter[static_cast<std::size_t>(i * 16 + k)]);
        ref(second, p) = LogSum(many.data(), static_cast<int>(many.size()));
      }
      for (int j : live) {
        many.clear();
        for (int k = 0; k < sh.kinds; ++k) {
          for (int dd = -cs; dd <= cs; ++dd) {
            const int p = j + sh.kindLength[static_cast<std::size_t>(k)] + charGap + dd;
            if (p >= midLo && p <= midHi) many.push_back(at(byKind[static_cast<std::size_t>(k)], j) + at(second, p));
          }
        }
        ref(b, j) = LogSum(many.data(), static_cast<int>(many.size())) + csPrior;
      }
      before.assign(static_cast<std::size_t>(count) * 16, kNegInf);
      after.assign(static_cast<std::size_t>(count) * 16, kNegInf);
      beforeMax.assign(static_cast<std::size_t>(count), kNegInf);
      afterMax.assign(static_cast<std::size_t>(count), kNegInf);
      std::array<double, 16> ways{};
      for (int i = 0; i < count; ++i) {
        const int p = midLo + i;
        const std::size_t row = static_cast<std::size_t>(i) * 16;
        if (at(secondForward[static_cast<std::size_t>(g)], p) + at(second, p) < d.logZ + 2 * kLost) continue;
        for (std::size_t c = 0; c < 16; ++c) {
          int w = 0;
          for (int dd = -cs; dd <= cs; ++dd) {
            const int j = p - sh.length[c] - charGap - dd;
            if (j >= lo && j <= hi && at(a, j) > kNegInf) ways[static_cast<std::size_t>(w++)] = at(a, j) + at(chars[c], j);
          }
          before[row + c] = LogSum(ways.data(), w) + csPrior;
          after[row + c] = at(chars[c], p) + secondAfter[row + static_cast<std::size_t>(sh.kindOf[c])];
          beforeMax[static_cast<std::size_t>(i)] = std::max(beforeMax[static_cast<std::size_t>(i)], before[row + c]);
          afterMax[static_cast<std::size_t>(i)] = std::max(afterMax[static_cast<std::size_t>(i)], after[row + c]);
        }
        if (beforeMax[static_cast<std::size_t>(i)] > kNegInf && afterMax[static_cast<std::size_t>(i)] > kNegInf) {
          top = std::max(top, beforeMax[static_cast<std::size_t>(i)] + afterMax[static_cast<std::size_t>(i)]);
        }
      }
      for (int i = 0; top > kNegInf && i < count; ++i) {
        const double bm = beforeMax[static_cast<std::size_t>(i)], am = afterMax[static_cast<std::size_t>(i)];
        if (bm == kNegInf || am == kNegInf || bm + am - top < 2 * kLost) continue;
        const std::size_t row = static_cast<std::size_t>(i) * 16;
        const double scale = std::exp(bm + am - top);
        std::array<double, 16> eb{}, ea{};
        for (std::size_t c = 0; c < 16; ++c) {
          eb[c] = before[row + c] - bm > kLost ? std::exp(before[row + c] - bm) : 0;
          ea[c] = after[row + c] - am > kLost ? std::exp(after[row + c] - am) * scale : 0;
        }
        for (std::size_t h = 0; h < 16; ++h) {
          for (std::size_t l = 0; l < 16; ++l) acc[h * 16 + l] += eb[h] * ea[l];
        }
      }
    }
    double total = 0;
    for (double p : acc) total += p;
    gd.posterior = 0;
    for (int v = 0; v < 256; ++v) {
      const double p = top == kNegInf || total <= 0 ? 1.0 / 256 : acc[static_cast<std::size_t>(v)] / total;
      gd.hiPost[static_cast<std::size_t>(v >> 4)] += p;
      gd.loPost[static_cast<std::size_t>(v & 15)] += p;
      if (p > gd.posterior) {
        gd.posterior = p;
        gd.value = v;
      }
    }
  }

  // Where each group most likely starts, from its own posterior over the
  // starts (a group that was not heard has no length to go by), and the
  // decided frame's key-down units, each group's value from there.
  constexpr double kKept = 30;  // e^-30 of the likeliest start's posterior: none of the rest matters
  const auto likeliestStart = [&](int g) {
    int best = 0;
    double top = kNegInf;
    for (int j : alive[static_cast<std::size_t>(g)]) {
      const double v = at(alpha[static_cast<std::size_t>(g)], j) + at(beta[static_cast<std::size_t>(g)], j);
      if (v > top) {
        top = v;
        best = j;
      }
    }
    std::pair<int, int> range{best, best};
    for (int j : alive[static_cast<std::size_t>(g)]) {
      if (at(alpha[static_cast<std::size_t>(g)], j) + at(beta[static_cast<std::size_t>(g)], j) < top - kKept) continue;
      range.first = std::min(range.first, j);
      range.second = std::max(range.second, j);
    }
    d.likely.push_back(range);
    return best;
  };
  for (int g = 0; g <= kGroups; ++g) d.starts.push_back(likeliestStart(g));
  d.logZ -= at(rest, d.starts.back());  // the frame's own, without what follows it
  d.end = std::max(0, d.starts.back() - wordGap);
  d.starts.pop_back();
  d.keyDown.assign(static_cast<std::size_t>(width), 0);
  for (int g = 0; g < kGroups; ++g) {
    const int value = d.groups[static_cast<std::size_t>(g)].value;
    const int until = std::min(width, g + 1 < kGroups ? d.starts[static_cast<std::size_t>(g + 1)] - wordGap + ws : d.end);
    int from = d.starts[static_cast<std::size_t>(g)];
    for (const int c : {value >> 4, value & 15}) {
      for (const Shapes::Element& e : sh.elements[static_cast<std::size_t>(c)]) {
        const int length = e.dah ? shape.dah : shape.units;
        for (int q = from + e.offset; q < std::min(until, from + e.offset + length); ++q) d.keyDown[static_cast<std::size_t>(q)] = 1;
      }
      from += sh.length[static_cast<std::size_t>(c)] + charGap;
    }
  }
  return d;
}

}  // namespace mrv::audio
