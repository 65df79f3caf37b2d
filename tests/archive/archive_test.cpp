// The archive on real SQLite files in temporary folders: what goes in comes
// out as the decoder reads it, the same frames are one pass, older schemas
// are migrated, and files that are not archives are refused untouched.
#include "archive/archive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include "archive/pass.h"
#include "archive/sha256.h"
#include "decode/decode_run.h"
#include "decode/graph_items.h"
#include "tests/support/sample_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typed_pass.h"

namespace mrv::archive {
namespace {

using test::TempDir;

// Groups that are not two hex digits: undecided ("??"), half heard ("3?"),
// and a line cut short.
const std::string kOddLines = test::kSampleLine1 + "\r\n" +
                              "HI HI AE C7 88 55 00 ?? 28 A1 09 01 6F 4B 72 3? 96 93 B0 80 95 8D 91 96 8F\r\n" +
                              "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93\r\n";

Pass PassOf(const std::string& text, std::int64_t time) { return test::TypedPass(text, time); }

// Runs SQL on the file with a connection of the test's own.
void RawSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(code, SQLITE_OK) << text;
}

TEST(ArchiveFrames, KeptFramesDecodeAsTheFileDid) {
  TempDir dir;
  Archive archive = Archive::Open(dir.File("a.sqlite"), true);
  const AddOutcome added = archive.Add(PassOf(kOddLines, 1000));
  const std::optional<Pass> back = archive.Get(added.id);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->frames.size(), 3u);
  EXPECT_EQ(back->badGroupCount, 1 + 1 + 7);  // the short line lacks 7 groups

  TelemetryStore original, kept;
  NoProgress progress;
  const DecodeResult a = DecodeTlmBytes(original, kOddLines, progress);
  const DecodeResult b = DecodeFrames(kept, back->frames);
  ASSERT_TRUE(a.accepted && b.accepted);
  ASSERT_EQ(b.frames, 3);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(a.invalidTokens[row], b.invalidTokens[row]) << row;
    for (int item = 0; item < kItems; ++item) {
      EXPECT_EQ(ItemValueText(original, item, row), ItemValueText(kept, item, row)) << row << " " << item;
    }
    EXPECT_EQ(original.TlmValue[static_cast<std::size_t>(row)], kept.TlmValue[static_cast<std::size_t>(row)]) << row;
  }
}

// Kept frames written out as a telemetry text read back to the same bytes and
// the same groups not read; a group heard in part stands as it was heard.
TEST(ArchiveFrames, KeptFramesWrittenOutReadBackTheSame) {
  const std::string heard = "HI HI AE C7 88 55 00 ?? 28 A1 09 01 6F 4B 72 3? 96 93 B0 80 95 ?D 91 96 8F\r\n";
  EXPECT_EQ(TelemetryTextOf(FramesOfText(heard)), heard);
  for (const std::string& text : {kOddLines, std::string("HI HI 3x5 c7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F\r\n")}) {
    const std::vector<Frame> frames = FramesOfText(text);
    const std::vector<Frame> again = FramesOfText(TelemetryTextOf(frames));
    ASSERT_EQ(again.size(), frames.size()) << text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(again[i].bytes, frames[i].bytes) << text << i;
      EXPECT_EQ(again[i].badGroups, frames[i].badGroups) << text << i;
    }
  }
}

// The times of a recording's frames pair with its lines, or are not given.
TEST(ArchiveFrames, HeardFramesKeepTheirTimesOnlyWhenTheyPairWithTheLines) {
  const std::vector<Frame> timed = FramesOfHeard(test::kThreeSampleLines, {1.5, 60.25, 119});
  ASSERT_EQ(timed.size(), 3u);
  EXPECT_EQ(timed[1].offsetSeconds, 60.25);
  EXPECT_EQ(timed[2].offsetSeconds, 119);
  for (const Frame& frame : FramesOfHeard(test::kThreeSampleLines, {1.5, 60.25})) EXPECT_FALSE(frame.offsetSeconds);
  // And the archive keeps them.
  TempDir dir;
  Archive archive = Archive::Open(dir.File("a.sqlite"), true);
  Pass pass = PassOf(test::kThreeSampleLines, 1000);
  pass.frames = timed;
  const std::optional<Pass> back = archive.Get(archive.Add(pass).id);
  EXPECT_EQ(back->frames[0].offsetSeconds, 1.5);
  EXPECT_EQ(back->frames[2].offsetSeconds, 119);
}

