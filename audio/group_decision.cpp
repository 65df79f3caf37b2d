#include "audio/group_decision.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include "audio/morse.h"

namespace mrv::audio {
namespace {

constexpr int kGroups = 23;
constexpr double kNegInf = -std::numeric_limits<double>::infinity();
constexpr double kLost = -40;  // a term this far below the largest is lost in its rounding

double LogSum(const double* x, int count) {
  double m = kNegInf;
  for (int i = 0; i < count; ++i) m = std::max(m, x[i]);
  if (m == kNegInf) return kNegInf;
  double s = 0;
  for (int i = 0; i < count; ++i) {
    if (x[i] - m > kLost) s += std::exp(x[i] - m);
  }
  return m + std::log(s);
}

double AddLog(double a, double b) {
  if (a < b) std::swap(a, b);
  if (b == kNegInf || b - a < kLost) return a;
  return a + std::log1p(std::exp(b - a));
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

}  // namespace

// A group's log-likelihood is the sum of its two characters' at their
// places, so each step of the pass goes through the start of the second
// character: from a group's start to there over the lengths of the first
// character and the slack of the gap, from there to the next group's start
// over those of the second.
FrameDecision DecideGroups(const std::vector<double>& dit, const std::vector<double>& dah, const KeyingShape& shape,
                           double prune, const FrameDecision* near, int margin) {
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
  std::vector<std::vector<double>> chars(16, std::vector<double>(static_cast<std::size_t>(span), 0));
  for (std::size_t c = 0; c < 16; ++c) {
    for (int j = 0; j < n; ++j) {
      double sum = 0;
      for (const Shapes::Element& e : sh.elements[c]) {
        if (j + e.offset < n) sum += at(e.dah ? dah : dit, j + e.offset);
      }
      ref(chars[c], j) = sum;
    }
  }
  std::vector<std::vector<double>> byKind(static_cast<std::size_t>(sh.kinds), std::vector<double>(static_cast<std::size_t>(span)));
  std::array<double, 16> terms{};
  for (int k = 0; k < sh.kinds; ++k) {
    auto& row = byKind[static_cast<std::size_t>(k)];
    for (int j = 0; j < span; ++j) {
      if (j >= n) {
        row[static_cast<std::size_t>(j)] = sh.kindLogCount[static_cast<std::size_t>(k)];
        continue;
      }
      int count = 0;
      for (std::size_t c = 0; c < 16; ++c) {
        if (sh.kindOf[c] == k) terms[static_cast<std::size_t>(count++)] = at(chars[c], j);
      }
      row[static_cast<std::size_t>(j)] = LogSum(terms.data(), count);
    }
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

  std::vector<std::vector<double>> alpha(kGroups + 1, std::vector<double>(static_cast<std::size_t>(width), kNegInf));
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
  // The forward pass at each group's second characters, kept: the
  // posteriors need only the starts where forward and backward meet well.
  std::vector<std::vector<double>> secondForward(kGroups, std::vector<double>(static_cast<std::size_t>(span), kNegInf));
  for (int g = 0; g < kGroups; ++g) {
    if (alive[static_cast<std::size_t>(g)].empty()) break;
    const auto& a = alpha[static_cast<std::size_t>(g)];
    auto& next = alpha[static_cast<std::size_t>(g + 1)];
    const int lo = alive[static_cast<std::size_t>(g)].front(), hi = alive[static_cast<std::size_t>(g)].back();
    int midLo = 0, midHi = 0;
    midRange(g, midLo, midHi);
    for (int p = midLo; p <= midHi; ++p) {
      many.clear();
      for (int k = 0; k < sh.kinds; ++k) {
        for (int d = -cs; d <= cs; ++d) {
          const int j = p - sh.kindLength[static_cast<std::size_t>(k)] - charGap - d;
          if (j >= lo && j <= hi && at(a, j) > kNegInf) many.push_back(at(a, j) + at(byKind[static_cast<std::size_t>(k)], j));
        }
      }
      ref(second, p) = LogSum(many.data(), static_cast<int>(many.size())) + csPrior;
      ref(secondForward[static_cast<std::size_t>(g)], p) = at(second, p);
    }
    tail.clear();
    for (int t = midLo + sh.shortest + wordGap - ws; t <= midHi + sh.longest + wordGap + ws; ++t) {
      many.clear();
      for (int k = 0; k < sh.kinds; ++k) {
        for (int d = -ws; d <= ws; ++d) {
          const int p = t - sh.kindLength[static_cast<std::size_t>(k)] - wordGap - d;
          if (p >= midLo && p <= midHi && at(second, p) > kNegInf) many.push_back(at(second, p) + at(byKind[static_cast<std::size_t>(k)], p));
        }
      }
      const double value = LogSum(many.data(), static_cast<int>(many.size())) + wsPrior;
      if (t < width - 1) ref(next, t) = value;
      else tail.push_back(value);
    }
    if (!tail.empty()) ref(next, width - 1) = LogSum(tail.data(), static_cast<int>(tail.size()));
    double best = kNegInf;
    for (int j = 0; j < width; ++j) best = std::max(best, at(next, j) + at(ahead, std::min(j, width)));
    int from = 0, to = width - 1;
    if (near != nullptr && near->likely.size() == static_cast<std::size_t>(kGroups + 1)) {
      from = std::max(0, near->likely[static_cast<std::size_t>(g + 1)].first - margin);
      to = std::min(width - 1, near->likely[static_cast<std::size_t>(g + 1)].second + margin);
    }
    for (int j = 0; j < width; ++j) {
      if (j >= from && j <= to && at(next, j) > kNegInf && at(next, j) + at(ahead, j) > best - prune) {
        alive[static_cast<std::size_t>(g + 1)].push_back(j);
      } else {
        ref(next, j) = kNegInf;
      }
    }
  }

  FrameDecision d;
  d.groups.resize(kGroups);
  d.logZ = kNegInf;
  std::vector<std::vector<double>> beta(kGroups + 1, std::vector<double>(static_cast<std::size_t>(width), kNegInf));
  // What follows the frame (beyond its last group and the word space after
  // it) is another frame, or silence, or anything: it is credited with the
  // most any explanation could draw from it, the same for every end, so that
  // no frame is read as running on into the keying after it for the key-down
  // it would take in.
  std::vector<double> rest(static_cast<std::size_t>(width) + 1, 0);
  for (int j = n - 1; j >= 0; --j) ref(rest, j) = at(rest, j + 1) + std::max(0.0, at(dit, j)) / shape.units;
  for (int j : alive[kGroups]) {
    ref(beta[kGroups], j) = at(rest, j);
    d.logZ = AddLog(d.logZ, at(alpha[kGroups], j) + at(rest, j));
  }
  // What follows the second character of group g starting at p: the gap,
  // and everything from the next group's start on.
  const auto afterSecond = [&](int g, int length, int p) {
    std::array<double, 16> v{};
    int count = 0;
    for (int dd = -ws; dd <= ws; ++dd) {
      v[static_cast<std::size_t>(count++)] = at(beta[static_cast<std::size_t>(g + 1)], std::min(width - 1, p + length + wordGap + dd));
    }
    return LogSum(v.data(), count) + wsPrior;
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
      for (int i = 0; i < count; ++i) {
        const int p = midLo + i;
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
