// SHA-256 of bytes, in lowercase hex.
#pragma once

#include <string>
#include <string_view>

namespace mrv::archive {

std::string Sha256Hex(std::string_view bytes);

}  // namespace mrv::archive
