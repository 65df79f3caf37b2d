// The one entry point of the listening module (listen_module.cpp), as the
// desktop program looks it up when it loads the module.
#pragma once

#include <string>

#include "audio/listen.h"

namespace mrv {

// The module's file name, installed in lib/moruvex2/modules beside bin/.
inline constexpr char kListenModuleName[] = "moruvex2-listen.so";
// The symbol of the entry point and its type: audio::ListenFile.
inline constexpr char kListenSymbol[] = "mrv_listen_file";
using ListenEntry = void (*)(const std::string& path, const audio::ListenProgress& progress,
                             audio::ListenResult& result);

}  // namespace mrv
