// The entry points of the listening module (listen_module.cpp), as the
// desktop program looks them up when it loads the module. No Qt.
//
// The module is a file of its own, installed beside the program; a module of
// an older or newer build may sit there, whose entry point takes a progress
// or fills a result of another layout. Its version says which: the program
// loads only a module of the version it was built with.
#pragma once

#include <string>

#include "audio/listen.h"

namespace mrv {

// The module's file name, installed in lib/moruvex2/modules beside bin/.
inline constexpr char kListenModuleName[] = "moruvex2-listen.so";

// The version of the entry point: raised whenever ListenEntry, or anything it
// hands over (audio::ListenProgress, audio::ListenResult), changes.
//   1  the entry point before it had a version
//   2  the progress says whether to go on; the result says it was stopped
inline constexpr int kListenModuleVersion = 2;

// The symbols of the version and of the entry point, and their types.
inline constexpr char kListenVersionSymbol[] = "mrv_listen_module_version";
inline constexpr char kListenSymbol[] = "mrv_listen_file";
using ListenVersionEntry = int (*)();
// audio::ListenFile, the result handed back through `result`.
using ListenEntry = void (*)(const std::string& path, const audio::ListenProgress& progress,
                             audio::ListenResult& result);

}  // namespace mrv
