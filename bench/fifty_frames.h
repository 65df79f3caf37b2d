// The telemetry file the benchmarks decode: the help window's three sample
// lines, over and over, 50 frames with CR LF.
#pragma once

#include <string>

namespace mrv::bench {

inline const std::string& FiftyFrames() {
  static const std::string bytes = [] {
    const char* const frames[] = {
        "HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF",
        "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F",
        "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F",
    };
    std::string text;
    for (int i = 0; i < 50; ++i) text += std::string(frames[i % 3]) + "\r\n";
    return text;
  }();
  return bytes;
}

}  // namespace mrv::bench
