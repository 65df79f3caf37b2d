#include "audio/sound_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace mrv::audio {
namespace {

constexpr int kMinRate = 4000;
constexpr int kMaxRate = 768000;
constexpr int kMaxChannels = 256;
constexpr std::size_t kMonoBlock = 1 << 14;  // frames read at a time from a one-channel stream
constexpr float kLoudest = 1e4f;  // beyond any real level; keeps sums and squares finite
// A FLAC stream that fails within this many of its largest blocks of its
// last frame was cut off there, not damaged midway.
constexpr int64_t kCutSlackBlocks = 2;
constexpr int kLearnBlocks = 15;  // of the channel weights, about 30 s, read twice

float Clean(float v) { return std::isfinite(v) ? std::clamp(v, -kLoudest, kLoudest) : 0.0f; }

// Sample types that libsndfile hands out as 16-bit integers without loss; it
// scales them to float by 1/32768, as the reading does. Cheaper than its
// float conversion, with the same values.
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

// What the headers promise, when they promise anything: libsndfile gives
// the largest count for an Ogg stream whose length it cannot find.
bool Plausible(sf_count_t frames) { return frames > 0 && frames < std::numeric_limits<sf_count_t>::max() / 4; }

// libsndfile's "Error : flac decoder lost sync." as a clause of a sentence.
std::string DecoderReason(std::string text) {
  if (text.rfind("Error : ", 0) == 0) text.erase(0, 8);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string Seconds(int64_t frames, int rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(frames) / std::max(rate, 1));
  return text;
}

}  // namespace

SoundSource::Stream::~Stream() {
  if (file != nullptr) sf_close(file);
}

std::unique_ptr<SoundSource> SoundSource::OpenPath(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    error = std::strerror(EISDIR);
    return nullptr;
  }
  std::unique_ptr<SoundSource> s(new SoundSource());
  s->ownedFd_ = fd;
  s->bytes_ = std::make_unique<RecordingBytes>(RecordingBytes::OverFd(fd));
  return Open(std::move(s), error);
}

std::unique_ptr<SoundSource> SoundSource::OpenFd(int fd, std::string& error) {
  std::unique_ptr<SoundSource> s(new SoundSource());
  s->bytes_ = std::make_unique<RecordingBytes>(RecordingBytes::OverFd(fd));
  return Open(std::move(s), error);
}

std::unique_ptr<SoundSource> SoundSource::OpenBytes(std::string_view bytes, std::string& error) {
  std::unique_ptr<SoundSource> s(new SoundSource());
  s->bytes_ = std::make_unique<RecordingBytes>(RecordingBytes::OverMemory(bytes));
  return Open(std::move(s), error);
}

SoundSource::~SoundSource() {
  stream_.reset();
  if (ownedFd_ >= 0) close(ownedFd_);
}

std::unique_ptr<SoundSource::Stream> SoundSource::OpenStream(std::size_t index, std::string& error) const {
  const ByteRange range = shape_.streams[index];
  auto stream = std::make_unique<Stream>();
  stream->view = std::make_unique<BytesView>(*bytes_, range.begin, range.end);
  for (const BytePatch& p : shape_.patches) {
    if (p.offset >= range.begin && p.offset < range.end) stream->view->Patch(p.offset - range.begin, p.bytes);
  }
  stream->file = sf_open_virtual(BytesView::VirtualIo(), SFM_READ, &stream->info, stream->view.get());
  const SF_INFO& info = stream->info;
  if (stream->file == nullptr) {
    error = bytes_->Error();
    if (error.empty()) error = DecoderReason(sf_strerror(nullptr));
    if (error.empty()) error = "not a recording that can be read";
  } else if (info.channels < 1 || info.channels > kMaxChannels) {
    error = "unsupported number of channels: " + std::to_string(info.channels);
  } else if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
    error = "unsupported sample rate: " + std::to_string(info.samplerate) + " Hz (4000 to 768000 Hz can be read)";
  } else {
    // Float files may hold any scale; libsndfile must not normalise integer
    // files differently from float ones, the decoder only needs ratios anyway.
    sf_command(stream->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return stream;
  }
  if (shape_.streams.size() > 1) error = "its Ogg stream " + std::to_string(index + 1) + ": " + error;
  return nullptr;
}

