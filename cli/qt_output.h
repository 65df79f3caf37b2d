// The output of moruvex2-cli that Qt Core writes, through its output module
// (output_module.h), loaded at the first use.
#pragma once

#include <optional>
#include <string>

namespace mrv::cli {

// `text` and one CR LF in Shift_JIS, as saving the report writes it; none,
// with the reason in `reason`, where it cannot be encoded.
std::optional<std::string> SjisFileBytes(const std::string& text, std::string& reason);

// Writes `bytes` to the file `path` so that a failure leaves what was there
// (render::SaveFileAtomically); false, with the reason in `reason`, when it
// fails.
bool SaveFileAtomically(const std::string& path, const std::string& bytes, std::string& reason);

// Whether saving to `path` would get past what it looks at before writing
// (render::CanSaveFile), and whether the links of `path` may be followed
// (render::LinksMayBeFollowed); false, with the reason in `reason`, if not.
bool CanSaveFile(const std::string& path, std::string& reason);
bool LinksMayBeFollowed(const std::string& path, std::string& reason);

}  // namespace mrv::cli
