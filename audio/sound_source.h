// Reading a recording through libsndfile in blocks, its channels mixed to one
// by their quality (see channel_mix.h). Every stream of a chained Ogg file is
// read, one after the other. A read error anywhere is kept with the system's
// or the decoder's reason, and a recording that ends before its header says,
// or is still being written, is said to be so.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/channel_mix.h"
#include "audio/container_check.h"
#include "audio/recording_bytes.h"

namespace mrv::audio {

class SoundSource {
 public:
  // Each returns nullptr and sets error when the recording cannot be opened.
  static std::unique_ptr<SoundSource> OpenPath(const std::string& path, std::string& error);
  static std::unique_ptr<SoundSource> OpenBytes(std::string_view bytes, std::string& error);
  static std::unique_ptr<SoundSource> OpenFd(int fd, std::string& error);  // fd must seek; not closed
  ~SoundSource();
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  int SampleRate() const { return rate_; }
  int Channels() const { return channels_; }
  int64_t FramesHint() const { return framesHint_; }  // as the headers say; may lie

  // Reads up to n mono samples; 0 at the end or after a read error (Error()
  // tells which). Samples that are not finite become 0.
  std::size_t Read(float* mono, std::size_t n);
  // Why the recording could not be read to its end; empty while it could.
  const std::string& Error() const { return error_; }
  // What is odd about the recording but does not stop its reading (it ends
  // early, it is still being written): known once the end was reached.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // Back to the first sample; false when the file cannot seek.
  bool Rewind();

 private:
  // One stream of the file open in libsndfile, with what it sees of the bytes.
  struct Stream {
    std::unique_ptr<BytesView> view;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    ~Stream();
  };
  SoundSource() = default;
  static std::unique_ptr<SoundSource> Open(std::unique_ptr<SoundSource> s, std::string& error);
  std::unique_ptr<Stream> OpenStream(std::size_t index, std::string& error) const;
  bool StartStream(std::size_t index);
  std::size_t Decode(float* interleaved, std::size_t frames);
  std::size_t ReadFrames(float* interleaved, std::size_t frames);
  bool LearnWeights();
  void AtStreamEnd();
  void Warn(const std::string& text);

  int ownedFd_ = -1;
  std::unique_ptr<RecordingBytes> bytes_;
  ContainerShape shape_;
  std::vector<int64_t> streamHints_;
  std::unique_ptr<Stream> stream_;
  std::size_t streamIndex_ = 0;
  int64_t streamRead_ = 0;  // frames read from the current stream
  std::unique_ptr<ChannelMix> mix_;
  int rate_ = 0;
  int channels_ = 1;  // of the current stream
  int64_t framesHint_ = 0;
  std::string error_;
  std::vector<std::string> warnings_;
  bool ended_ = false;
  std::vector<float> interleaved_;
  std::vector<short> shorts_;
  std::vector<float> pending_;  // mixed samples not yet given out
  std::size_t pendingAt_ = 0;
};

}  // namespace mrv::audio
