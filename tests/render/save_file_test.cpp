// Saving never damages what was there before: a full disk (simulated by a
// file-size limit in a child process), a device, a pipe, a missing folder,
// links that lead nowhere, a protected file; and a file saved over keeps its
// mode, owner and group.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <QByteArray>
#include <QString>

#include "render/save_file.h"
#include "tests/support/temp_dir.h"

namespace mrv {
namespace {

// Saves `size` bytes over a file holding "old contents", in a child process
// whose files may grow to 1000 bytes at most. Returns what SaveFileAtomically
// answered (1 or 0).
int SaveUnderLimit(const std::string& path, int size) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = render::SaveFileAtomically(QString::fromStdString(path), QByteArray(size, 'x'));
    _exit(saved ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveFileAtomically, AFullDiskLeavesTheOldFile) {
  test::TempDir dir;
  // 200 bytes fit; 2048 stay in the write buffer until the end; 100000 are cut short at once.
  const std::pair<int, bool> cases[] = {{200, true}, {2048, false}, {100000, false}};
  for (const auto& [size, fits] : cases) {
    const std::string path = dir.Write("report.txt", "old contents");
    EXPECT_EQ(SaveUnderLimit(path, size), fits ? 1 : 0) << size;
    EXPECT_EQ(test::ReadAll(path), fits ? std::string(static_cast<std::size_t>(size), 'x') : "old contents") << size;
  }
}

TEST(SaveFileAtomically, RefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  QString reason;
  EXPECT_FALSE(render::SaveFileAtomically(QString::fromStdString(fifo), "x", &reason));
  EXPECT_EQ(reason, "not a regular file");
  struct stat info {};
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  EXPECT_FALSE(render::SaveFileAtomically(QStringLiteral("/dev/null"), "x", &reason));
  EXPECT_FALSE(render::SaveFileAtomically(QString::fromStdString(dir.path().string()), "x", &reason));
  EXPECT_FALSE(render::SaveFileAtomically(QString::fromStdString(dir.File("missing/report.txt")), "x", &reason));
  EXPECT_FALSE(reason.isEmpty());
}

namespace fs = std::filesystem;

bool Save(const fs::path& path, const QByteArray& bytes, QString* reason = nullptr) {
  return render::SaveFileAtomically(QString::fromStdString(path.string()), bytes, reason);
}

TEST(SaveFileAtomically, LinksAreFollowedAndNeverReplaced) {
  test::TempDir dir;
  const fs::path& d = dir.path();
  fs::create_symlink("loop-b", d / "loop-a");
  fs::create_symlink("loop-a", d / "loop-b");
  fs::create_symlink("missing-folder/report.txt", d / "dangling-into-nowhere");
  fs::create_symlink("new.txt", d / "dangling");
  dir.Write("old.txt", "old contents");
  fs::create_symlink("old.txt", d / "link");
  fs::create_directory(d / "sub");
  fs::create_symlink("../old.txt", d / "sub" / "up");

  struct Case {
    const char* name;
    const char* reason;         // empty: saved
    const char* writtenAt;      // the file that holds the new bytes after a save
  } const cases[] = {
      {"loop-a", "Too many levels of symbolic links", nullptr},
      {"dangling-into-nowhere", "No such file or directory", nullptr},
      {"dangling", "", "new.txt"},
      {"link", "", "old.txt"},
      {"sub/up", "", "old.txt"},
  };
  for (const Case& c : cases) {
    const fs::path link = d / c.name;
    const fs::path before = fs::read_symlink(link);
    QString reason;
    const bool saved = Save(link, "new", &reason);
    EXPECT_EQ(saved, *c.reason == '\0') << c.name;
    EXPECT_EQ(reason.toStdString(), c.reason) << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    EXPECT_EQ(fs::read_symlink(link), before) << c.name;
    if (c.writtenAt) {
      EXPECT_EQ(test::ReadAll((d / c.writtenAt).string()), "new") << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(d / "missing-folder"));
}

// The mode stays, but for the set-user-ID and set-group-ID bits: the new
// contents must not run with the old file's rights.
TEST(SaveFileAtomically, SavingOverAFileKeepsItsModeAndRefusesAProtectedOne) {
  test::TempDir dir;
  struct Case {
    mode_t before;
    bool saved;
    mode_t after;
  } const cases[] = {
      {0640, true, 0640}, {0600, true, 0600}, {0664, true, 0664}, {0444, false, 0444}, {0400, false, 0400},
      {04755, true, 0755}, {02750, true, 0750}, {06770, true, 0770}, {01644, true, 01644},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("file.txt", "old contents");
    ASSERT_EQ(chmod(path.c_str(), c.before), 0);
    QString reason;
    EXPECT_EQ(Save(path, "new", &reason), c.saved) << std::oct << c.before;
    EXPECT_EQ(test::ReadAll(path), c.saved ? "new" : "old contents") << std::oct << c.before;
    if (!c.saved) {
      EXPECT_EQ(reason, "Permission denied");
    }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << c.before;
    chmod(path.c_str(), 0600);
    fs::remove(path);
  }
}

TEST(SaveFileAtomically, RootKeepsTheOwnerAndGroupOfTheFileButNotItsSetUserId) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  test::TempDir dir;
  const std::pair<mode_t, mode_t> modes[] = {{0644, 0644}, {04755, 0755}, {06755, 0755}};
  for (const auto& [before, after] : modes) {
    const std::string path = dir.Write("theirs.txt", "old contents");
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod(path.c_str(), before), 0);
    ASSERT_TRUE(Save(path, "new"));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(info.st_mode & 07777, after) << std::oct << before;
    EXPECT_EQ(test::ReadAll(path), "new");
  }
}

// A link in a sticky folder that anyone may write (as /tmp) is followed only
// for its owner or the folder's, as the system does with its links
// protected: root saving to a name another user planted there never writes
// where the link points.
TEST(SaveFileAtomically, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may make a link of another user";
  test::TempDir dir;
  const fs::path victim = dir.Write("victim.txt", "old contents");
  constexpr uid_t kOther = 4321;
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool followed;
  } const cases[] = {
      {"sticky, anyone may write, the link another user's", 01777, 0, kOther, false},
      {"the same, the folder that user's too", 01777, kOther, kOther, true},
      {"the same, the link the caller's", 01777, 0, 0, true},
      {"anyone may write, not sticky", 0777, 0, kOther, true},
      {"sticky, only its group may write", 01775, 0, kOther, true},
  };
  for (const Case& c : cases) {
    const fs::path folder = dir.path() / "shared";
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const fs::path link = folder / "report.txt";
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_TRUE(Save(victim, "old contents"));

    QString reason;
    EXPECT_EQ(Save(link, "new", &reason), c.followed) << c.what << ": " << reason.toStdString();
    EXPECT_EQ(test::ReadAll(victim), c.followed ? "new" : "old contents") << c.what;
    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
    if (!c.followed) {
      EXPECT_EQ(reason.toStdString(), "Permission denied (a link that another user made in a shared folder)");
    }
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace mrv
