#include "cli.h"
namespace mrv::cli { int RunCsv(const Args&, std::ostream&, std::ostream&) { return kExitUsage; } }
