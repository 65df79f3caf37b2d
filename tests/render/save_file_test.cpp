// Saving never damages what was there before: a full disk (simulated by a
// file-size limit in a child process), a device, a pipe, a missing folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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

}  // namespace
}  // namespace mrv
