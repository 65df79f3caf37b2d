// The entry points of moruvex2-cli's output module (output_module.cpp): what
// the program writes with Qt Core, the Shift_JIS bytes of a saved report and
// the safe replacement of a file. Loaded only for `report --sjis` and
// `-o` (modules/module_loader.h), so that the other commands start
// without Qt and the libraries behind it (ICU among them).
#pragma once

#include <string>

#include "modules/module_loader.h"

namespace mrv::cli {

// The version of the entry points below: raised whenever one of them changes.
//   1  the entry points before they had a version
//   2  the module says its version
inline constexpr int kOutputModuleVersion = 2;
inline constexpr ModuleInterface kOutputModule{"moruvex2-output.so", "mrv_output_module_version",
                                               kOutputModuleVersion};

// render::SjisFileBytes: `text` (UTF-8) and one CR LF in Shift_JIS into
// `bytes`; false where Qt has no such encoder.
inline constexpr char kSjisSymbol[] = "mrv_sjis_file_bytes";
using SjisEntry = bool (*)(const std::string& text, std::string& bytes);

// render::SaveFileAtomically of `bytes` to the file named `path` (as given on
// the command line); false, with the reason in `reason`, when it fails.
inline constexpr char kSaveSymbol[] = "mrv_save_file";
using SaveEntry = bool (*)(const std::string& path, const std::string& bytes, std::string& reason);

// What saving to `path` would refuse before it writes: render::CanSaveFile
// (kCanSaveSymbol) and render::LinksMayBeFollowed (kLinksSymbol); false, with
// the reason in `reason`, where it would refuse.
inline constexpr char kCanSaveSymbol[] = "mrv_can_save_file";
inline constexpr char kLinksSymbol[] = "mrv_links_may_be_followed";
using CheckEntry = bool (*)(const std::string& path, std::string& reason);

}  // namespace mrv::cli
