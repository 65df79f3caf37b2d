// The listening code of both programs as a module of its own, with
// libsndfile, liquid-dsp and their codecs behind it: a program loads it at
// the first recording it meets, so that a start without one does not load
// those libraries at all (see shell/listen_run.cpp and cli/recording.cpp).
#include <string>
#include <string_view>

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

extern "C" __attribute__((visibility("default"))) void mrv_listen_fd(int fd, const std::string& name,
                                                                    const mrv::audio::ListenProgress& progress,
                                                                    std::string_view alreadyRead,
                                                                    mrv::audio::ListenResult& result) {
  result = mrv::audio::ListenFd(fd, name, progress, alreadyRead);
}
