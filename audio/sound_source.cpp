#include "audio/sound_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrv::audio {
namespace {

constexpr int kMinRate = 4000;
constexpr int kMaxRate = 768000;
constexpr int kMaxChannels = 256;
constexpr float kLoudest = 1e4f;  // beyond any real level; keeps sums and squares finite

float Clean(float v) { return std::isfinite(v) ? std::clamp(v, -kLoudest, kLoudest) : 0.0f; }

// Sample types that libsndfile hands out as 16-bit integers without loss; it
// scales them to float by 1/32768, as Read does.
bool NarrowIntegers(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return true;
    default:
      return false;
  }
}
constexpr float kShortScale = 1.0f / 32768;

// libsndfile's virtual I/O over a byte range held in memory. The user pointer
// is the Memory record: its first member is the view.
struct MemoryView {
  std::string_view bytes;
  sf_count_t pos;
};

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryView*>(user);
  const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = m->pos;
  if (whence == SEEK_END) base = size;
  const sf_count_t to = base + offset;
  if (to < 0 || to > size) return -1;
  m->pos = to;
  return m->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryView*>(user);
  const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
  const sf_count_t n = std::clamp<sf_count_t>(size - m->pos, 0, std::max<sf_count_t>(count, 0));
  if (n > 0) std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
  m->pos += n;
  return n;
}

sf_count_t MemLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryView*>(user)->bytes.size()); }
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<MemoryView*>(user)->pos; }

std::string LibraryError(SNDFILE* file) {
  std::string text = sf_strerror(file);
  if (text.empty()) text = "not a recording that can be read";
  return text;
}

}  // namespace

std::unique_ptr<SoundSource> SoundSource::Finish(std::unique_ptr<SoundSource> s, SNDFILE* file, const SF_INFO& info,
                                                 std::string& error) {
  if (file == nullptr) {
    error = LibraryError(nullptr);
    return nullptr;
  }
  s->file_ = file;
  if (info.channels < 1 || info.channels > kMaxChannels) {
    error = "unsupported number of channels: " + std::to_string(info.channels);
    return nullptr;
  }
  if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
    error = "unsupported sample rate: " + std::to_string(info.samplerate) + " Hz (4000 to 768000 Hz can be read)";
    return nullptr;
  }
  s->rate_ = info.samplerate;
  s->channels_ = info.channels;
  s->framesHint_ = std::max<int64_t>(0, info.frames);
  s->shorts_ = NarrowIntegers(info.format);
  // Float files may hold any scale; libsndfile must not normalise integer files
  // differently from float ones, the decoder only needs ratios anyway.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return s;
}

std::unique_ptr<SoundSource> SoundSource::OpenPath(const std::string& path, std::string& error) {
  SF_INFO info{};
  std::unique_ptr<SoundSource> s(new SoundSource());
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  return Finish(std::move(s), file, info, error);
}

std::unique_ptr<SoundSource> SoundSource::OpenFd(int fd, std::string& error) {
  SF_INFO info{};
  std::unique_ptr<SoundSource> s(new SoundSource());
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  return Finish(std::move(s), file, info, error);
}

std::unique_ptr<SoundSource> SoundSource::OpenBytes(std::string_view bytes, std::string& error) {
  static_assert(sizeof(Memory) == sizeof(MemoryView));
  static SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  std::unique_ptr<SoundSource> s(new SoundSource());
  s->memory_ = std::make_unique<Memory>();
  s->memory_->bytes = bytes;
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, s->memory_.get());
  return Finish(std::move(s), file, info, error);
}

SoundSource::~SoundSource() {
  if (file_ != nullptr) sf_close(file_);
}

std::size_t SoundSource::Read(float* mono, std::size_t n) { return shorts_ ? ReadShorts(mono, n) : ReadFloats(mono, n); }

std::size_t SoundSource::ReadFloats(float* mono, std::size_t n) {
  if (channels_ == 1) {
    const sf_count_t got = sf_readf_float(file_, mono, static_cast<sf_count_t>(n));
    const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
    for (std::size_t i = 0; i < count; ++i) {
      mono[i] = Clean(mono[i]);
    }
    return count;
  }
  interleaved_.resize(n * static_cast<std::size_t>(channels_));
  const sf_count_t got = sf_readf_float(file_, interleaved_.data(), static_cast<sf_count_t>(n));
  const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
  const float scale = 1.0f / static_cast<float>(channels_);
  const std::size_t c = static_cast<std::size_t>(channels_);
  for (std::size_t i = 0; i < count; ++i) {
    float sum = 0;
    for (std::size_t k = 0; k < c; ++k) {
      sum += Clean(interleaved_[i * c + k]);
    }
    mono[i] = sum * scale;
  }
  return count;
}

std::size_t SoundSource::ReadShorts(float* mono, std::size_t n) {
  const std::size_t c = static_cast<std::size_t>(channels_);
  shortBlock_.resize(n * c);
  const sf_count_t got = sf_readf_short(file_, shortBlock_.data(), static_cast<sf_count_t>(n));
  const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
  const short* in = shortBlock_.data();
  if (c == 1) {
    for (std::size_t i = 0; i < count; ++i) mono[i] = static_cast<float>(in[i]) * kShortScale;
    return count;
  }
  const float scale = 1.0f / static_cast<float>(channels_);
  for (std::size_t i = 0; i < count; ++i) {
    float sum = 0;
    for (std::size_t k = 0; k < c; ++k) sum += static_cast<float>(in[i * c + k]) * kShortScale;
    mono[i] = sum * scale;
  }
  return count;
}

bool SoundSource::Rewind() { return sf_seek(file_, 0, SEEK_SET) == 0; }

}  // namespace mrv::audio
