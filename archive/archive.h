// The archive of passes: one SQLite file that keeps every pass added to it
// and its frames as received. Both programs open it through this class.
//
// The file is opened in WAL mode, so that one program reads while another
// adds; a writer that finds it locked waits a little, then gives up with
// ArchiveError::Kind::Busy. A file that is not an archive of this program
// (another SQLite database, a damaged file, any other file) is refused
// before anything is written to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/pass.h"

namespace mrv::archive {

class Database;

class ArchiveError : public std::runtime_error {
 public:
  enum class Kind {
    NotAnArchive,  // refused as it is: not an archive, or damaged
    Newer,         // written by a later version of the program
    Busy,          // locked by another program longer than the wait
    Full,          // the disk (or the file's limit) is full
    Missing,       // no archive at the path (only when not creating)
    Other,
  };
  ArchiveError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The archive both programs use unless told otherwise:
// $XDG_DATA_HOME/moruvex2/archive.sqlite, or ~/.local/share/moruvex2/archive.sqlite
// where XDG_DATA_HOME is not set (or not an absolute path).
std::string DefaultArchivePath();

// The schema this version writes; older ones are migrated when opened.
inline constexpr int kSchemaVersion = 2;
// PRAGMA application_id of an archive ("MRVX").
inline constexpr std::int32_t kApplicationId = 0x4D525658;
// How long a locked archive is waited for.
inline constexpr int kBusyWaitMs = 2000;

struct AddOutcome {
  std::int64_t id = 0;      // the pass, new or the one already there
  bool added = false;       // false: the same frames were in the archive already
};

// A span of time in UTC seconds, both ends included; an end not set is open.
struct TimeRange {
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> to;
};

// One frame as a trend reads it.
struct FrameRow {
  std::int64_t passId;
  std::int64_t passTime;
  int number;
  const std::uint8_t* bytes;  // kFrameBytes, valid during the call only
  std::uint32_t badGroups;
};

class Archive {
 public:
  // Opens the archive at `path`. With `create`, a missing file (and its
  // folders) is made; without, a missing file is ArchiveError::Missing.
  static Archive Open(const std::string& path, bool create);
  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  ~Archive();

  // Adds a pass and its frames in one transaction: whole or not at all. A
  // pass without frames is refused (std::invalid_argument).
  AddOutcome Add(const Pass& pass);
  // The passes in the range, oldest first, without their frames.
  std::vector<Pass> List(const TimeRange& range = {});
  // The pass with its frames, or none.
  std::optional<Pass> Get(std::int64_t id);
  // Removes a pass and its frames; false when there was none.
  bool Remove(std::int64_t id);
  // Every frame of the passes in the range, oldest pass first, frames in
  // order, given to `visit` one by one.
  void ForEachFrame(const TimeRange& range, const std::function<void(const FrameRow&)>& visit);
  // The frames of the passes in the range.
  std::int64_t FrameCount(const TimeRange& range = {});
  // SQLite's integrity check and the archive's own: "ok" lines or what is wrong.
  std::vector<std::string> Check();
  int SchemaVersion();

 private:
  explicit Archive(std::unique_ptr<Database> db);
  static Archive OpenOnce(const std::string& path, bool create);
  std::unique_ptr<Database> db_;
};

}  // namespace mrv::archive
