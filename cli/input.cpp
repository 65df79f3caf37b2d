/*
 * Turns a name into one open descriptor and reads it through a small look-ahead buffer. Peek()
 * fills the buffer, Read() empties it before it touches the descriptor again, and TakeFd() hands
 * the descriptor to the caller. A failed open gives an object without a descriptor that keeps the
 * errno for Report().
 */
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <utility>

namespace mrv::cli {

InputFile InputFile::Open(const std::string& name) {
  const bool standardInput = name == "-";
  int fd = STDIN_FILENO;
  if (!standardInput) {
    // Blocks on a FIFO until it has a writer, as cat does.
    do {
      fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return InputFile(name, -1, errno, false);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // The error is picked before close(), which could change errno. When fstat() fails, `info` is
    // still zeroed, so the folder test is false and errno is taken.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    if (!standardInput) ::close(fd);
    return InputFile(name, -1, error, false);
  }
  InputFile input(name, fd, 0, S_ISREG(info.st_mode));
  input.owned_ = !standardInput;
  return input;
}

InputFile::InputFile(std::string name, int fd, int error, bool regular)
    : name_(std::move(name)), fd_(fd), error_(error), fdSource_(fd), regular_(regular) {}

InputFile::InputFile(InputFile&& other) noexcept
    : name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      fdSource_(other.fdSource_),
      regular_(other.regular_),
      owned_(std::exchange(other.owned_, false)),
      ahead_(std::move(other.ahead_)),
      aheadUsed_(other.aheadUsed_) {}

InputFile::~InputFile() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::string DisplayNameOf(const std::string& name) { return name == "-" ? "standard input" : name; }

std::string InputFile::DisplayName() const { return DisplayNameOf(name_); }

std::string_view InputFile::Peek(std::size_t size) {
  // One read may bring less than asked, as from a pipe, so this goes on until `size` bytes are
  // kept or a read gives none. Growing the buffer can move it, so views from earlier calls must
  // not be used afterwards.
  while (ahead_.size() - aheadUsed_ < size) {
    const std::size_t have = ahead_.size();
    ahead_.resize(aheadUsed_ + size);
    auto* room = reinterpret_cast<unsigned char*>(ahead_.data() + have);
    const std::size_t got = fd_ < 0 ? 0 : fdSource_.Read(room, ahead_.size() - have);
    ahead_.resize(have + got);
    if (got == 0) break;
  }
  return Peeked().substr(0, size);
}

std::size_t InputFile::Read(unsigned char* buffer, std::size_t size) {
  const std::string_view kept = Peeked();
  if (!kept.empty()) {
    const std::size_t take = std::min(size, kept.size());
    std::memcpy(buffer, kept.data(), take);
    aheadUsed_ += take;
    if (aheadUsed_ == ahead_.size()) {
      ahead_.clear();
      aheadUsed_ = 0;
    }
    // May be fewer bytes than asked although more follow: with 10 kept bytes, a request for 64
    // returns 10. Only 0 means the end or a failure.
    return take;
  }
  return fd_ >= 0 ? fdSource_.Read(buffer, size) : 0;
}

int InputFile::TakeFd() {
  // With fd_ at -1 the destructor leaves the descriptor alone, and Read() can only give what
  // Peek() kept.
  owned_ = false;
  return std::exchange(fd_, -1);
}

void InputFile::Report(std::ostream& err) const {
  err << "moruvex2-cli: " << DisplayName() << ": " << std::strerror(Error()) << "\n";
}

}  // namespace mrv::cli
