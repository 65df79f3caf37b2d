// The listening code of the desktop program as a module of its own, with
// libsndfile, liquid-dsp and their codecs behind it: the program loads it at
// the first recording it opens, so that a start without one does not load
// those libraries at all (see shell/listen_run.cpp).
#include <string>

#include "audio/listen.h"
#include "audio/module/listen_module.h"

extern "C" __attribute__((visibility("default"))) int mrv_listen_module_version() {
  return mrv::kListenModuleVersion;
}

extern "C" __attribute__((visibility("default"))) void mrv_listen_file(const std::string& path,
                                                                      const mrv::audio::ListenProgress& progress,
                                                                      mrv::audio::ListenResult& result) {
  result = mrv::audio::ListenFile(path, progress);
}
