#include "archive/archive.h"

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <stdexcept>

#include "archive/database.h"

namespace mrv::archive {

namespace {

// Each step takes the schema from the version before it to its own; an
// archive is brought up to date step by step when it is opened.
struct Migration {
  int version;
  const char* sql;
};

constexpr Migration kMigrations[] = {
    {1,
     "CREATE TABLE passes ("
     "  id INTEGER PRIMARY KEY,"
     "  time_utc INTEGER NOT NULL,"
     "  time_origin TEXT NOT NULL,"
     "  source_name TEXT NOT NULL,"
     "  kind TEXT NOT NULL CHECK (kind IN ('typed', 'recording')),"
     "  content_hash TEXT NOT NULL UNIQUE,"
     "  added_utc INTEGER NOT NULL,"
     "  frame_count INTEGER NOT NULL,"
     "  bad_group_count INTEGER NOT NULL,"
     "  listen_frames INTEGER, listen_undecided INTEGER, tone_start_hz REAL, tone_end_hz REAL,"
     "  wpm REAL, snr_db REAL);"
     "CREATE INDEX passes_by_time ON passes (time_utc);"
     "CREATE TABLE frames ("
     "  pass_id INTEGER NOT NULL REFERENCES passes (id) ON DELETE CASCADE,"
     "  number INTEGER NOT NULL,"
     "  bytes BLOB NOT NULL CHECK (length(bytes) = 23),"
     "  bad_groups INTEGER NOT NULL,"
     "  PRIMARY KEY (pass_id, number)) WITHOUT ROWID;"},
    // The user's note on a pass, and the time of each frame within its pass.
    {2,
     "ALTER TABLE passes ADD COLUMN note TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE frames ADD COLUMN offset_s REAL;"},
};

ArchiveError Translate(const DatabaseError& e, const std::string& path) {
  // A write refused for want of room (no space, a quota, a file size
  // limit) comes as a failed write, its errno not always kept.
  const int why = e.systemErrno();
  const bool noRoom = e.code() == SQLITE_IOERR_WRITE ||
                      (e.primary() == SQLITE_IOERR && (why == ENOSPC || why == EFBIG || why == EDQUOT));
  switch (noRoom ? SQLITE_FULL : e.primary()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ArchiveError(ArchiveError::Kind::Busy,
                          path + ": the archive is in use by another program (waited " +
                              std::to_string(kBusyWaitMs / 1000) + " s); try again when it is done");
    case SQLITE_FULL:
      return ArchiveError(ArchiveError::Kind::Full,
                          path + ": the archive cannot be written (is the disk full?); nothing of this pass was kept");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return ArchiveError(ArchiveError::Kind::NotAnArchive,
                          path + ": not an archive of moruvex2, or a damaged one (" + e.what() +
                              "); it was left as it is");
    case SQLITE_READONLY:
      return ArchiveError(ArchiveError::Kind::Other, path + ": the archive cannot be written (read-only)");
    case SQLITE_CANTOPEN:
      return ArchiveError(ArchiveError::Kind::Other, path + ": the archive cannot be opened (" +
                                                         std::string(e.what()) + ")");
    default:
      return ArchiveError(ArchiveError::Kind::Other, path + ": " + e.what());
  }
}

// Runs `work`, turning SQLite's failures into ArchiveError.
template <typename Work>
auto Guard(const std::string& path, Work&& work) {
  try {
    return work();
  } catch (const DatabaseError& e) {
    throw Translate(e, path);
  }
}

void Migrate(Database& db, int from) {
  Transaction transaction(db);
  // Read again inside the transaction: another program may have migrated it.
  int version = static_cast<int>(db.QueryInt("PRAGMA user_version"));
  (void)from;
  for (const Migration& step : kMigrations) {
    if (step.version <= version) continue;
    db.Execute(step.sql);
    version = step.version;
  }
  db.Execute("PRAGMA application_id = " + std::to_string(kApplicationId));
  db.Execute("PRAGMA user_version = " + std::to_string(version));
  transaction.Commit();
}

const char* KindText(SourceKind kind) { return kind == SourceKind::Recording ? "recording" : "typed"; }

constexpr const char* kPassColumns =
    "id, time_utc, time_origin, source_name, kind, content_hash, frame_count, bad_group_count,"
    " listen_frames, listen_undecided, tone_start_hz, tone_end_hz, wpm, snr_db, note";

Pass ReadPass(const Statement& row) {
  Pass pass;
  pass.id = row.Int(0);
  pass.time.utcSeconds = row.Int(1);
  pass.time.origin = row.Text(2);
  pass.sourceName = row.Text(3);
  pass.kind = row.Text(4) == "recording" ? SourceKind::Recording : SourceKind::Typed;
  pass.contentHash = row.Text(5);
  pass.frameCount = static_cast<int>(row.Int(6));
  pass.badGroupCount = static_cast<int>(row.Int(7));
  if (!row.IsNull(8)) {
    pass.listening = ListenFigures{static_cast<int>(row.Int(8)), static_cast<int>(row.Int(9)), row.Real(10),
                                   row.Real(11), row.Real(12), row.Real(13)};
  }
  pass.note = row.Text(14);
  return pass;
}

// Binds the range's ends as parameters `first` and `first + 1` (open ends
// as the widest times).
void BindRange(Statement& statement, int first, const TimeRange& range) {
  statement.Bind(first, range.from.value_or(INT64_MIN));
  statement.Bind(first + 1, range.to.value_or(INT64_MAX));
}

}  // namespace

std::string DefaultArchivePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string folder;
  if (data && *data == '/') {
    folder = data;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home ? home : ".") + "/.local/share";
  }
  return folder + "/moruvex2/archive.sqlite";
}

