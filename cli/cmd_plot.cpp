#include <ostream>

#include "cli.h"

namespace mrv::cli {

int RunPlot(const Args&, std::ostream&, std::ostream& err) {
  return UsageError(err, "plot is not available yet");
}

}  // namespace mrv::cli
