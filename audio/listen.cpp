#include "audio/listen.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <liquid/liquid.h>

#include "audio/beacon_search.h"
#include "audio/front_end.h"
#include "audio/sound_source.h"

namespace mrv::audio {
namespace {

constexpr std::size_t kBlock = 1 << 14;       // samples read at a time
constexpr double kIntermediateHz = 10000;     // the recording is first decimated to at least this
constexpr double kBasebandHz = 450;           // then mixed down and decimated to about this
constexpr double kToneLowHz = 200, kToneHighHz = 3000;
constexpr double kToneGuardHz = 100;          // beyond the highest tone, for the first filter
constexpr double kBasebandPassHz = 70;        // the tone (and its keying) after the mix-down
constexpr double kMaxDriftHzPerSec = 5;
constexpr int kTrackUpdate = 32;              // samples between updates of the mixing frequency
constexpr int kFirstPassShare = 40;           // percent of the progress for the first pass

class Progress {
 public:
  Progress(const ListenProgress& report, int64_t frames) : report_(report), frames_(std::max<int64_t>(frames, 1)) {}
  void Report(int from, int to, int64_t done) {
    if (!report_) return;
    const double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(frames_));
    const int percent = from + static_cast<int>(share * (to - from));
    if (percent != last_) {
      last_ = percent;
      report_(percent);
    }
  }

