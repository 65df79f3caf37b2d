/*
 * Takes the first argument as the command, passes the rest to that command's Run function, and
 * returns its status as the exit status. The help and version texts are answered here, and an
 * unknown word ends in a usage error with a suggestion from kCommandWords.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "mrv_version.h"

namespace {

// What may come first on the command line.
const std::vector<std::string> kCommandWords = {"report", "csv", "bars", "plot", "listen", "archive", "help", "--help",
                                                "--version"};

}  // namespace

int main(int argc, char** argv) {
  using namespace mrv::cli;
  // Has to come before the first input or output on the standard streams to take effect reliably.
  std::ios::sync_with_stdio(false);
  Args args(argv + 1, argv + argc);
  if (args.empty()) return UsageError(std::cerr, "no command given");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    PrintUsage(std::cout);
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "moruvex2-cli " << mrv::kVersionText << "\n";
    return kExitOk;
  }
  int status = kExitUsage;
  if (command == "report") status = RunReport(args, std::cout, std::cerr);
  else if (command == "csv") status = RunCsv(args, std::cout, std::cerr);
  else if (command == "bars") status = RunBars(args, std::cout, std::cerr);
  else if (command == "plot") status = RunPlot(args, std::cout, std::cerr);
  else if (command == "listen") status = RunListen(args, std::cout, std::cerr);
  else if (command == "archive") status = RunArchive(args, std::cout, std::cerr);
  else return UsageError(std::cerr, "unknown command '" + command + "'" + DidYouMean(command, kCommandWords));
  // Buffered text may fail only when it is flushed, for instance on a full disk. The stream is
  // therefore checked after the command, and a failure replaces even a successful status.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "moruvex2-cli: cannot write to standard output\n";
    return kExitFailed;
  }
  return status;
}
