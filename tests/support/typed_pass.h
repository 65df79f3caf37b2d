// A typed pass for the archive's tests: the frames of a telemetry text,
// at a time the test sets.
#pragma once

#include <cstdint>
#include <string>

#include "archive/pass.h"

namespace mrv::test {

inline archive::Pass TypedPass(const std::string& text, std::int64_t time) {
  archive::Pass pass;
  pass.frames = archive::FramesOfText(text);
  pass.time = archive::PassTime{time, "set by the test"};
  pass.sourceName = "test.txt";
  return pass;
}

}  // namespace mrv::test
