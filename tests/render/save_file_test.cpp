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

TEST(SaveFileAtomically, SavingOverAFileKeepsItsModeAndRefusesAProtectedOne) {
  test::TempDir dir;
  const std::pair<mode_t, bool> cases[] = {{0640, true}, {0600, true}, {0664, true}, {0444, false}, {0400, false}};
  for (const auto& [mode, saved] : cases) {
    const std::string path = dir.Write("file.txt", "old contents");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    QString reason;
    EXPECT_EQ(Save(path, "new", &reason), saved) << std::oct << mode;
    EXPECT_EQ(test::ReadAll(path), saved ? "new" : "old contents") << std::oct << mode;
    if (!saved) {
      EXPECT_EQ(reason, "Permission denied");
    }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    chmod(path.c_str(), 0600);
    fs::remove(path);
  }
}

TEST(SaveFileAtomically, RootKeepsTheOwnerAndGroupOfTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  test::TempDir dir;
  const std::string path = dir.Write("theirs.txt", "old contents");
  ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(Save(path, "new"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(test::ReadAll(path), "new");
}

}  // namespace
}  // namespace mrv
