// The modules of moruvex2: shared objects that a program loads when their
// work is first met rather than at start-up, so that a start that does not
// need them does not load their libraries at all (the listening with
// libsndfile and liquid-dsp, the pictures of moruvex2-cli with Qt Gui).
// Standard C++ and the dynamic loader only, for both programs.
#pragma once

#include <string>

namespace mrv {

// Where the modules are installed, below the prefix that holds bin/.
inline constexpr char kModulesFolder[] = "lib/moruvex2/modules";

struct ModuleSymbol {
  void* address = nullptr;  // null when no module gave the symbol
  std::string error;        // then why: the loader's reason, or that none is installed
};

// Looks up `symbol` in the module `fileName`: in lib/moruvex2/modules beside
// the running program's bin/ (the installed layout), else in the build
// tree's own lib/moruvex2/modules, which only a program that runs from inside
// that build tree looks at: an installed program never loads code from a
// folder that may not exist, or may belong to someone else, on the machine
// it runs on. The module stays loaded for the rest of the process.
ModuleSymbol LoadModuleSymbol(const std::string& fileName, const char* symbol);

}  // namespace mrv
