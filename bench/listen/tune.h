// The quick tuning loop of the listening (bench_listen tune).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mrv::bench {

// Renders `files` recordings of case `name` at `snr` dB (seeds seed, seed+1,
// ...) into dir, listens to each, prints one TSV row of counts; settings are
// NAME=VALUE of the listening's settings. 2 for an unknown case or setting.
int Tune(const std::string& name, double snr, int files, uint64_t seed, const std::string& dir,
         const std::vector<std::string>& settings);
// The same on recordings that the tool `passgen` renders of `family`.
int TunePassgen(const std::string& passgen, const std::string& family, double snr, int files, uint64_t seed,
                const std::string& dir, const std::vector<std::string>& settings);

}  // namespace mrv::bench
