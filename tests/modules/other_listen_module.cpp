// A listening module of another build, for the tests of the modules' loading:
// built with MRV_OTHER_VERSION it says that version; without it, it has no
// version at all, as the modules before versions. Its entry points would
// hand back a result of their own, which a program must never take.
#include <string>
#include <string_view>

#include "audio/listen.h"

#ifdef MRV_OTHER_VERSION
extern "C" __attribute__((visibility("default"))) int mrv_listen_module_version() { return MRV_OTHER_VERSION; }
#endif

extern "C" __attribute__((visibility("default"))) void mrv_listen_file(const std::string&,
                                                                      const mrv::audio::ListenProgress&,
                                                                      mrv::audio::ListenResult& result) {
  result.error = "the module of another build was called";
}

extern "C" __attribute__((visibility("default"))) void mrv_listen_fd(int, const std::string&,
                                                                    const mrv::audio::ListenProgress&,
                                                                    std::string_view,
                                                                    mrv::audio::ListenResult& result) {
  result.error = "the module of another build was called";
}
