/*
 * Splits decoder text into frames and counts the group errors against the sent lines. ParseFrames
 * cuts the text at its headers; ScoreFrames then aligns the two lists in order by dynamic
 * programming, pricing each possible pair with EditErrors or PositionalErrors.
 */
#include "bench/listen/scoring.h"

#include <algorithm>
#include <limits>
#include <regex>
#include <sstream>

namespace mrv::bench {
namespace {

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::istringstream in(text);
  std::string token;
  while (in >> token) tokens.push_back(token);
  return tokens;
}

std::vector<std::string> SentGroups(const std::string& line) {
  std::vector<std::string> tokens = Tokens(line);
  tokens.erase(tokens.begin(), tokens.begin() + std::min<size_t>(2, tokens.size()));  // "HI HI"
  return tokens;
}

long PositionalErrors(const std::vector<std::string>& sent, const ReportedFrame& got) {
  long errors = 0;
  for (int g = 0; g < kGroups; ++g)
    if (static_cast<size_t>(g) >= got.size() || static_cast<size_t>(g) >= sent.size() || got[g] != sent[g]) ++errors;
  return errors;
}

// Levenshtein distance over whole groups, keeping two rows of the table. A frame that only lost
// its first group costs 1 here, while PositionalErrors compares each later group with its
// neighbour and may count them all.
long EditErrors(const std::vector<std::string>& sent, const ReportedFrame& got) {
  const size_t n = sent.size(), m = got.size();
  std::vector<long> row(m + 1), next(m + 1);
  for (size_t j = 0; j <= m; ++j) row[j] = static_cast<long>(j);
  for (size_t i = 1; i <= n; ++i) {
    next[0] = static_cast<long>(i);
    for (size_t j = 1; j <= m; ++j)
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (sent[i - 1] == got[j - 1] ? 0 : 1)});
    std::swap(row, next);
  }
  // After the last swap the finished row is in row. The cap keeps a pairing with a long run of
  // extra tokens from costing more than one unpaired frame.
  return std::min<long>(kGroups, row[m]);
}

}  // namespace

std::vector<ReportedFrame> ParseFrames(const std::string& text) {
  static const std::regex kHeader("HI ?HI");
  std::vector<ReportedFrame> frames;
  std::vector<size_t> starts, bodies;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kHeader); it != std::sregex_iterator(); ++it) {
    starts.push_back(static_cast<size_t>(it->position()));
    bodies.push_back(static_cast<size_t>(it->position() + it->length()));
  }
  // A frame's body runs to the next header, the last one's to the end of the text; whatever
  // precedes the first header is dropped.
  for (size_t f = 0; f < starts.size(); ++f) {
    const size_t end = f + 1 < starts.size() ? starts[f + 1] : text.size();
    frames.push_back(Tokens(text.substr(bodies[f], end - bodies[f])));
  }
  return frames;
}

Score ScoreFrames(const std::vector<std::string>& sentLines, const std::vector<ReportedFrame>& reported,
                  bool shiftTolerant) {
  const size_t n = sentLines.size(), m = reported.size();
  std::vector<std::vector<std::string>> sent;
  for (const std::string& line : sentLines) sent.push_back(SentGroups(line));
  // cost[i][j]: fewest errors pairing the first i sent with the first j reported frames.
  std::vector<std::vector<long>> cost(n + 1, std::vector<long>(m + 1, 0));
  for (size_t i = 0; i <= n; ++i)
    for (size_t j = 0; j <= m; ++j) {
      if (i == 0 && j == 0) continue;
      long best = std::numeric_limits<long>::max();
      if (i > 0) best = std::min(best, cost[i - 1][j] + kGroups);
      // A reported frame left unpaired costs as much as a missed one, so errors can exceed the
      // sent groups: one frame heard perfectly plus one spurious frame gives kGroups errors over
      // kGroups groups.
      if (j > 0) best = std::min(best, cost[i][j - 1] + kGroups);
      if (i > 0 && j > 0) {
        const long pair = shiftTolerant ? EditErrors(sent[i - 1], reported[j - 1])
                                        : PositionalErrors(sent[i - 1], reported[j - 1]);
        best = std::min(best, cost[i - 1][j - 1] + pair);
      }
      cost[i][j] = best;
    }
  return Score{static_cast<long>(n), static_cast<long>(m), static_cast<long>(n) * kGroups, cost[n][m]};
}

}  // namespace mrv::bench
