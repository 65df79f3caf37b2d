// moruvex2-cli bars FILE ITEM|all: the bar graph text of one GraphItem or the
// all-items report, byte for byte as the bar graph window shows it.
#include <optional>
#include <ostream>

#include "bargraph/bar_text.h"
#include "cli.h"
#include "graph_item_arg.h"

namespace mrv::cli {

int RunBars(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return UsageError(err, "bars needs FILE and ITEM (0-12 or all)");
  const std::string& path = args[0];
  const bool all = args[1] == "all";
  const std::optional<int> item = all ? std::nullopt : ParseGraphItem(args[1]);
  if (!all && !item) {
    return UsageError(err, "ITEM must be an item number 0 to 12 (see --help) or all, not '" + args[1] + "'");
  }
  TelemetryStore store;
  DecodeResult result;
  if (!DecodeForCli(store, path, err, result)) return kExitFailed;
  out << (all ? GphAllText(store) : GphItemText(store, *item));
  return ExitStatus(result);
}

}  // namespace mrv::cli
