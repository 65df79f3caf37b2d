// The input layer of moruvex2-cli: the file a command reads, opened exactly once.
//
// `InputFile::Open(name)` opens `name`, or takes standard input for "-". A
// regular file, a FIFO, a character device or a socket is then read front to
// back as one stream of bytes, as cat reads it; nothing is opened a second
// time, so the data a FIFO's writer wrote is never lost between two opens.
//
// Every command that reads a FILE goes through it:
//
//   InputFile input = InputFile::Open(path);
//   if (!input.ok()) { input.Report(err); ...exit 1 }   // the open's own error
//   std::string_view head = input.Peek(64);             // content recognition
//   ... decode from `input` (a ByteSource) or hand over input.TakeFd() ...
//   if (input.Error() != 0) input.Report(err);          // a read failed midway
//
// Peek() reads as much of the start as asked (fewer at the end) and keeps it:
// the following Read() calls give those bytes first, so recognising the
// content needs no second open and loses nothing of a pipe. A reader that
// wants the descriptor itself (say to spool a pipe into a temporary file)
// takes Peeked() — the bytes already read — and then TakeFd(), whose position
// is just after them; on a regular file it may also seek back to 0.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "decode/tlm_file.h"

namespace mrv::cli {

// A name of the command line as messages show it: "-" is "standard input".
std::string DisplayNameOf(const std::string& name);

class InputFile final : public ByteSource {
 public:
  // Opens `name` ("-": standard input) for reading. A folder fails with EISDIR.
  static InputFile Open(const std::string& name);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  ~InputFile() override;

  bool ok() const { return fd_ >= 0; }
  // The name as given on the command line; "-" reads as "standard input".
  const std::string& name() const { return name_; }
  std::string DisplayName() const;
  bool IsRegularFile() const { return regular_; }

  // The first `size` bytes (fewer when the input ends or a read fails first),
  // kept for the reads that follow.
  std::string_view Peek(std::size_t size);
  // The bytes read ahead by Peek() and not yet given out by Read().
  std::string_view Peeked() const { return std::string_view(ahead_).substr(aheadUsed_); }

  // The next bytes, those kept by Peek() first. 0 at the end or after a read
  // that failed (Error() tells which).
  std::size_t Read(unsigned char* buffer, std::size_t size) override;
  // errno of the failed open or read, 0 while none failed.
  int Error() const override { return error_ != 0 ? error_ : fdSource_.Error(); }

  // Gives up the descriptor (standard input stays open in any case); the
  // caller closes it. Its position is just after Peeked().
  int TakeFd();

  // "moruvex2-cli: NAME: reason" and a newline on `err`, for Error().
  void Report(std::ostream& err) const;

 private:
  InputFile(std::string name, int fd, int error, bool regular);

  std::string name_;
  int fd_ = -1;
  int error_ = 0;  // of the open
  FdSource fdSource_;
  bool regular_ = false;
  bool owned_ = false;  // closed on destruction (not standard input)
  std::string ahead_;
  std::size_t aheadUsed_ = 0;
};

}  // namespace mrv::cli
