/*
 * Passes each call on to a function found by symbol name in the output module, cast to the type it
 * is called through. Without an address, the caller gets false or no value, and a reason that ends
 * with the lookup's own error.
 */
#include "cli/qt_output.h"

#include "cli/output_module.h"

namespace mrv::cli {

std::optional<std::string> SjisFileBytes(const std::string& text, std::string& reason) {
  // Looked up once, on the first call; the outcome is kept for later calls, a failure included.
  static const ModuleSymbol entry = LoadModuleSymbol(kOutputModule, kSjisSymbol);
  if (!entry.address) {
    reason = "Shift_JIS cannot be written: " + entry.error;
    return std::nullopt;
  }
  std::string bytes;
  if (!reinterpret_cast<SjisEntry>(entry.address)(text, bytes)) {
    reason = "this Qt has no Shift_JIS encoder";
    return std::nullopt;
  }
  return bytes;
}

bool SaveFileAtomically(const std::string& path, const std::string& bytes, std::string& reason) {
  static const ModuleSymbol entry = LoadModuleSymbol(kOutputModule, kSaveSymbol);
  if (!entry.address) {
    reason = "files cannot be saved: " + entry.error;
    return false;
  }
  return reinterpret_cast<SaveEntry>(entry.address)(path, bytes, reason);
}

namespace {

bool CheckThrough(const char* symbol, const std::string& path, std::string& reason) {
  // Not static, unlike the lookups above: two callers pass different symbols, and a static would
  // keep the first one's entry for both.
  const ModuleSymbol entry = LoadModuleSymbol(kOutputModule, symbol);
  if (!entry.address) {
    reason = "files cannot be saved: " + entry.error;
    return false;
  }
  return reinterpret_cast<CheckEntry>(entry.address)(path, reason);
}

}  // namespace

bool CanSaveFile(const std::string& path, std::string& reason) { return CheckThrough(kCanSaveSymbol, path, reason); }

bool LinksMayBeFollowed(const std::string& path, std::string& reason) {
  return CheckThrough(kLinksSymbol, path, reason);
}

}  // namespace mrv::cli
