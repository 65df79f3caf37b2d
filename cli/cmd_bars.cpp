#include <ostream>

#include "cli.h"

namespace mrv::cli {

int RunBars(const Args&, std::ostream&, std::ostream& err) {
  return UsageError(err, "bars is not available yet");
}

}  // namespace mrv::cli
