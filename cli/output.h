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

}  // namespace mrv::cli
