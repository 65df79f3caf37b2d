// The entry points of the listening module (listen_module.cpp), as the
// programs look them up when they load the module (module_loader.h).
#pragma once

#include <string>
#include <string_view>

#include "audio/listen.h"

namespace mrv {

// The module's file name, installed in lib/moruvex2/modules beside bin/.
inline constexpr char kListenModuleName[] = "moruvex2-listen.so";
// The symbols of the entry points and their types: audio::ListenFile, for
// the desktop program, and audio::ListenFd, for moruvex2-cli.
inline constexpr char kListenSymbol[] = "mrv_listen_file";
using ListenEntry = void (*)(const std::string& path, const audio::ListenProgress& progress,
                             audio::ListenResult& result);
inline constexpr char kListenFdSymbol[] = "mrv_listen_fd";
using ListenFdEntry = void (*)(int fd, const std::string& name, const audio::ListenProgress& progress,
                               std::string_view alreadyRead, audio::ListenResult& result);

}  // namespace mrv
