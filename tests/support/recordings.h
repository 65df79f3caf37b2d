// Test support: recordings of the beacon synthesised into a temporary
// folder, and the telemetry text of their lines.
#pragma once

#include <sndfile.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/synth/beacon_synth.h"
#include "temp_dir.h"

namespace mrv::test {

// A clean beacon at 8 kHz: quick to render and to listen to.
inline synth::BeaconParams CleanBeacon() {
  synth::BeaconParams params;
  params.sampleRate = 8000;
  params.leadSec = 1;
  params.tailSec = 1;
  return params;
}

// Renders `lines` into the file at `path` (format: SF_FORMAT_*).
inline void WriteRecordingFile(const std::string& path, const std::vector<std::string>& lines,
                               int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                               const synth::BeaconParams& params = CleanBeacon()) {
  if (!synth::WriteAudioFile(path, synth::RenderBeacon(lines, params), params.sampleRate, format)) {
    throw std::runtime_error("cannot write the recording " + path);
  }
}

// The same into the file `name` of `dir`; returns its full path.
inline std::string WriteRecording(const TempDir& dir, const std::string& name, const std::vector<std::string>& lines,
                                  int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                  const synth::BeaconParams& params = CleanBeacon()) {
  const std::string path = dir.File(name);
  WriteRecordingFile(path, lines, format, params);
  return path;
}

// The lines as a telemetry text file holds them: CR LF after each.
inline std::string TelemetryText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines of a telemetry text, their CR LF taken off.
inline std::vector<std::string> TelemetryLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace mrv::test
