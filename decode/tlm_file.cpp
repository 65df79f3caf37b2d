#include "tlm_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace mrv {

namespace {

constexpr int kMaxDataLines = 32767;      // DataLines is a 16-bit count
constexpr std::size_t kTokenChars = 74;   // characters of a line that hold tokens
constexpr char32_t kReplacement = 0xFFFD;
// What the raw text holds of a file that is far larger than any telemetry
// file: the first characters of every line, and lines only up to a size and
// a number that a text box still lays out at once (a file of empty lines
// would otherwise give half a million of them). A cut is marked with an
// ellipsis.
constexpr std::size_t kRawLineChars = 4096;
constexpr std::size_t kRawTextBytes = std::size_t{1} << 20;
constexpr int kRawTextLines = 2048;
constexpr std::string_view kCutMark = " \u2026";     // after a line cut short
constexpr std::string_view kOmittedMark = "\u2026\r\n";  // instead of the lines left out

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHexDigit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return 0;
}

// Cuts lines out of a stream of characters and files them into the store.
class LineSplitter {
 public:
  LineSplitter(TelemetryStore& store, TlmReadResult& result) : store_(store), result_(result) {}

  // Returns false once the first line has shown that the file is not telemetry.
  bool Put(char32_t c) {
    if (c == '\r') {
      EndLine();
      afterCr_ = true;
      return !result_.headRefused;
    }
    if (c == '\n') {
      if (!afterCr_) EndLine();
      afterCr_ = false;
      return !result_.headRefused;
    }
    afterCr_ = false;
    inLine_ = true;
    if (head_.size() < kTokenChars) head_ += c;
    if (RawRoom(1) == 1) AppendUtf8(result_.rawText, c);
    if (lines_ == 0 && !headChecked_ && head_.size() >= 6) CheckFirstLine();
    return !result_.headRefused;
  }

  // A run of ASCII characters without a line end, taken whole.
  bool PutAscii(const char* text, std::size_t size) {
    afterCr_ = false;
    inLine_ = true;
    if (lines_ == 0 && !headChecked_ && head_.size() + size > 6) {
      // The first line is judged on its first six characters before the rest is taken.
      const std::size_t first = 6 - head_.size();
      if (!PutAscii(text, first)) return false;
      text += first;
      size -= first;
    }
    result_.rawText.append(text, RawRoom(size));
    head_.AppendAscii(text, size);
    if (lines_ == 0 && !headChecked_ && head_.size() >= 6) CheckFirstLine();
    return !result_.headRefused;
  }

  // A last line without a line end is still a line.
  void Finish() {
    if (inLine_ && !result_.headRefused) EndLine();
    store_.DataLines = static_cast<std::int16_t>(lines_);
  }

 private:
  // How many of `size` further characters of the line go into the raw text.
  std::size_t RawRoom(std::size_t size) {
    if (rawFull_) {
      MarkOmitted();
      return 0;
    }
    const std::size_t room = lineChars_ < kRawLineChars ? kRawLineChars - lineChars_ : 0;
    lineChars_ += size;
    return std::min(size, room);
  }

  // One line "…" where the first line is left out of the raw text.
  void MarkOmitted() {
    if (omitted_) return;
    result_.rawText += kOmittedMark;
    omitted_ = true;
  }

  void CheckFirstLine() {
    headChecked_ = true;
    std::string start;
    for (char32_t c : head_) AppendUtf8(start, c);
    start += "\r\n";
    if (!CheckTlmHead(start)) result_.headRefused = true;
  }

  void EndLine() {
    if (lines_ == 0 && !headChecked_) CheckFirstLine();
    if (rawFull_) {
      MarkOmitted();
    } else {
      if (lineChars_ > kRawLineChars) result_.rawText += kCutMark;
      result_.rawText += "\r\n";
      ++rawLines_;
      rawFull_ = result_.rawText.size() >= kRawTextBytes || rawLines_ >= kRawTextLines;
    }
    lineChars_ = 0;
    if (row_ < kRows) StoreTokens(row_++);
    if (lines_ < kMaxDataLines) ++lines_;
    ++result_.lines;
    head_.clear();
    inLine_ = false;
  }

  void StoreTokens(int row) {
    auto& cells = store_.TlmByte[static_cast<std::size_t>(row)];
    int invalid = 0;
    for (int column = 0; column < kCols; ++column) {
      const std::size_t start = column == 0 ? 0 : static_cast<std::size_t>(3 * column);
      std::string& cell = cells[static_cast<std::size_t>(column)];
      const std::size_t end = std::min(start + 2, head_.size());
      if (end <= start) {
        cell.clear();
      } else if (head_[start] < 0x80 && head_[end - 1] < 0x80) {
        cell.clear();
        cell.push_back(static_cast<char>(head_[start]));
        if (end - start == 2) cell.push_back(static_cast<char>(head_[start + 1]));
      } else {
        cell.clear();
        for (std::size_t i = start; i < end; ++i) AppendUtf8(cell, head_[i]);
      }
      if (column >= 2) {
        const bool twoHex = end == start + 2 && IsHexDigit(head_[start]) && IsHexDigit(head_[start + 1]);
        if (!twoHex) ++invalid;
      }
    }
    result_.invalidTokens[row] = invalid;
  }

