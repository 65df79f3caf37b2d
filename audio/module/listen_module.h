// The entry points of the listening module (listen_module.cpp), as the
// programs look them up when they load the module (modules/module_loader.h).
// No Qt.
#pragma once

#include <string>
#include <string_view>

#include "audio/listen.h"
#include "modules/module_loader.h"

namespace mrv {

// The version of the entry points: raised whenever ListenEntry or
// ListenFdEntry, or anything they hand over (audio::ListenProgress,
// audio::ListenResult), changes.
//   1  the entry points before they had a version
//   2  the progress says whether to go on; the result says it was stopped
//   3  the result gives where each frame begins in the recording
inline constexpr int kListenModuleVersion = 3;

// The module's file name, installed in lib/moruvex2/modules beside bin/, and
// the symbol of its version.
inline constexpr ModuleInterface kListenModule{"moruvex2-listen.so", "mrv_listen_module_version",
                                               kListenModuleVersion};

// The symbols of the entry points and their types: audio::ListenFile, for
// the desktop program, and audio::ListenFd, for moruvex2-cli, each handing
// its result back through `result`.
inline constexpr char kListenSymbol[] = "mrv_listen_file";
using ListenEntry = void (*)(const std::string& path, const audio::ListenProgress& progress,
                             audio::ListenResult& result);
inline constexpr char kListenFdSymbol[] = "mrv_listen_fd";
using ListenFdEntry = void (*)(int fd, const std::string& name, const audio::ListenProgress& progress,
                               std::string_view alreadyRead, audio::ListenResult& result);

}  // namespace mrv
