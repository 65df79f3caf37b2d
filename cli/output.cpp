/*
 * Settles where a command's output goes before there is anything to write, then writes it.
 * Prepare() refuses unsuitable targets with a message and otherwise picks one of three ways: the
 * standard output stream, a descriptor opened at once, or a file replaced on saving. Write()
 * follows that choice and expects the whole output in one call, since the direct way closes its
 * descriptor at the end.
 */
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <utility>

#include "cli/qt_output.h"

namespace mrv::cli {

namespace {

std::optional<OutputFile> Refuse(std::ostream& err, const std::string& name, const std::string& reason) {
  err << "moruvex2-cli: " << name << ": " << reason << "\n";
  return std::nullopt;
}

// The file that `input` names now ("-": what standard input is), if any.
std::optional<struct stat> InputFileState(const std::string& input) {
  struct stat info {};
  const int got = input == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(input.c_str(), &info);
  if (got != 0) return std::nullopt;
  return info;
}

}  // namespace

std::optional<OutputFile> OutputFile::Prepare(const std::string& name, const std::string& input, Content content,
                                              std::ostream& err) {
  if (name == "-") {
    // Only binary content is kept off a terminal; text may be shown there.
    if (content == Content::Binary && ::isatty(STDOUT_FILENO)) {
      return Refuse(err, name, "standard output is a terminal; redirect it or name a file");
    }
    return OutputFile(name, Kind::StandardOutput, -1);
  }
  std::string reason;
  // Checked first: a link planted in /tmp must not lead into a device either.
  if (!LinksMayBeFollowed(name, reason)) return Refuse(err, name, reason);
  struct stat target {};
  if (::stat(name.c_str(), &target) == 0) {
    // Device and inode are compared, not names, so another path, a link, or standard input
    // redirected from the target is recognised as the same file. If the target does not exist yet,
    // stat() fails and this whole block is skipped.
    const std::optional<struct stat> read = InputFileState(input);
    // A character device (a terminal, /dev/null) may be read and written at
    // once; anything else that is the input would be overwritten or replaced
    // by the output.
    if (read && read->st_dev == target.st_dev && read->st_ino == target.st_ino && !S_ISCHR(target.st_mode)) {
      return Refuse(err, name, "is the input file, which the output would replace; name another file");
    }
    if (S_ISDIR(target.st_mode)) return Refuse(err, name, std::strerror(EISDIR));
    if (S_ISBLK(target.st_mode)) return Refuse(err, name, "is a block device; name a file");
    // A FIFO or a character device has to be written into, as replacing it by a regular file would
    // take it away from its reader. Opening it now brings an error out before the output is made.
    if (!S_ISREG(target.st_mode)) {
      int fd = -1;
      do {
        fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) return Refuse(err, name, std::strerror(errno));
      return OutputFile(name, Kind::Direct, fd);
    }
  }
  if (!CanSaveFile(name, reason)) return Refuse(err, name, reason);
  return OutputFile(name, Kind::Saved, -1);
}

// The moved-from object is left with -1, so only one of the two closes the descriptor.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)), kind_(other.kind_), fd_(std::exchange(other.fd_, -1)) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::Write(std::string_view bytes, std::ostream& out, std::ostream& err) {
  switch (kind_) {
    case Kind::StandardOutput:
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // True says only that the bytes went to the stream; main() flushes std::cout and checks it
      // after the command.
      return true;
    case Kind::Direct:
      while (!bytes.empty()) {
        const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so EIO stands in for it; going on instead could loop
        // without end.
        if (put <= 0) {
          err << "moruvex2-cli: " << name_ << ": " << std::strerror(put < 0 ? errno : EIO) << "\n";
          return false;
        }
        // One write may take only a part: if 60 of 100 bytes went out, the next round sends the
        // remaining 40.
        bytes.remove_prefix(static_cast<std::size_t>(put));
      }
      // fd_ is set to -1 before the close, so the destructor cannot close the same number again.
      // An error held back until the close still counts as a failed write, except EINTR.
      if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
        err << "moruvex2-cli: " << name_ << ": " << std::strerror(errno) << "\n";
        return false;
      }
      return true;
    case Kind::Saved: {
      std::string reason;
      if (!SaveFileAtomically(name_, std::string(bytes), reason)) {
        err << "moruvex2-cli: " << name_ << ": " << reason << "\n";
        return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace mrv::cli