std::unique_ptr<SoundSource> SoundSource::Open(std::unique_ptr<SoundSource> s, std::string& error) {
  s->shape_ = InspectContainer(*s->bytes_);
  if (!s->bytes_->Error().empty()) {
    error = s->bytes_->Error();
    return nullptr;
  }
  if (!s->shape_.damage.empty()) {
    error = s->shape_.damage;
    return nullptr;
  }
  // Every stream of a chained file is opened once here, so that one that
  // cannot be joined to the others refuses the file before it is listened to.
  for (std::size_t i = 0; i < s->shape_.streams.size(); ++i) {
    std::unique_ptr<Stream> stream = s->OpenStream(i, error);
    if (!stream) return nullptr;
    const int rate = stream->info.samplerate;
    if (i == 0) s->rate_ = rate;
    if (rate != s->rate_) {
      error = "its Ogg streams have different sample rates (" + std::to_string(s->rate_) + " Hz, then " +
              std::to_string(rate) + " Hz in stream " + std::to_string(i + 1) + "), which cannot be read as one";
      return nullptr;
    }
    const sf_count_t frames = stream->info.frames;
    s->streamHints_.push_back(Plausible(frames) ? frames : 0);
    s->framesHint_ += s->streamHints_.back();
  }
  if (s->shape_.warned()) s->Warn(s->shape_.warning);
  if (!s->StartStream(0)) {
    error = s->error_;
    return nullptr;
  }
  return s;
}

bool SoundSource::StartStream(std::size_t index) {
  stream_.reset();
  stream_ = OpenStream(index, error_);
  if (!stream_) return false;
  streamIndex_ = index;
  streamRead_ = 0;
  const int channels = stream_->info.channels;
  const bool fresh = !mix_ || channels != channels_;
  if (fresh) mix_ = std::make_unique<ChannelMix>(channels, rate_);
  channels_ = channels;
  return !fresh || channels == 1 || LearnWeights();
}

// The weights are learnt from the stream's first blocks, which are then read
// again from the start: otherwise its start would be mixed before any beacon
// was heard, as a plain average (nothing at all of L and -L). What fails to
// read here fails again, and is told, when read for good.
bool SoundSource::LearnWeights() {
  const std::size_t block = mix_->BlockFrames();
  interleaved_.resize(block * static_cast<std::size_t>(channels_));
  for (int k = 0; k < kLearnBlocks; ++k) {
    const std::size_t got = Decode(interleaved_.data(), block);
    if (got > 0) mix_->Learn(interleaved_.data(), got);
    if (got < block) break;
  }
  if (sf_seek(stream_->file, 0, SEEK_SET) != 0) {
    std::string error;
    stream_ = OpenStream(streamIndex_, error);
    if (!stream_) error_ = error;
  }
  return stream_ != nullptr;
}

void SoundSource::Warn(const std::string& text) {
  if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) warnings_.push_back(text);
}

std::size_t SoundSource::Decode(float* interleaved, std::size_t frames) {
  const std::size_t c = static_cast<std::size_t>(channels_);
  SNDFILE* file = stream_->file;
  sf_count_t got = 0;
  if (NarrowIntegers(stream_->info.format)) {
    shorts_.resize(frames * c);
    got = std::max<sf_count_t>(0, sf_readf_short(file, shorts_.data(), static_cast<sf_count_t>(frames)));
    const std::size_t n = static_cast<std::size_t>(got) * c;
    for (std::size_t i = 0; i < n; ++i) interleaved[i] = static_cast<float>(shorts_[i]) * kShortScale;
  } else {
    got = std::max<sf_count_t>(0, sf_readf_float(file, interleaved, static_cast<sf_count_t>(frames)));
    const std::size_t n = static_cast<std::size_t>(got) * c;
    for (std::size_t i = 0; i < n; ++i) interleaved[i] = Clean(interleaved[i]);
  }
  return static_cast<std::size_t>(got);
}

