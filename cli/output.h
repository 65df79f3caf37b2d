// The output layer of moruvex2-cli: the file that -o names, looked at before
// the work, so that a name that cannot be written costs no listening or
// drawing, and written at the end.
//
//   "-"                        standard output (for a picture not when it
//                              is a terminal, which its bytes would garble)
//   the input itself           refused: the same file by device and inode,
//                              however it is reached (a link, a hard link,
//                              standard input redirected from it), since the
//                              output would replace what was read
//   a folder, a block device   refused
//   a FIFO, a terminal,        opened now, as a shell's redirection opens it
//   /dev/null, /dev/stdout     (a FIFO waits for its reader), and written
//   on a pipe, any other       directly: nothing can be put in the place of
//   device                     such a thing, and writing into it destroys
//                              nothing
//   a regular file, a new name saved at the end through SaveFileAtomically:
//                              written beside and put in place when whole;
//                              what that would refuse before writing (a
//                              missing folder, a link loop, a link another
//                              user planted in /tmp, a protected file) is
//                              refused now
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::cli {

class OutputFile {
 public:
  enum class Content { Text, Binary };
  // The output `name` for a command that reads `input` ("-": standard
  // input) and writes `content`. On a refusal prints "moruvex2-cli: NAME:
  // reason" on `err` and returns nothing.
  static std::optional<OutputFile> Prepare(const std::string& name, const std::string& input, Content content,
                                           std::ostream& err);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  ~OutputFile();

  // Writes `bytes` whole: to `out` for "-", else to the file. On a failure
  // prints "moruvex2-cli: NAME: reason" on `err` and returns false (a
  // failure of `out` is the caller's to find, as for every other text).
  bool Write(std::string_view bytes, std::ostream& out, std::ostream& err);

 private:
  enum class Kind { StandardOutput, Direct, Saved };
  OutputFile(std::string name, Kind kind, int fd) : name_(std::move(name)), kind_(kind), fd_(fd) {}

  std::string name_;
  Kind kind_;
  int fd_ = -1;  // of a Direct output
};

}  // namespace mrv::cli
