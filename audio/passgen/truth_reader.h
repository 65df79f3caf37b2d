// Reading a truth file back, for benchmarks that score a listening against it.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "audio/passgen/recording.h"

namespace mrv::passgen {

struct Truth {
  std::map<std::string, std::string> header;  // family, seed, snr_db, rate, channels, samples, container, noise_sigma
  std::map<std::string, std::string> params;
  std::vector<TruthFrame> frames;             // `end` is not in the file: it is the frame's last element's end
  std::vector<TruthElement> elements;
  std::vector<TruthTone> tones;
  std::vector<TruthSpan> dropouts;
};

// False with `error` naming the line when the text is not a truth file.
bool ReadTruth(std::istream& in, Truth& truth, std::string& error);

}  // namespace mrv::passgen
