/*
 * Finds a shared object by trying folders in order and returns the address of one symbol in it. A
 * folder that fails leaves its reason in the result and the search goes on, so the last failure is
 * the one reported.
 */
#include "shell/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace mrv {

namespace {

#ifdef MRV_BUILD_TREE
// Compares whole path components, so /src/build does not match /src/build2/app. An empty last
// component, left by a trailing slash, ends the comparison.
bool RunsFromBuildTree(const std::filesystem::path& self) {
  const std::filesystem::path tree = std::filesystem::path(MRV_BUILD_TREE).lexically_normal();
  const std::filesystem::path program = self.lexically_normal();
  auto t = tree.begin();
  auto p = program.begin();
  for (; t != tree.end() && !t->empty(); ++t, ++p) {
    if (p == program.end() || *p != *t) return false;
  }
  return true;
}
#endif

std::vector<std::filesystem::path> ModuleFolders() {
  std::vector<std::filesystem::path> folders;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return folders;
  // Two steps up: /opt/app/bin/tool gives /opt/app.
  folders.push_back(self.parent_path().parent_path() / kModulesFolder);
#ifdef MRV_BUILD_TREE
  if (RunsFromBuildTree(self)) folders.push_back(std::filesystem::path(MRV_BUILD_TREE) / kModulesFolder);
#endif
  return folders;
}

}  // namespace

ModuleSymbol LoadModuleSymbol(const std::string& fileName, const char* symbol) {
  ModuleSymbol found;
  std::error_code ec;
  for (const std::filesystem::path& folder : ModuleFolders()) {
    const std::string place = (folder / fileName).string();
    if (!std::filesystem::exists(place, ec)) continue;
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      found.error = ::dlerror();
      continue;
    }
    found.address = ::dlsym(handle, symbol);
    if (found.address) return found;
    found.error = place + " has no " + symbol;
  }
  // Reached with no reason only when no folder held the file.
  if (found.error.empty()) found.error = fileName + " is not installed";
  return found;
}

}  // namespace mrv