Archive::Archive(std::unique_ptr<Database> db) : db_(std::move(db)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Archive Archive::Open(const std::string& path, bool create) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (!exists && !create) {
    throw ArchiveError(ArchiveError::Kind::Missing,
                       path + ": there is no archive yet (moruvex2-cli archive add FILE makes it)");
  }
  if (!exists) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  }
  // While another program is making a new archive (switching it to WAL,
  // creating its tables), SQLite may answer busy at once instead of waiting
  // (two programs adding at once found it one run in three). Opening is
  // tried again within the same wait as a lock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyWaitMs);
  for (;;) {
    try {
      return OpenOnce(path, create);
    } catch (const ArchiveError& e) {
      if (e.kind() != ArchiveError::Kind::Busy || std::chrono::steady_clock::now() >= deadline) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Archive Archive::OpenOnce(const std::string& path, bool create) {
  return Guard(path, [&] {
    auto db = std::make_unique<Database>(path, create);
    sqlite3_busy_timeout(db->handle(), kBusyWaitMs);
    // Nothing is written before the file is known to be an archive (or
    // empty): reading the header refuses a file that is not SQLite at all.
    // One statement, so that all three come from one moment even while
    // another program is making the archive.
    Statement identity(db->handle(),
                       "SELECT (SELECT application_id FROM pragma_application_id),"
                       " (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_master)");
    identity.Step();
    const std::int64_t id = identity.Int(0);
    const int version = static_cast<int>(identity.Int(1));
    const std::int64_t objects = identity.Int(2);
    identity.Reset();
    if (id != kApplicationId && (objects > 0 || version != 0 || id != 0)) {
      throw ArchiveError(ArchiveError::Kind::NotAnArchive,
                         path + ": an SQLite database, but not an archive of moruvex2; it was left as it is");
    }
    if (version > kSchemaVersion) {
      throw ArchiveError(ArchiveError::Kind::Newer, path + ": the archive was written by a later moruvex2 (schema " +
                                                        std::to_string(version) + "); this one reads up to " +
                                                        std::to_string(kSchemaVersion));
    }
    db->Execute("PRAGMA journal_mode = WAL");
    db->Execute("PRAGMA synchronous = NORMAL");
    db->Execute("PRAGMA foreign_keys = ON");
    // A trend reads every frame of years of passes (tens of MB): the pages
    // are mapped rather than copied, and kept in a cache that holds them.
    db->Execute("PRAGMA mmap_size = 268435456");
    db->Execute("PRAGMA cache_size = -65536");
    if (version < kSchemaVersion) Migrate(*db, version);
    return Archive(std::move(db));
  });
}

int Archive::SchemaVersion() {
  return Guard("archive", [&] { return static_cast<int>(db_->QueryInt("PRAGMA user_version")); });
}

AddOutcome Archive::Add(const Pass& pass) {
  if (pass.frames.empty()) throw std::invalid_argument("a pass without frames");
  // The hash is the frames' own: the same frames are the same pass, whoever adds them.
  const std::string hash = ContentHash(pass.frames);
  return Guard(sqlite3_db_filename(db_->handle(), "main"), [&] {
    Transaction transaction(*db_);
    {
      Statement existing(db_->handle(), "SELECT id FROM passes WHERE content_hash = ?1");
      existing.Bind(1, hash);
      if (existing.Step()) return AddOutcome{existing.Int(0), false};
    }
    Statement insert(db_->handle(),
                     "INSERT INTO passes (time_utc, time_origin, source_name, kind, content_hash, added_utc,"
                     " frame_count, bad_group_count, listen_frames, listen_undecided, tone_start_hz, tone_end_hz,"
                     " wpm, snr_db, note)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, strftime('%s', 'now'), ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    insert.Bind(1, pass.time.utcSeconds).Bind(2, pass.time.origin).Bind(3, pass.sourceName);
    insert.Bind(4, std::string_view(KindText(pass.kind))).Bind(5, hash);
    insert.Bind(6, static_cast<std::int64_t>(pass.frames.size()));
    insert.Bind(7, static_cast<std::int64_t>(BadGroupCount(pass.frames)));
    if (pass.listening) {
      const ListenFigures& l = *pass.listening;
      insert.Bind(8, std::int64_t{l.frames}).Bind(9, std::int64_t{l.undecided}).Bind(10, l.toneStartHz);
      insert.Bind(11, l.toneEndHz).Bind(12, l.wpm).Bind(13, l.snrDb);
    } else {
      for (int i = 8; i <= 13; ++i) insert.BindNull(i);
    }
    insert.Bind(14, pass.note);
    insert.Run();
    const std::int64_t id = db_->LastInsertId();

    Statement frame(db_->handle(),
                    "INSERT INTO frames (pass_id, number, bytes, bad_groups, offset_s) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const Frame& f : pass.frames) {
      frame.Bind(1, id).Bind(2, std::int64_t{f.number}).BindBlob(3, f.bytes.data(), kFrameBytes);
      frame.Bind(4, std::int64_t{f.badGroups});
      if (f.offsetSeconds) frame.Bind(5, *f.offsetSeconds);
      else frame.BindNull(5);
      frame.Run();
      frame.Reset();
    }
    transaction.Commit();
    return AddOutcome{id, true};
  });
}

std::vector<Pass> Archive::List(const TimeRange& range) {
  return Guard(sqlite3_db_filename(db_->handle(), "main"), [&] {
    Statement select(db_->handle(), std::string("SELECT ") + kPassColumns +
                                        " FROM passes WHERE time_utc BETWEEN ?1 AND ?2 ORDER BY time_utc, id");
    BindRange(select, 1, range);
    std::vector<Pass> passes;
    while (select.Step()) passes.push_back(ReadPass(select));
    return passes;
  });
}

std::optional<Pass> Archive::Get(std::int64_t id) {
  return Guard(sqlite3_db_filename(db_->handle(), "main"), [&]() -> std::optional<Pass> {
    Statement select(db_->handle(), std::string("SELECT ") + kPassColumns + " FROM passes WHERE id = ?1");
    select.Bind(1, id);
    if (!select.Step()) return std::nullopt;
    Pass pass = ReadPass(select);
    Statement frames(db_->handle(),
                     "SELECT number, bytes, bad_groups, offset_s FROM frames WHERE pass_id = ?1 ORDER BY number");
    frames.Bind(1, id);
    while (frames.Step()) {
      Frame frame;
      frame.number = static_cast<int>(frames.Int(0));
      int size = 0;
      const unsigned char* bytes = frames.Blob(1, size);
      for (int i = 0; i < kFrameBytes && i < size; ++i) frame.bytes[static_cast<std::size_t>(i)] = bytes[i];
      frame.badGroups = static_cast<std::uint32_t>(frames.Int(2));
      if (!frames.IsNull(3)) frame.offsetSeconds = frames.Real(3);
      pass.frames.push_back(frame);
    }
    return pass;
  });
}

bool Archive::Remove(std::int64_t id) {
  return Guard(sqlite3_db_filename(db_->handle(), "main"), [&] {
    Transaction transaction(*db_);
    Statement remove(db_->handle(), "DELETE FROM passes WHERE id = ?1");
    remove.Bind(1, id);
    remove.Run();
    const bool removed = sqlite3_changes(db_->handle()) > 0;
    transaction.Commit();
    return removed;
  });
}

void Archive::ForEachFrame(const TimeRange& range, const std::function<void(const FrameRow&)>& visit) {
  Guard(sqlite3_db_filename(db_->handle(), "main"), [&] {
    // The passes in time order, then the frames of each by its key: as quick
    // as one join, and the frames of a pass come in their order. One read
    // transaction for all: one moment of the archive while another program
    // adds, and one lock of the file rather than one a pass.
    ReadTransaction snapshot(*db_);
    struct PassAt {
      std::int64_t id, time;
    };
    std::vector<PassAt> passes;
    {
      Statement select(db_->handle(),
                       "SELECT id, time_utc FROM passes WHERE time_utc BETWEEN ?1 AND ?2 ORDER BY time_utc, id");
      BindRange(select, 1, range);
      while (select.Step()) passes.push_back(PassAt{select.Int(0), select.Int(1)});
    }
    {
      Statement frames(db_->handle(),
                       "SELECT number, bytes, bad_groups FROM frames WHERE pass_id = ?1 ORDER BY number");
      for (const PassAt& pass : passes) {
        frames.Bind(1, pass.id);
        while (frames.Step()) {
          int size = 0;
          const unsigned char* bytes = frames.Blob(1, size);
          if (size != kFrameBytes) continue;  // the schema's check keeps these out
          visit(FrameRow{pass.id, pass.time, static_cast<int>(frames.Int(0)), bytes,
                         static_cast<std::uint32_t>(frames.Int(2))});
        }
        frames.Reset();
      }
    }
    return 0;
  });
}

std::int64_t Archive::FrameCount(const TimeRange& range) {
  return Guard(sqlite3_db_filename(db_->handle(), "main"), [&] {
    Statement sum(db_->handle(), "SELECT coalesce(sum(frame_count), 0) FROM passes WHERE time_utc BETWEEN ?1 AND ?2");
    BindRange(sum, 1, range);
    return sum.Step() ? sum.Int(0) : std::int64_t{0};
  });
}

std::vector<std::string> Archive::Check() {
  return Guard(sqlite3_db_filename(db_->handle(), "main"), [&] {
    std::vector<std::string> lines;
    Statement integrity(db_->handle(), "PRAGMA integrity_check");
    while (integrity.Step()) lines.push_back(integrity.Text(0));
    Statement keys(db_->handle(), "PRAGMA foreign_key_check");
    while (keys.Step()) lines.push_back("a frame of a pass that is not there (table " + keys.Text(0) + ")");
    Statement counts(db_->handle(),
                     "SELECT p.id FROM passes p WHERE p.frame_count <>"
                     " (SELECT count(*) FROM frames f WHERE f.pass_id = p.id)");
    while (counts.Step()) lines.push_back("pass " + std::to_string(counts.Int(0)) + ": frames missing");
    return lines;
  });
}

}  // namespace mrv::archive
