// The families of recordings: each lays one kind of impairment (or, for
// "mixed", several) on a plain base, every parameter drawn from the seed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "audio/passgen/scene.h"

namespace mrv::passgen {

struct FamilyInfo {
  const char* name;
  const char* description;
};

std::span<const FamilyInfo> Families();
bool IsFamily(std::string_view name);

// The scene of family `family` (one of Families()) for `seed`, with `frames`
// beacon frames in all. The same arguments always give the same scene.
Scene Draw(std::string_view family, std::uint64_t seed, double snrDb, int frames = 8);

}  // namespace mrv::passgen