TEST(ArchiveFrames, SameFramesAreOnePassWhateverTheLineEnds) {
  TempDir dir;
  Archive archive = Archive::Open(dir.File("a.sqlite"), true);
  const AddOutcome first = archive.Add(PassOf(test::kThreeSampleLines, 1000));
  std::string lf = test::kThreeSampleLines;
  std::erase(lf, '\r');
  const AddOutcome again = archive.Add(PassOf(lf, 2000));
  EXPECT_TRUE(first.added);
  EXPECT_FALSE(again.added);
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(archive.List().size(), 1u);
  // A frame fewer is another pass.
  EXPECT_TRUE(archive.Add(PassOf(test::kSampleLine1 + "\r\n", 3000)).added);
}

TEST(ArchiveFrames, ListAndRemoveKeepToTheirPasses) {
  TempDir dir;
  Archive archive = Archive::Open(dir.File("a.sqlite"), true);
  const std::int64_t a = archive.Add(PassOf(test::kSampleLine1 + "\r\n", 300)).id;
  const std::int64_t b = archive.Add(PassOf(test::kSampleLine2 + "\r\n", 100)).id;
  const std::int64_t c = archive.Add(PassOf(test::kSampleLine3 + "\r\n", 200)).id;
  auto ids = [&](TimeRange range) {
    std::vector<std::int64_t> out;
    for (const Pass& p : archive.List(range)) out.push_back(p.id);
    return out;
  };
  EXPECT_EQ(ids({}), (std::vector<std::int64_t>{b, c, a}));  // by time
  EXPECT_EQ(ids({150, 300}), (std::vector<std::int64_t>{c, a}));
  EXPECT_EQ(ids({std::nullopt, 200}), (std::vector<std::int64_t>{b, c}));
  EXPECT_TRUE(archive.Remove(c));
  EXPECT_FALSE(archive.Remove(c));
  EXPECT_EQ(ids({}), (std::vector<std::int64_t>{b, a}));
  EXPECT_FALSE(archive.Get(c));
  // Its frames went with it.
  int frames = 0;
  archive.ForEachFrame({}, [&](const FrameRow&) { ++frames; });
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(archive.Check(), std::vector<std::string>{"ok"});
}

TEST(ArchiveSchema, AnArchiveOfTheFirstSchemaIsMigratedWithItsPasses) {
  TempDir dir;
  const std::string path = dir.File("old.sqlite");
  // The first schema, as its version wrote it, with a pass in it.
  RawSql(path,
         "PRAGMA application_id = 1297241688; PRAGMA user_version = 1;"
         "CREATE TABLE passes (id INTEGER PRIMARY KEY, time_utc INTEGER NOT NULL, time_origin TEXT NOT NULL,"
         " source_name TEXT NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('typed', 'recording')),"
         " content_hash TEXT NOT NULL UNIQUE, added_utc INTEGER NOT NULL, frame_count INTEGER NOT NULL,"
         " bad_group_count INTEGER NOT NULL, listen_frames INTEGER, listen_undecided INTEGER,"
         " tone_start_hz REAL, tone_end_hz REAL, wpm REAL, snr_db REAL);"
         "CREATE INDEX passes_by_time ON passes (time_utc);"
         "CREATE TABLE frames (pass_id INTEGER NOT NULL REFERENCES passes (id) ON DELETE CASCADE,"
         " number INTEGER NOT NULL, bytes BLOB NOT NULL CHECK (length(bytes) = 23), bad_groups INTEGER NOT NULL,"
         " PRIMARY KEY (pass_id, number)) WITHOUT ROWID;"
         "INSERT INTO passes VALUES (7, 1000, 'file name', 'old.txt', 'typed', 'x', 0, 1, 0,"
         " NULL, NULL, NULL, NULL, NULL, NULL);"
         "INSERT INTO frames VALUES (7, 1, zeroblob(23), 0);");
  Archive archive = Archive::Open(path, false);
  EXPECT_EQ(archive.SchemaVersion(), kSchemaVersion);
  const std::optional<Pass> old = archive.Get(7);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->sourceName, "old.txt");
  EXPECT_EQ(old->note, "");
  ASSERT_EQ(old->frames.size(), 1u);
  EXPECT_FALSE(old->frames[0].offsetSeconds);
  EXPECT_TRUE(archive.Add(PassOf(test::kSampleLine1 + "\r\n", 2000)).added);
  EXPECT_EQ(archive.Check(), std::vector<std::string>{"ok"});
}

