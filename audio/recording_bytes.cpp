/*
 * Serves a recording's bytes by offset and shows libsndfile a patched window onto them. libsndfile
 * calls the BytesView functions with the view as user pointer; Read turns the view's position into
 * an offset in the recording, fetches through ReadAt and then lays the patches over the result.
 */
#include "audio/recording_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mrv::audio {

RecordingBytes RecordingBytes::OverFd(int fd) {
  RecordingBytes b;
  b.fd_ = fd;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    b.size_ = info.st_size;
  } else {
    // Anything but a regular file is measured by seeking to its end; a failed seek gives -1 and so
    // a size of 0. The position this leaves does not matter to ReadAt, as pread takes its own
    // offset.
    const off_t end = lseek(fd, 0, SEEK_END);
    b.size_ = end > 0 ? end : 0;
  }
  return b;
}

RecordingBytes RecordingBytes::OverMemory(std::string_view bytes) {
  RecordingBytes b;
  b.memory_ = bytes;
  b.size_ = static_cast<int64_t>(bytes.size());
  return b;
}

int64_t RecordingBytes::ReadAt(int64_t offset, void* buffer, int64_t n) const {
  // Cuts n to what is left: size 100, offset 90 and n 20 give 10. An offset past the end or a
  // negative n gives 0.
  n = std::clamp<int64_t>(size_ - offset, 0, std::max<int64_t>(n, 0));
  if (n == 0) return 0;
  if (fd_ < 0) {
    std::memcpy(buffer, memory_.data() + offset, static_cast<std::size_t>(n));
    return n;
  }
  char* out = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd_, out + done, static_cast<std::size_t>(n - done), static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error_.empty()) error_ = std::strerror(errno);
      return -1;
    }
    if (got == 0) break;  // the file shrank since it was opened
    done += got;
  }
  return done;
}

SF_VIRTUAL_IO* BytesView::VirtualIo() {
  static SF_VIRTUAL_IO io{Size, Seek, Read, Write, Tell};
  return &io;
}

sf_count_t BytesView::Size(void* user) { return static_cast<BytesView*>(user)->Length(); }

sf_count_t BytesView::Seek(sf_count_t offset, int whence, void* user) {
  auto* v = static_cast<BytesView*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = v->pos_;
  if (whence == SEEK_END) base = v->Length();
  const sf_count_t to = base + offset;
  // The end itself is a valid position; a refused seek leaves pos_ where it was.
  if (to < 0 || to > v->Length()) return -1;
  v->pos_ = to;
  return to;
}

sf_count_t BytesView::Read(void* ptr, sf_count_t count, void* user) {
  auto* v = static_cast<BytesView*>(user);
  const int64_t n = std::clamp<int64_t>(v->Length() - v->pos_, 0, std::max<sf_count_t>(count, 0));
  // A failed read hands libsndfile nothing, as the end of the file would; the
  // reason stays with the bytes, where the reader asks for it.
  const int64_t got = v->bytes_.ReadAt(v->begin_ + v->pos_, ptr, n);
  if (got <= 0) return 0;
  char* out = static_cast<char*>(ptr);
  // Only the overlap of patch and read is replaced: for 4 bytes patched at 4 and 10 read from 6,
  // from is 6 and to is 8, so out[0] and out[1] take the patch's bytes 2 and 3.
  for (const Piece& p : v->patches_) {
    const int64_t from = std::max(p.offset, v->pos_);
    const int64_t to = std::min(p.offset + static_cast<int64_t>(p.bytes.size()), v->pos_ + got);
    for (int64_t at = from; at < to; ++at) out[at - v->pos_] = p.bytes[static_cast<std::size_t>(at - p.offset)];
  }
  v->pos_ += got;
  v->reached_ = std::max(v->reached_, v->pos_);
  return got;
}

sf_count_t BytesView::Tell(void* user) { return static_cast<BytesView*>(user)->pos_; }

}  // namespace mrv::audio