std::size_t SoundSource::ReadFrames(float* interleaved, std::size_t frames) {
  SNDFILE* file = stream_->file;
  const sf_count_t got = static_cast<sf_count_t>(Decode(interleaved, frames));
  streamRead_ += got;
  if (static_cast<std::size_t>(got) == frames) return frames;
  // A short read is the end of the stream, or an error that must not pass
  // for one: the system's reason first, then the decoder's.
  const std::string at = " after " + Seconds(streamRead_, rate_);
  if (!bytes_->Error().empty()) {
    error_ = "read error" + at + ": " + bytes_->Error();
  } else if (sf_error(file) != SF_ERR_NO_ERROR) {
    const std::string why = DecoderReason(sf_strerror(file));
    int64_t maxBlock = 0;
    const auto last = (stream_->info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC
                          ? FlacLastFrameSample(*bytes_, &maxBlock)
                          : std::nullopt;
    if (last && *last <= streamRead_ + kCutSlackBlocks * std::max<int64_t>(maxBlock, 4608)) {
      Warn("the recording ends early: its last FLAC frame is cut off" + at);
    } else {
      error_ = "damaged data" + at + ": " + why;
    }
  }
  return static_cast<std::size_t>(got);
}

void SoundSource::AtStreamEnd() {
  const int64_t promised = streamHints_[streamIndex_];
  if (warnings_.empty() && promised > 0 && streamRead_ < promised) {
    Warn("the recording ends early: its header promises " + Seconds(promised, rate_) + ", the file holds " +
         Seconds(streamRead_, rate_));
  }
  if (streamIndex_ + 1 < shape_.streams.size()) {
    StartStream(streamIndex_ + 1);
  } else {
    ended_ = true;
  }
}

std::size_t SoundSource::Read(float* mono, std::size_t n) {
  std::size_t out = 0;
  while (out < n) {
    if (pendingAt_ < pending_.size()) {
      const std::size_t take = std::min(n - out, pending_.size() - pendingAt_);
      std::copy_n(pending_.data() + pendingAt_, take, mono + out);
      pendingAt_ += take;
      out += take;
      continue;
    }
    if (ended_ || !error_.empty()) break;
    if (channels_ == 1) {
      // One channel is its own mix: decoded straight into what is returned
      // when a whole block fits there, else into what is kept for the next call.
      const bool direct = n - out >= kMonoBlock;
      pending_.resize(direct ? 0 : kMonoBlock);
      pendingAt_ = 0;
      const std::size_t got = ReadFrames(direct ? mono + out : pending_.data(), kMonoBlock);
      if (!direct) pending_.resize(error_.empty() ? got : 0);
      if (!error_.empty()) break;
      if (got == 0) AtStreamEnd();
      if (direct) out += got;
      continue;
    }
    const std::size_t want = mix_->BlockFrames();
    interleaved_.resize(want * static_cast<std::size_t>(channels_));
    const std::size_t got = ReadFrames(interleaved_.data(), want);
    if (!error_.empty()) break;
    if (got == 0) {
      AtStreamEnd();
      continue;
    }
    pending_.resize(got);
    pendingAt_ = 0;
    mix_->Mix(interleaved_.data(), got, pending_.data());
  }
  return out;
}

bool SoundSource::Rewind() {
  pending_.clear();
  pendingAt_ = 0;
  ended_ = false;
  error_.clear();
  mix_.reset();
  return StartStream(0);
}

}  // namespace mrv::audio