TEST(ArchiveRefusal, FilesThatAreNotArchivesAreLeftAsTheyAre) {
  struct Case {
    const char* name;
    std::string sql;    // run on a new SQLite file; empty: `bytes` written instead
    std::string bytes;
    ArchiveError::Kind kind;
  };
  std::string damaged(8192, '\0');
  damaged.replace(0, 16, std::string("SQLite format 3\0", 16));
  const std::vector<Case> cases = {
      {"text", "", "HI HI A6 07 81 77 00 9C FD CD 0C 42\r\n", ArchiveError::Kind::NotAnArchive},
      {"damaged header", "", damaged, ArchiveError::Kind::NotAnArchive},
      {"another program's database", "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine');", "",
       ArchiveError::Kind::NotAnArchive},
      {"a later schema", "PRAGMA application_id = 1297241688; PRAGMA user_version = 99; CREATE TABLE x (y);", "",
       ArchiveError::Kind::Newer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.sql.empty() ? dir.Write("a.sqlite", c.bytes) : dir.File("a.sqlite");
    if (!c.sql.empty()) RawSql(path, c.sql);
    const std::string before = test::ReadAll(path);
    try {
      Archive::Open(path, true);
      ADD_FAILURE() << "opened";
    } catch (const ArchiveError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    EXPECT_EQ(test::ReadAll(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

TEST(ArchiveCheck, DamageInsideTheFileIsFound) {
  TempDir dir;
  const std::string path = dir.File("a.sqlite");
  {
    Archive archive = Archive::Open(path, true);
    for (int i = 0; i < 300; ++i) {
      std::string line = test::kSampleLine1;
      line.replace(6, 5, std::to_string(10000 + i).substr(0, 5));  // a different first group each time
      line.replace(8, 1, " ");
      archive.Add(PassOf(line + "\r\n", 1000 + i));
    }
  }  // the last connection folds the WAL into the file
  ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
  std::string bytes = test::ReadAll(path);
  ASSERT_GT(bytes.size(), 8u * 4096);
  // Page 6 overwritten, as a failing disk or a stray write would.
  for (std::size_t i = 5 * 4096; i < 6 * 4096; ++i) bytes[i] = static_cast<char>(i * 37);
  dir.Write("a.sqlite", bytes);
  try {
    Archive archive = Archive::Open(path, false);
    const std::vector<std::string> lines = archive.Check();
    EXPECT_NE(lines, std::vector<std::string>{"ok"});
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.kind(), ArchiveError::Kind::NotAnArchive) << e.what();
  }
}

TEST(ArchiveRefusal, MissingArchiveIsMadeOnlyWhenAsked) {
  TempDir dir;
  const std::string path = dir.File("deep/folder/a.sqlite");
  try {
    Archive::Open(path, false);
    ADD_FAILURE() << "opened";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.kind(), ArchiveError::Kind::Missing);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  Archive::Open(path, true);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(ArchiveLocking, AWriterWaitsThenGivesUpWhileReadersGoOn) {
  TempDir dir;
  const std::string path = dir.File("a.sqlite");
  Archive archive = Archive::Open(path, true);
  archive.Add(PassOf(test::kSampleLine1 + "\r\n", 100));
  // Another program holds the write lock with a pass half written.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM frames;", nullptr, nullptr, nullptr), SQLITE_OK);
  try {
    archive.Add(PassOf(test::kSampleLine2 + "\r\n", 200));
    ADD_FAILURE() << "added through the lock";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.kind(), ArchiveError::Kind::Busy);
    EXPECT_NE(std::string(e.what()).find("in use by another program"), std::string::npos);
  }
  // Reading sees what was committed, not the other's half work.
  EXPECT_EQ(archive.List().size(), 1u);
  int frames = 0;
  archive.ForEachFrame({}, [&](const FrameRow&) { ++frames; });
  EXPECT_EQ(frames, 1);
  // A lock let go within the wait is waited for.
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  EXPECT_TRUE(archive.Add(PassOf(test::kSampleLine2 + "\r\n", 200)).added);
  release.join();
  sqlite3_close(other);
}

TEST(ArchiveHash, Sha256OfKnownTexts) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first block.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace mrv::archive
