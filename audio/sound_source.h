// Reading a recording through libsndfile in blocks, every channel mixed to one.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::audio {

class SoundSource {
 public:
  // Each returns nullptr and sets error when the recording cannot be opened.
  static std::unique_ptr<SoundSource> OpenPath(const std::string& path, std::string& error);
  static std::unique_ptr<SoundSource> OpenBytes(std::string_view bytes, std::string& error);
  static std::unique_ptr<SoundSource> OpenFd(int fd, std::string& error);  // fd must seek
  ~SoundSource();
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  int SampleRate() const { return rate_; }
  int Channels() const { return channels_; }
  int64_t FramesHint() const { return framesHint_; }  // as the header says; may lie

  // Reads up to n mono samples; 0 at the end (or on a read error). Samples
  // that are not finite become 0. Files of 16-bit or narrower integer samples
  // are read as such and scaled here, which is cheaper than libsndfile's float
  // conversion and gives the same values.
  std::size_t Read(float* mono, std::size_t n);
  // Back to the first sample; false when the file cannot seek.
  bool Rewind();

 private:
  struct Memory {
    std::string_view bytes;
    sf_count_t pos = 0;
  };
  SoundSource() = default;
  static std::unique_ptr<SoundSource> Finish(std::unique_ptr<SoundSource> s, SNDFILE* file, const SF_INFO& info,
                                             std::string& error);
  std::size_t ReadFloats(float* mono, std::size_t n);
  std::size_t ReadShorts(float* mono, std::size_t n);

  SNDFILE* file_ = nullptr;
  std::unique_ptr<Memory> memory_;
  int rate_ = 0;
  int channels_ = 1;
  int64_t framesHint_ = 0;
  bool shorts_ = false;  // read as 16-bit integers
  std::vector<float> interleaved_;
  std::vector<short> shortBlock_;
};

}  // namespace mrv::audio
