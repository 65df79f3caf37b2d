/*
 * Finds a module's file, loads it, checks the version of its entry points and hands back the
 * address of one symbol. LoadModuleSymbol tries the candidate folders in order and gives each
 * existing file to LoadModuleSymbolAt, stopping at the first address. A failed load or check comes
 * back as text in the result.
 */
#include "modules/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace mrv {

namespace {

#ifdef MRV_BUILD_TREE
bool RunsFromBuildTree(const std::filesystem::path& self) {
  const std::filesystem::path tree = std::filesystem::path(MRV_BUILD_TREE).lexically_normal();
  const std::filesystem::path program = self.lexically_normal();
  auto t = tree.begin();
  auto p = program.begin();
  // Whole path components are compared, so a tree /a/build does not match a program under
  // /a/build2. The empty component that a trailing slash leaves ends the loop.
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
  // A program at /usr/bin/name gives /usr/lib/moruvex2/modules.
  folders.push_back(self.parent_path().parent_path() / kModulesFolder);
#ifdef MRV_BUILD_TREE
  if (RunsFromBuildTree(self)) folders.push_back(std::filesystem::path(MRV_BUILD_TREE) / kModulesFolder);
#endif
  return folders;
}

}  // namespace

ModuleSymbol LoadModuleSymbolAt(const std::string& place, const ModuleInterface& module, const char* symbol) {
  ModuleSymbol found;
  // RTLD_NOW makes an unresolved function fail here instead of at its first call.
  void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    found.error = reason ? reason : place + " does not load";
    return found;
  }
  using VersionEntry = int (*)();
  const auto version = reinterpret_cast<VersionEntry>(::dlsym(handle, module.versionSymbol));
  const int built = version ? version() : 1;
  if (built != module.version) {
    ::dlclose(handle);
    found.error = place + " belongs to another version of moruvex2 (its entry points are of version " +
                  std::to_string(built) + ", this program takes version " + std::to_string(module.version) +
                  "); install moruvex2 again";
    return found;
  }
  // On success the handle stays open, since closing it could unmap the code behind the address.
  found.address = ::dlsym(handle, symbol);
  if (!found.address) {
    ::dlclose(handle);
    found.error = place + " has no " + symbol;
  }
  return found;
}

ModuleSymbol LoadModuleSymbol(const ModuleInterface& module, const char* symbol) {
  ModuleSymbol found;
  std::error_code ec;
  for (const std::filesystem::path& folder : ModuleFolders()) {
    const std::filesystem::path place = folder / module.fileName;
    if (!std::filesystem::exists(place, ec)) continue;
    // A failure does not stop the search; if no folder succeeds, the error of the last file tried
    // is the one returned.
    found = LoadModuleSymbolAt(place.string(), module, symbol);
    if (found.address) return found;
  }
  if (found.error.empty()) found.error = std::string(module.fileName) + " is not installed";
  return found;
}

}  // namespace mrv
