// The bytes of a recording as libsndfile reads them: from a descriptor or
// from memory, through a window onto a byte range of them (one stream of a
// chained Ogg file) with a few bytes patched (a WAV header left unfinished by
// a recorder), and with the system's own reason kept when a read fails, which
// libsndfile would otherwise turn into "Format not recognised" or a short
// read and no word.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::audio {

class RecordingBytes {
 public:
  // Over a descriptor that can seek (not closed here), or over bytes in memory.
  static RecordingBytes OverFd(int fd);
  static RecordingBytes OverMemory(std::string_view bytes);

  int64_t Size() const { return size_; }
  // Up to n bytes from offset; fewer at the end, -1 when the read failed (see Error()).
  int64_t ReadAt(int64_t offset, void* buffer, int64_t n) const;
  // The system's reason for the first read that failed; empty while none did.
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string_view memory_;
  int64_t size_ = 0;
  mutable std::string error_;
};

// What libsndfile sees of the bytes: [begin, end) of them, with patches laid
// over. Hand it to sf_open_virtual with VirtualIo() and the view as user data;
// it must outlive the SNDFILE.
class BytesView {
 public:
  BytesView(const RecordingBytes& bytes, int64_t begin, int64_t end) : bytes_(bytes), begin_(begin), end_(end) {}
  // Bytes seen at `offset` (relative to begin) in place of the recording's own.
  void Patch(int64_t offset, std::string bytes) { patches_.push_back({offset, std::move(bytes)}); }

  static SF_VIRTUAL_IO* VirtualIo();
  int64_t Length() const { return end_ - begin_; }
  // The furthest byte libsndfile has asked for, relative to begin.
  int64_t Reached() const { return reached_; }

 private:
  struct Piece {
    int64_t offset;
    std::string bytes;
  };
  static sf_count_t Size(void* user);
  static sf_count_t Seek(sf_count_t offset, int whence, void* user);
  static sf_count_t Read(void* ptr, sf_count_t count, void* user);
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user);

  const RecordingBytes& bytes_;
  int64_t begin_, end_;
  int64_t pos_ = 0;
  int64_t reached_ = 0;
  std::vector<Piece> patches_;
};

}  // namespace mrv::audio
