#include "bench/listen/frame_match.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mrv::bench {
namespace {

constexpr double kChance = 1.0 / 256;  // two random hex digits agree
constexpr double kRelatedBelow = 0.01;
// Fewer decided groups than this cannot show a frame unrelated: with one or
// two, a single misread group would make an honest "?" frame a false one.
constexpr int kTooFewToMatch = 3;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// P(X >= a) for X binomial with d trials of probability p.
double BinomialTail(int a, int d, double p) {
  if (a <= 0) return 1;
  double tail = 0;
  for (int k = a; k <= d; ++k)
    tail += std::exp(std::lgamma(d + 1.0) - std::lgamma(k + 1.0) - std::lgamma(d - k + 1.0) + k * std::log(p) +
                     (d - k) * std::log1p(-p));
  return std::min(1.0, tail);
}

// Groups of `heard` agreeing with `sent` when heard group j stands for sent
// group j + shift, and how many decided heard groups were compared.
std::pair<int, int> Agreement(const SentFrame& sent, const ReportedFrame& heard, int shift) {
  int agree = 0, compared = 0;
  for (int j = 0; j < kGroups && j < static_cast<int>(heard.size()); ++j) {
    const int g = j + shift;
    if (g < 0 || g >= kGroups || g >= static_cast<int>(sent.groups.size()) || sent.hidden[g]) continue;
    if (KindOf(heard[j]) != GroupKind::kDecided) continue;
    ++compared;
    if (heard[j] == sent.groups[g]) ++agree;
  }
  return {agree, compared};
}

long VisibleGroups(const SentFrame& s) { return kGroups - std::count(s.hidden.begin(), s.hidden.end(), true); }

FrameCounts Unpaired(const SentFrame& s) {
  FrameCounts c;
  c.sent = 1;
  c.sentComplete = s.complete ? 1 : 0;
  c.groups = kGroups;
  c.hidden = kGroups - VisibleGroups(s);
  c.wrong = VisibleGroups(s);
  return c;
}

FrameCounts FalseFrame() {
  FrameCounts c;
  c.heard = 1;
  c.falseFrames = 1;
  c.wrong = kGroups;
  c.confident = kGroups;
  return c;
}

// Minimum-cost assignment of rows to columns of a square matrix (the
// Hungarian method with potentials); returns the column of each row.
std::vector<int> Assign(const std::vector<std::vector<double>>& cost) {
  const int n = static_cast<int>(cost.size());
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> u(n + 1, 0), v(n + 1, 0);
  std::vector<int> p(n + 1, 0), way(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    p[0] = i;
    int j0 = 0;
    std::vector<double> minv(n + 1, inf);
    std::vector<bool> used(n + 1, false);
    do {
      used[j0] = true;
      const int i0 = p[j0];
      double delta = inf;
      int j1 = 0;
      for (int j = 1; j <= n; ++j) {
        if (used[j]) continue;
        const double cur = cost[i0 - 1][j - 1] - u[i0] - v[j];
        if (cur < minv[j]) {
          minv[j] = cur;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      for (int j = 0; j <= n; ++j) {
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (p[j0] != 0);
    do {
      const int j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<int> column(n, -1);
  for (int j = 1; j <= n; ++j)
    if (p[j] > 0) column[p[j] - 1] = j - 1;
  return column;
}

}  // namespace

FrameCounts& FrameCounts::operator+=(const FrameCounts& o) {
  sent += o.sent;
  sentComplete += o.sentComplete;
  heard += o.heard;
  found += o.found;
  falseFrames += o.falseFrames;
  groups += o.groups;
  hidden += o.hidden;
  wrong += o.wrong;
  confident += o.confident;
  undecided += o.undecided;
  return *this;
}

GroupKind KindOf(const std::string& token) {
  if (token.size() == 2 && IsHex(token[0]) && IsHex(token[1])) return GroupKind::kDecided;
  if (token.size() == 2 && token.find('?') != std::string::npos &&
      std::all_of(token.begin(), token.end(), [](char c) { return c == '?' || IsHex(c); }))
    return GroupKind::kUndecided;
  return GroupKind::kMalformed;
}

bool Related(const SentFrame& sent, const ReportedFrame& heard) {
  // A frame written almost all "?" claims no values: it cannot be matched by
  // content, and may stand for any frame that was sent.
  int decided = 0;
  for (int j = 0; j < kGroups && j < static_cast<int>(heard.size()); ++j)
    if (KindOf(heard[j]) == GroupKind::kDecided) ++decided;
  if (decided < kTooFewToMatch) return true;
  for (int shift = -(kGroups - 1); shift < kGroups; ++shift) {
    const auto [agree, compared] = Agreement(sent, heard, shift);
    // Any of the 44 shifts may agree by chance: each is weighed by their number.
    const double tests = shift == 0 ? 1 : 2 * (kGroups - 1);
    if (agree > 0 && tests * BinomialTail(agree, compared, kChance) < kRelatedBelow) return true;
  }
  return false;
}

FrameCounts PairCounts(const SentFrame& sent, const ReportedFrame& heard) {
  FrameCounts c = Unpaired(sent);
  c.heard = 1;
  c.found = 1;
  c.wrong = 0;
  for (int g = 0; g < kGroups; ++g) {
    const bool hidden = sent.hidden[g];
    if (static_cast<size_t>(g) >= heard.size()) {
      if (!hidden) ++c.wrong;
      continue;
    }
    const std::string& token = heard[g];
    switch (KindOf(token)) {
      case GroupKind::kDecided:
        if (token != sent.groups[g]) {
          ++c.wrong;
          ++c.confident;
        }
        break;
      case GroupKind::kUndecided:
        if (!hidden) {
          ++c.wrong;
          ++c.undecided;
        }
        break;
      case GroupKind::kMalformed:
        if (!hidden) ++c.wrong;
        break;
    }
  }
  return c;
}

FrameCounts MatchFrames(const std::vector<SentFrame>& sent, const std::vector<ReportedFrame>& heard) {
  const size_t n = sent.size(), m = heard.size(), size = n + m;
  // Rows: the sent frames, then one "false" row a heard frame; columns: the
  // heard frames, then one "missed" column a sent frame.
  constexpr double kNotRelated = 1e9;
  std::vector<std::vector<double>> cost(size, std::vector<double>(size, 0));
  std::vector<std::vector<FrameCounts>> pairs(n, std::vector<FrameCounts>(m));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < m; ++j) {
      pairs[i][j] = PairCounts(sent[i], heard[j]);
      cost[i][j] = Related(sent[i], heard[j]) ? static_cast<double>(pairs[i][j].wrong) : kNotRelated;
    }
    for (size_t j = m; j < size; ++j) cost[i][j] = static_cast<double>(VisibleGroups(sent[i]));
  }
  for (size_t i = n; i < size; ++i)
    for (size_t j = 0; j < m; ++j) cost[i][j] = kGroups;
  const std::vector<int> column = Assign(cost);
  FrameCounts total;
  for (size_t i = 0; i < n; ++i) {
    const int j = column[i];
    total += (j >= 0 && static_cast<size_t>(j) < m && cost[i][j] < kNotRelated) ? pairs[i][j] : Unpaired(sent[i]);
  }
  for (size_t i = n; i < size; ++i) {
    const int j = column[i];
    if (j >= 0 && static_cast<size_t>(j) < m) total += FalseFrame();
  }
  // A heard frame left on a sent row whose pairing is not related is false too.
  for (size_t i = 0; i < n; ++i) {
    const int j = column[i];
    if (j >= 0 && static_cast<size_t>(j) < m && cost[i][j] >= kNotRelated) total += FalseFrame();
  }
  return total;
}

}  // namespace mrv::bench
