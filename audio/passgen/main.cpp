// passgen: renders a recording of the beacon from a family and a seed, with a
// truth file saying what was keyed where.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "audio/passgen/families.h"
#include "audio/passgen/output.h"

namespace {

constexpr const char* kUsage =
    "usage: passgen --family F --snr DB --seed N [--frames K] -o REC --truth TRUTH.tsv\n"
    "       passgen --families\n";

int Usage(const std::string& problem) {
  std::cerr << "passgen: " << problem << '\n' << kUsage;
  return 2;
}

// The whole text must be used up, so "12dB" fails. strtod also reads "inf" and "nan", which
// isfinite turns away, and errno is cleared first because strtod sets it on overflow but does not
// reset it on success.
bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool ParseCount(const std::string& text, unsigned long long& value) {
  // strtoull would skip leading blanks and take a minus sign, turning "-1" into a huge value, so
  // anything but digits is refused first.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, 10);
  return errno == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string family, out, truth;
  double snr = 0;
  unsigned long long seed = 0, frames = 8;
  bool haveSnr = false, haveSeed = false, list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--families") {
      list = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    // Options without a value have been dealt with above, so an argument in last place either
    // lacks its value or is unknown.
    if (i + 1 >= argc) return Usage(arg + " needs a value or is unknown");
    const std::string value = argv[++i];
    if (arg == "--family") {
      family = value;
    } else if (arg == "--snr") {
      if (!ParseNumber(value, snr)) return Usage("--snr takes a number of dB, not '" + value + "'");
      haveSnr = true;
    } else if (arg == "--seed") {
      if (!ParseCount(value, seed)) return Usage("--seed takes a whole number, not '" + value + "'");
      haveSeed = true;
    } else if (arg == "--frames") {
      // The upper bound also keeps the later cast to int within range.
      if (!ParseCount(value, frames) || frames < 1 || frames > 1000) {
        return Usage("--frames takes a count from 1 to 1000, not '" + value + "'");
      }
    } else if (arg == "-o") {
      out = value;
    } else if (arg == "--truth") {
      truth = value;
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (list) {
    // The two are the program's name and --families itself.
    if (argc != 2) return Usage("--families stands alone");
    for (const mrv::passgen::FamilyInfo& info : mrv::passgen::Families()) std::cout << info.name << '\t' << info.description << '\n';
    return 0;
  }
  if (family.empty() || !haveSnr || !haveSeed || out.empty() || truth.empty()) {
    return Usage("--family, --snr, --seed, -o and --truth are all needed");
  }
  // Draw throws on an unknown name and nothing here catches it, so the name is checked first.
  if (!mrv::passgen::IsFamily(family)) return Usage("unknown family '" + family + "' (passgen --families lists them)");

  const mrv::passgen::Recording recording =
      mrv::passgen::Render(mrv::passgen::Draw(family, seed, snr, static_cast<int>(frames)));
  std::string error;
  if (!mrv::passgen::WriteSound(recording, out, error)) {
    std::cerr << "passgen: " << error << '\n';
    return 1;
  }
  std::ofstream file(truth, std::ios::binary);
  if (file) mrv::passgen::WriteTruth(recording, file);
  // Closing flushes the buffer, so a write that fails only then still shows in the stream's state.
  // A file that could not be opened is caught by the same test.
  file.close();
  if (!file) {
    std::cerr << "passgen: " << truth << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  return 0;
}
