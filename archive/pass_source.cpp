/*
 * Builds a Pass from a typed telemetry file or from a recording's listening result, and finds the
 * time of a file separately. Both builders fill the frames first and then call Count, which
 * derives the totals from them. The caller sets the pass's time, for which TimeOfFile tries its
 * sources in turn.
 */
#include "archive/pass_source.h"

#include <filesystem>

#include "archive/pass_time.h"
#include "archive/recording_time.h"
#include "modules/module_loader.h"

namespace mrv::archive {

namespace {

// The recording's own time, from the module that reads it with libsndfile.
std::optional<PassTime> TimeOfRecording(const std::string& path, std::string& problem) {
  // Loaded once per process; a failed load is kept too, so later recordings report the same error
  // without another attempt.
  static const ModuleSymbol module = LoadModuleSymbol(kRecordingTimeModule, kRecordingTimeSymbol);
  if (!module.address) {
    problem = "the time in a recording cannot be read: " + module.error;
    return std::nullopt;
  }
  PassTime time;
  if (!reinterpret_cast<RecordingTimeEntry>(module.address)(path, time)) return std::nullopt;
  return time;
}

void Count(Pass& pass) {
  pass.frameCount = static_cast<int>(pass.frames.size());
  pass.badGroupCount = BadGroupCount(pass.frames);
}

}  // namespace

PassTime TimeOfFile(const std::string& path, bool recording, std::string& problem) {
  if (recording) {
    if (auto t = TimeOfRecording(path, problem)) return *t;
  }
  // Only the last path component is searched, so a date in a folder's name is not taken.
  if (auto t = TimeFromFileName(std::filesystem::path(path).filename().string())) return *t;
  if (auto t = ModificationTime(path)) return *t;
  // Only the origin tells this 0 from a real time at the start of 1970.
  return PassTime{0, "unknown"};
}

Pass PassOfHeard(const std::string& path, const audio::ListenResult& heard) {
  Pass pass;
  pass.sourceName = path;
  pass.kind = SourceKind::Recording;
  const audio::ListenSummary& s = heard.summary;
  pass.listening = ListenFigures{s.frames, s.undecided, s.toneStartHz, s.toneEndHz, s.wpm, s.snrDb};
  pass.frames = FramesOfHeard(heard.text, heard.frameStartSec);
  Count(pass);
  return pass;
}

Pass PassOfTypedFile(const std::string& path, bool& opened, int& readError) {
  Pass pass;
  pass.sourceName = path;
  pass.frames = FramesOfFile(path, opened, readError);
  Count(pass);
  return pass;
}

}  // namespace mrv::archive