  TelemetryStore& store_;
  TlmReadResult& result_;
  // The first characters of the line being read: those that hold tokens.
  struct Head {
    char32_t chars[kTokenChars];
    std::size_t count = 0;
    std::size_t size() const { return count; }
    void clear() { count = 0; }
    Head& operator+=(char32_t c) {
      chars[count++] = c;
      return *this;
    }
    // As many of the characters as still fit.
    void AppendAscii(const char* text, std::size_t size) {
      const std::size_t take = std::min(size, kTokenChars - count);
      for (std::size_t i = 0; i < take; ++i) chars[count + i] = static_cast<unsigned char>(text[i]);
      count += take;
    }
    char32_t operator[](std::size_t i) const { return chars[i]; }
    const char32_t* begin() const { return chars; }
    const char32_t* end() const { return chars + count; }
  } head_;
  int lines_ = 0;
  int row_ = 0;
  bool afterCr_ = false;
  bool inLine_ = false;
  bool headChecked_ = false;
  std::size_t lineChars_ = 0;  // characters of the line being read
  int rawLines_ = 0;           // lines in the raw text
  bool rawFull_ = false;       // the raw text takes no further lines
  bool omitted_ = false;       // a line has been left out and marked
};

enum class Encoding { Utf8, Utf16Le, Utf16Be };

// Turns the bytes of the file into characters, chunk by chunk.
class Decoder {
 public:
  explicit Decoder(LineSplitter& lines) : lines_(lines) {}

  // Returns false when the reading should stop. `last` marks the end of the file.
  bool Feed(const unsigned char* data, std::size_t size, bool last) {
    pending_.append(reinterpret_cast<const char*>(data), size);
    std::size_t i = 0;
    if (first_) {
      if (pending_.size() < 3 && !last) return true;  // wait for a whole byte-order mark
      first_ = false;
      if (StartsWith("\xEF\xBB\xBF")) {
        i = 3;
      } else if (StartsWith("\xFF\xFE")) {
        encoding_ = Encoding::Utf16Le;
        i = 2;
      } else if (StartsWith("\xFE\xFF")) {
        encoding_ = Encoding::Utf16Be;
        i = 2;
      }
    }
    const bool ok = encoding_ == Encoding::Utf8 ? DecodeUtf8(i) : DecodeUtf16(i);
    pending_.erase(0, i);
    if (!ok) return false;
    // At the end of the file whatever is left is an incomplete sequence.
    if (last && !pending_.empty()) {
      pending_.clear();
      return lines_.Put(kReplacement);
    }
    return true;
  }

 private:
  bool StartsWith(const char* mark) const { return pending_.rfind(mark, 0) == 0; }

  unsigned char Byte(std::size_t i) const { return static_cast<unsigned char>(pending_[i]); }

  bool DecodeUtf8(std::size_t& i) {
    const std::size_t n = pending_.size();
    while (i < n) {
      const unsigned char b = Byte(i);
      if (b < 0x80 && b != '\r' && b != '\n') {
        const auto* bytes = reinterpret_cast<const unsigned char*>(pending_.data());
        std::size_t end = i + 1;
        for (; end < n; ++end) {
          const unsigned char c = bytes[end];
          if (c >= 0x80 || c == '\r' || c == '\n') break;
        }
        const bool go_on = lines_.PutAscii(pending_.data() + i, end - i);
        i = end;
        if (!go_on) return false;
        continue;
      }
      if (b < 0x80) {
        ++i;
        if (!lines_.Put(b)) return false;
        continue;
      }
      int length = 0;
      char32_t c = 0;
      char32_t minimum = 0;
      if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, minimum = 0x80;
      } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, minimum = 0x800;
      } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, minimum = 0x10000;
      } else {
        ++i;
        if (!lines_.Put(kReplacement)) return false;
        continue;
      }
      // Take continuation bytes as far as they are valid (maximal subpart).
      int taken = 1;
      bool broken = false;
      while (taken < length) {
        if (i + static_cast<std::size_t>(taken) >= n) return true;  // wait for more bytes
        const unsigned char next = Byte(i + static_cast<std::size_t>(taken));
        if ((next & 0xC0) != 0x80) {
          broken = true;
          break;
        }
        c = (c << 6) | (next & 0x3F);
        ++taken;
        // Reject overlong forms, surrogates and values above U+10FFFF early.
        if (taken == 2 && length >= 3) {
          const char32_t partial = c << (6 * (length - 2));
          if (partial < minimum || (partial >= 0xD800 && partial <= 0xDFFF) || partial > 0x10FFFF) {
            broken = true;
            taken = 1;
            break;
          }
        }
      }
      if (broken) {
        i += static_cast<std::size_t>(taken);
        if (!lines_.Put(kReplacement)) return false;
        continue;
      }
      i += static_cast<std::size_t>(length);
      if (!lines_.Put(c)) return false;
    }
    return true;
  }

  bool DecodeUtf16(std::size_t& i) {
    const std::size_t n = pending_.size();
    auto unit = [&](std::size_t at) -> char32_t {
      return encoding_ == Encoding::Utf16Le ? (Byte(at) | (Byte(at + 1) << 8))
                                            : ((Byte(at) << 8) | Byte(at + 1));
    };
    while (i + 1 < n) {
      const char32_t u = unit(i);
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 3 >= n) return true;  // wait for the low surrogate
        const char32_t low = unit(i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i += 4;
          if (!lines_.Put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00))) return false;
          continue;
        }
        i += 2;
        if (!lines_.Put(kReplacement)) return false;
        continue;
      }
      i += 2;
      if (!lines_.Put(u >= 0xDC00 && u <= 0xDFFF ? kReplacement : u)) return false;
    }
    return true;
  }

  LineSplitter& lines_;
  std::string pending_;
  Encoding encoding_ = Encoding::Utf8;
  bool first_ = true;
};

