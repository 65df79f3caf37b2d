#include "cli.h"
namespace mrv::cli { int RunReport(const Args&, std::ostream&, std::ostream&) { return kExitUsage; } }
