// The ITEM argument of bars and plot: a GraphItem number 0 to 12.
#pragma once

#include <optional>
#include <string>

#include "decode/telemetry_store.h"

namespace mrv::cli {

// The GraphItem that `text` names in plain decimal digits, or none.
inline std::optional<int> ParseGraphItem(const std::string& text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int item = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    item = item * 10 + (c - '0');
  }
  if (item >= kItems) return std::nullopt;
  return item;
}

}  // namespace mrv::cli