 private:
  const ListenProgress& report_;
  int64_t frames_;
  int last_ = -1;
};

struct Chain {
  int factor = 1;       // first decimation, to the intermediate rate
  double intermediate;  // Hz
  double highHz;        // highest tone looked for
};

Chain ChainFor(int rate) {
  Chain c;
  c.factor = std::max(1, static_cast<int>(std::floor(rate / kIntermediateHz)));
  c.intermediate = static_cast<double>(rate) / c.factor;
  c.highHz = std::min(kToneHighHz, 0.45 * c.intermediate);
  return c;
}

std::unique_ptr<Decimator<float>> FirstDecimator(const Chain& c, int rate) {
  if (c.factor == 1) return nullptr;
  return std::make_unique<Decimator<float>>(c.factor, rate, c.highHz + kToneGuardHz, c.intermediate - c.highHz - kToneGuardHz);
}

ToneTrack FirstPass(SoundSource& source, const Chain& chain, Progress& progress) {
  auto decimator = FirstDecimator(chain, source.SampleRate());
  ToneSurvey survey(chain.intermediate, kToneLowHz, chain.highHz);
  std::vector<float> block(kBlock), decimated;
  int64_t done = 0;
  while (const std::size_t got = source.Read(block.data(), block.size())) {
    done += static_cast<int64_t>(got);
    if (decimator) {
      decimated.clear();
      decimator->Process(block.data(), got, decimated);
      survey.Process(decimated.data(), decimated.size());
    } else {
      survey.Process(block.data(), got);
    }
    progress.Report(0, kFirstPassShare, done);
  }
  return ToneTrack(survey.Blocks(), kMaxDriftHzPerSec);
}

void SecondPass(SoundSource& source, const Chain& chain, const ToneTrack& track, BeaconSearch& search,
                Progress& progress) {
  auto decimator = FirstDecimator(chain, source.SampleRate());
  const int factor = std::max(1, static_cast<int>(std::lround(chain.intermediate / kBasebandHz)));
  const double baseband = chain.intermediate / factor;
  Decimator<Complex> down(factor, chain.intermediate, kBasebandPassHz, baseband - kBasebandPassHz);
  nco_crcf nco = nco_crcf_create(LIQUID_NCO);
  std::vector<float> block(kBlock), decimated;
  std::vector<Complex> mixed, narrow;
  int64_t done = 0, at = 0;  // samples read; intermediate samples mixed
  while (const std::size_t got = source.Read(block.data(), block.size())) {
    done += static_cast<int64_t>(got);
    const float* x = block.data();
    std::size_t n = got;
    if (decimator) {
      decimated.clear();
      decimator->Process(block.data(), got, decimated);
      x = decimated.data();
      n = decimated.size();
    }
    mixed.resize(n);
    for (std::size_t i = 0; i < n; ++i) mixed[i] = Complex(x[i], 0);
    for (std::size_t i = 0; i < n; i += kTrackUpdate) {
      const std::size_t m = std::min<std::size_t>(kTrackUpdate, n - i);
      const double hz = track.At((static_cast<double>(at) + static_cast<double>(i) + m / 2.0) / chain.intermediate);
      nco_crcf_set_frequency(nco, static_cast<float>(2 * M_PI * hz / chain.intermediate));
      nco_crcf_mix_block_down(nco, reinterpret_cast<liquid_float_complex*>(mixed.data() + i),
                              reinterpret_cast<liquid_float_complex*>(mixed.data() + i), static_cast<unsigned>(m));
    }
    at += static_cast<int64_t>(n);
    narrow.clear();
    down.Process(mixed.data(), mixed.size(), narrow);
    search.Push(narrow.data(), narrow.size());
    progress.Report(kFirstPassShare, 99, done);
  }
  nco_crcf_destroy(nco);
  search.Finish();
  (void)baseband;
}

double BasebandRate(const Chain& chain) {
  const int factor = std::max(1, static_cast<int>(std::lround(chain.intermediate / kBasebandHz)));
  return chain.intermediate / factor;
}

ListenResult Listen(SoundSource& source, const ListenProgress& report) {
  ListenResult result;
  result.readable = true;
  Progress progress(report, source.FramesHint());
  const Chain chain = ChainFor(source.SampleRate());
  const ToneTrack track = FirstPass(source, chain, progress);
  if (!source.Rewind()) {
    result.readable = false;
    result.error = "the recording cannot be read a second time (it cannot seek)";
    return result;
  }
  BeaconSearch search(BasebandRate(chain));
  SecondPass(source, chain, track, search, progress);
  const auto& frames = search.Frames();
  double snr = 0;
  for (const HeardFrame& f : frames) {
    result.text += f.line + "\r\n";
    result.summary.undecided += f.undecided;
    snr += f.snrDb / static_cast<double>(frames.size());
  }
  result.summary.frames = static_cast<int>(frames.size());
  if (!frames.empty()) {
    result.summary.toneStartHz = track.At(frames.front().startSec);
    result.summary.toneEndHz = track.At(frames.back().startSec);
    result.summary.wpm = search.Wpm();
    result.summary.snrDb = snr;
  }
  if (report) report(100);
  return result;
}

ListenResult Unreadable(const std::string& name, const std::string& why) {
  ListenResult r;
  r.error = name.empty() ? why : name + ": " + why;
  return r;
}

// A descriptor that cannot seek is copied to a temporary file first; the
// file's name is removed at once, so nothing is left behind.
int Spool(int fd, std::string& error) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/mrv-listen-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int tmp = mkstemp(name.data());
  if (tmp < 0) {
    error = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return -1;
  }
  unlink(name.data());
  std::vector<char> buffer(1 << 16);
  while (true) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      close(tmp);
      return -1;
    }
    for (ssize_t off = 0; off < got;) {
      const ssize_t put = write(tmp, buffer.data() + off, static_cast<std::size_t>(got - off));
      if (put < 0) {
        if (errno == EINTR) continue;
        error = std::string("cannot write a temporary file: ") + std::strerror(errno);
        close(tmp);
        return -1;
      }
      off += put;
    }
  }
  lseek(tmp, 0, SEEK_SET);
  return tmp;
}

}  // namespace

ListenResult ListenFile(const std::string& path, const ListenProgress& progress) {
  std::string error;
  auto source = SoundSource::OpenPath(path, error);
  if (!source) return Unreadable(path, error);
  return Listen(*source, progress);
}

ListenResult ListenBytes(std::string_view bytes, const ListenProgress& progress) {
  std::string error;
  auto source = SoundSource::OpenBytes(bytes, error);
  if (!source) return Unreadable("", error);
  return Listen(*source, progress);
}

ListenResult ListenFd(int fd, const std::string& name, const ListenProgress& progress) {
  std::string error;
  int own = -1;
  int use = fd;
  if (lseek(fd, 0, SEEK_CUR) < 0) {
    own = Spool(fd, error);
    if (own < 0) return Unreadable(name, error);
    use = own;
  }
  ListenResult result;
  {
    auto source = SoundSource::OpenFd(use, error);
    result = source ? Listen(*source, progress) : Unreadable(name, error);
  }
  if (own >= 0) close(own);
  return result;
}

}  // namespace mrv::audio
