// The modules of moruvex2: shared objects that a program loads when their
// work is first met rather than at start-up, so that a start that does not
// need them does not load their libraries at all (the listening with
// libsndfile and liquid-dsp, the pictures of moruvex2-cli with Qt Gui).
// Standard C++ and the dynamic loader only, for both programs.
//
// A module is a file of its own, installed beside the program; a module of an
// older or newer build may sit there, whose entry points take arguments of
// another layout. Each module says the version of its entry points, and a
// program takes only a module of the version it was built with: another one
// is never called.
#pragma once

#include <string>

namespace mrv {

// Where the modules are installed, below the prefix that holds bin/.
inline constexpr char kModulesFolder[] = "lib/moruvex2/modules";

// What a program expects of a module: its file name, and the symbol and value
// of the version of its entry points (`int versionSymbol()`). A module without
// that symbol was built before its entry points had a version: version 1.
struct ModuleInterface {
  const char* fileName;
  const char* versionSymbol;
  int version;
};

struct ModuleSymbol {
  void* address = nullptr;  // null when no module gave the symbol
  std::string error;        // then why: the loader's reason, or that none is installed
};

// Looks up `symbol` in `module`: in lib/moruvex2/modules beside the running
// program's bin/ (the installed layout), else in the build tree's own
// lib/moruvex2/modules, which only a program that runs from inside that build
// tree looks at: an installed program never loads code from a folder that may
// not exist, or may belong to someone else, on the machine it runs on. The
// module stays loaded for the rest of the process.
ModuleSymbol LoadModuleSymbol(const ModuleInterface& module, const char* symbol);

// The same from the module file at `place` alone.
ModuleSymbol LoadModuleSymbolAt(const std::string& place, const ModuleInterface& module, const char* symbol);

}  // namespace mrv
