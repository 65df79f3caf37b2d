// The modules as the programs load them: every entry point of a module of
// the program's own version is found; a module of another build is refused,
// saying so, whichever of its entry points is asked for.
#include <gtest/gtest.h>

#include <string>

#include "archive/recording_time.h"
#include "audio/module/listen_module.h"
#include "cli/output_module.h"
#include "cli/plot_module.h"
#include "modules/module_loader.h"

namespace mrv {
namespace {

const std::string kBuilt = MRV_MODULES_DIR;

TEST(ModuleLoader, TakesOnlyAModuleOfTheProgramsVersion) {
  struct Case {
    std::string place;
    const ModuleInterface& module;
    const char* symbol;
    std::string why;  // a part of the reason it is refused; empty where it loads
  };
  const std::string takes = ", this program takes version " + std::to_string(kListenModuleVersion);
  const Case cases[] = {
      {kBuilt + "/moruvex2-listen.so", kListenModule, kListenSymbol, ""},
      {kBuilt + "/moruvex2-listen.so", kListenModule, kListenFdSymbol, ""},
      {kBuilt + "/moruvex2-output.so", cli::kOutputModule, cli::kSjisSymbol, ""},
      {kBuilt + "/moruvex2-output.so", cli::kOutputModule, cli::kSaveSymbol, ""},
      {kBuilt + "/moruvex2-output.so", cli::kOutputModule, cli::kCanSaveSymbol, ""},
      {kBuilt + "/moruvex2-output.so", cli::kOutputModule, cli::kLinksSymbol, ""},
      {kBuilt + "/moruvex2-plot.so", cli::kPlotModule, cli::kPlotSymbol, ""},
      {kBuilt + "/moruvex2-plot.so", cli::kPlotModule, cli::kTrendSymbol, ""},
      {kBuilt + "/moruvex2-recording-time.so", archive::kRecordingTimeModule, archive::kRecordingTimeSymbol, ""},
      {MRV_UNVERSIONED_LISTEN_MODULE, kListenModule, kListenSymbol,
       "its entry points are of version 1" + takes},
      {MRV_UNVERSIONED_LISTEN_MODULE, kListenModule, kListenFdSymbol,
       "its entry points are of version 1" + takes},
      {MRV_LATER_LISTEN_MODULE, kListenModule, kListenSymbol,
       "its entry points are of version 99" + takes},
      {MRV_LATER_LISTEN_MODULE, kListenModule, kListenFdSymbol,
       "its entry points are of version 99" + takes},
      // The listening module's version is not the output module's.
      {kBuilt + "/moruvex2-listen.so", cli::kOutputModule, cli::kSaveSymbol, "its entry points are of version 1"},
      {kBuilt + "/moruvex2-listen.so", kListenModule, "mrv_no_such_entry", "has no mrv_no_such_entry"},
      {"/nonexistent/moruvex2-listen.so", kListenModule, kListenSymbol, "/nonexistent/moruvex2-listen.so"},
  };
  for (const Case& c : cases) {
    const ModuleSymbol found = LoadModuleSymbolAt(c.place, c.module, c.symbol);
    const bool loads = c.why.empty();
    EXPECT_EQ(found.address != nullptr, loads) << c.place << " " << c.symbol << ": " << found.error;
    EXPECT_EQ(found.error.empty(), loads) << found.error;
    EXPECT_NE(found.error.find(c.why), std::string::npos) << found.error;
  }
}

}  // namespace
}  // namespace mrv
