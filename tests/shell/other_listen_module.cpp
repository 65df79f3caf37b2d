// A listening module of another build, for the tests of the module's
// loading: built with MRV_OTHER_VERSION it says that version; without it, it
// has no version at all, as the modules before versions. Its entry point
// would hand back a result of its own, which the program must never take.
#include <string>

#include "audio/listen.h"

#ifdef MRV_OTHER_VERSION
extern "C" __attribute__((visibility("default"))) int mrv_listen_module_version() { return MRV_OTHER_VERSION; }
#endif

extern "C" __attribute__((visibility("default"))) void mrv_listen_file(const std::string&,
                                                                      const mrv::audio::ListenProgress&,
                                                                      mrv::audio::ListenResult& result) {
  result.error = "the module of another build was called";
}