// Reads chunks from `source` until the end, a failed read or a refused first line.
TlmReadResult ReadFrom(TelemetryStore& store, ByteSource& source) {
  TlmReadResult result;
  result.opened = true;
  LineSplitter lines(store, result);
  Decoder decoder(lines);
  unsigned char buffer[1 << 16];
  // A small first read: the first line decides whether the rest is read at all.
  std::size_t chunk = 4096;
  for (;; chunk = sizeof buffer) {
    const std::size_t got = source.Read(buffer, chunk);
    if (got == 0) {  // the end of the file, or a read that failed: the lines so far count
      result.readError = source.Error();
      decoder.Feed(buffer, 0, true);
      break;
    }
    if (!decoder.Feed(buffer, got, false)) break;
  }
  lines.Finish();
  return result;
}

class StreamSource final : public ByteSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in) {}
  std::size_t Read(unsigned char* buffer, std::size_t size) override {
    in_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in_.gcount());
  }
  int Error() const override { return in_.bad() ? EIO : 0; }

 private:
  std::istream& in_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(unsigned char* buffer, std::size_t size) override {
    const std::size_t take = std::min(size, bytes_.size());
    if (take != 0) std::memcpy(buffer, bytes_.data(), take);
    bytes_.remove_prefix(take);
    return take;
  }

 private:
  std::string_view bytes_;
};

// Opens `path` for reading without ever blocking: a FIFO without a writer
// would stop an open that waits. Anything but a regular file is closed again.
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::size_t FdSource::Read(unsigned char* buffer, std::size_t size) {
  if (error_ != 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    error_ = errno;
    return 0;
  }
}

TlmReadResult ReadTlmFile(TelemetryStore& store, const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    store.DataLines = 0;
    return {};
  }
  FdSource source(fd);
  TlmReadResult result = ReadFrom(store, source);
  ::close(fd);
  return result;
}

TlmReadResult ReadTlmStream(TelemetryStore& store, std::istream& in) {
  StreamSource source(in);
  return ReadFrom(store, source);
}

TlmReadResult ReadTlmBytes(TelemetryStore& store, std::string_view bytes) {
  MemorySource source(bytes);
  return ReadFrom(store, source);
}

TlmReadResult ReadTlmSource(TelemetryStore& store, ByteSource& source) { return ReadFrom(store, source); }

int TokenValue(std::string_view token) {
  if (token.empty()) return 0;
  const auto first = static_cast<unsigned char>(token.front());
  const auto last = static_cast<unsigned char>(token.back());
  // A non-ASCII character is worth 0 whichever of its bytes is looked at.
  return HexValue(first) * 16 + HexValue(last);
}

namespace {
// The decimal texts of the byte values 0 to 255.
const std::array<std::string, 256> kDecimal = [] {
  std::array<std::string, 256> texts;
  for (int v = 0; v < 256; ++v) texts[static_cast<std::size_t>(v)] = std::to_string(v);
  return texts;
}();
}  // namespace

void ConvertTlmBytes(TelemetryStore& store) {
  for (int row = 0; row < kRows && store.RowPresent(row); ++row) {
    for (std::string& cell : store.TlmByte[static_cast<std::size_t>(row)]) {
      cell = kDecimal[static_cast<std::size_t>(TokenValue(cell))];
    }
  }
}

bool CheckTlmHead(std::string_view rawText) {
  // The first six characters (not bytes): characters 4 and 5 may be anything.
  char32_t head[6] = {};
  std::size_t count = 0;
  for (std::size_t i = 0; i < rawText.size() && count < 6; ++i) {
    const auto b = static_cast<unsigned char>(rawText[i]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte of a character already counted
    head[count++] = b < 0x80 ? b : kReplacement;
  }
  if (count < 6) return false;
  const bool hi = (head[0] == 'H' && head[1] == 'I') || (head[0] == 'h' && head[1] == 'i');
  return hi && head[2] == ' ' && head[5] == ' ';
}

}  // namespace mrv
