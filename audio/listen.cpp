#include "audio/listen.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "audio/baseband.h"
#include "audio/beacon_search.h"
#include "audio/frame_merge.h"
#include "audio/front_end.h"
#include "audio/front_end_settings.h"
#include "audio/tone_track.h"
#include "audio/sound_source.h"

namespace mrv::audio {
namespace {

constexpr std::size_t kBlock = 1 << 14;       // samples read at a time
constexpr double kIntermediateHz = 10000;     // the recording is first decimated to at least this
constexpr double kToneLowHz = 200, kToneHighHz = 3000;
constexpr double kToneGuardHz = 100;          // beyond the highest tone, for the first filter
// What the first filter folds into the tone's band lies beyond the receiver's
// audio, noise at most: 40 dB down it adds nothing the decoder can hear, and
// the filter is half as long as one of 60 dB.
constexpr double kFirstStopDb = 40;
constexpr int kFirstPassShare = 40;           // percent of the progress for the first pass
constexpr std::size_t kStoreInMemory = 1 << 21;  // intermediate samples kept in memory (8 MiB), the rest on disk

// Thrown by Progress when its caller asks to stop; Listen ends with it.
struct Stopped {};

class Progress {
 public:
  Progress(const ListenProgress& report, int64_t frames) : report_(report), frames_(std::max<int64_t>(frames, 1)) {}
  void Report(int from, int to, int64_t done) {
    if (!report_) return;
    const double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(frames_));
    const int percent = from + static_cast<int>(share * (to - from));
    if (percent != last_) {
      last_ = percent;
      if (!report_(percent)) throw Stopped{};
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
  return std::make_unique<Decimator<float>>(c.factor, rate, c.highHz + kToneGuardHz, c.intermediate - c.highHz - kToneGuardHz,
                                            kFirstStopDb);
}

// The first pass decimates the recording once, surveys the tone and keeps the
// intermediate signal for the second.
TrackPlan FirstPass(SoundSource& source, const Chain& chain, Progress& progress, IntermediateStore& store) {
  auto decimator = FirstDecimator(chain, source.SampleRate());
  const FrontEndSettings settings;
  ToneSurvey survey(chain.intermediate, kToneLowHz, chain.highHz, settings);
  std::vector<float> block(kBlock), decimated;
  int64_t done = 0;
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
    survey.Process(x, n);
    store.Append(x, n);
    progress.Report(0, kFirstPassShare, done);
  }
  survey.Finish();
  TrackPlan plan =
      PlanTracks(survey.TakeBlocks(), settings, static_cast<double>(store.Size()) / chain.intermediate, survey.MainsHz());
  plan.mainsHz = survey.MainsHz();
  plan.mainsHarmonics = survey.MainsHarmonics();
  plan.carriersHz = survey.CarriersHz();
  if (std::getenv("MRV_LISTEN_DEBUG") != nullptr) {
    std::fprintf(stderr, "mains %.3f Hz\n", plan.mainsHz);
    for (double hz : plan.carriersHz) std::fprintf(stderr, "carrier %.2f Hz\n", hz);
  }
  return plan;
}

// The intermediate signal again for the second pass: read back from the
// store, or, when it could not be kept, decimated from the recording anew.
class Intermediate {
 public:
  Intermediate(IntermediateStore& store, SoundSource& source, const Chain& chain)
      : store_(store), source_(source), factor_(chain.factor) {
    if (store_.Failed()) decimator_ = FirstDecimator(chain, source.SampleRate());
  }
  bool Rewind() { return store_.Failed() ? source_.Rewind() : store_.Rewind(); }
  // The next samples (none at the end); read counts the recording's samples behind them.
  const float* Next(std::size_t& n, int64_t& read) {
    if (!store_.Failed()) {
      block_.resize(kBlock);
      n = store_.Read(block_.data(), block_.size());
      read += static_cast<int64_t>(n) * factor_;
      return block_.data();
    }
    block_.resize(kBlock);
    do {
      const std::size_t got = source_.Read(block_.data(), block_.size());
      read += static_cast<int64_t>(got);
      if (got == 0 || !decimator_) {
        n = got;
        return block_.data();
      }
      decimated_.clear();
      decimator_->Process(block_.data(), got, decimated_);
    } while (decimated_.empty());
    n = decimated_.size();
    return decimated_.data();
  }

 private:
  IntermediateStore& store_;
  SoundSource& source_;
  int factor_;
  std::unique_ptr<Decimator<float>> decimator_;
  std::vector<float> block_, decimated_;
};

// One track listened to over one span: its mix-down and its search.
struct Listener {
  Listener(const TrackPlan& plan, const ListenSpan& span, double rate)
      : track(plan.tracks[span.track]),
        index(span.track),
        from(static_cast<int64_t>(span.fromSec * rate)),
        baseband(rate, FrontEndSettings{}, from, plan.mainsHz, plan.mainsHarmonics, plan.carriersHz),
        search(baseband.Rate()) {}
  const ToneTrack& track;
  std::size_t index;
  int64_t from;  // the span's first intermediate sample
  ToneBaseband baseband;
  BeaconSearch search;
};

// What one listener heard, kept once it is done.
struct SpanHeard {
  std::vector<HeardFrame> frames;  // from the recording's start
  std::size_t track = 0;
  double wpm = 0;
};

// The second pass mixes each span of each track down and searches it for
// frames, then keeps the better of frames heard on two tracks at once. A
// span's listener is made at its first sample and finished at its last: one
// holds some 10 MB at most (ten minutes of baseband, its spectra), and a long
// recording may have many spans (passes, another signal now and then), which
// would otherwise all be held from the start to the end.
std::vector<TrackFrame> SecondPass(Intermediate& input, const Chain& chain, const TrackPlan& plan, Progress& progress,
                                   double& wpm) {
  const std::size_t spans = plan.spans.size();
  std::vector<int64_t> from(spans), to(spans);
  for (std::size_t i = 0; i < spans; ++i) {
    from[i] = static_cast<int64_t>(plan.spans[i].fromSec * chain.intermediate);
    to[i] = static_cast<int64_t>(plan.spans[i].toSec * chain.intermediate);
  }
  // The last pass of the first track runs to the end, whatever the recording's length said.
  std::size_t lastPass = 0;
  for (std::size_t i = 0; i < spans; ++i)
    if (plan.spans[i].track == 0) lastPass = i;
  to[lastPass] = std::numeric_limits<int64_t>::max();
  std::vector<std::unique_ptr<Listener>> listeners(spans);
  std::vector<std::optional<SpanHeard>> heard(spans);
  const auto listener = [&](std::size_t i) -> Listener& {
    if (!listeners[i]) listeners[i] = std::make_unique<Listener>(plan, plan.spans[i], chain.intermediate);
    return *listeners[i];
  };
  const auto finish = [&](std::size_t i) {
    Listener& l = listener(i);
    l.search.Finish();
    SpanHeard h{l.search.Frames(), l.index, l.search.Wpm()};
    const double offset = static_cast<double>(l.from) / chain.intermediate;
    for (HeardFrame& f : h.frames) {
      f.startSec += offset;
      if (f.endSec > 0) f.endSec += offset;
    }
    heard[i] = std::move(h);
    listeners[i].reset();
  };
  std::vector<Complex> narrow;
  std::vector<uint8_t> marks;
  int64_t done = 0, at = 0;  // recording samples behind the intermediate ones; intermediate samples read
  std::size_t n = 0;
  while (const float* x = input.Next(n, done)) {
    if (n == 0) break;
    const int64_t end = at + static_cast<int64_t>(n);
    for (std::size_t i = 0; i < spans; ++i) {
      if (heard[i]) continue;
      const int64_t a = std::max(at, from[i]), b = std::min(end, to[i]);
      if (a >= b) continue;
      Listener& l = listener(i);
      narrow.clear();
      marks.clear();
      l.baseband.Process(x + (a - at), static_cast<std::size_t>(b - a), l.track, narrow, marks);
      l.search.Push(narrow.data(), marks.data(), narrow.size());
      if (end >= to[i]) finish(i);
    }
    at = end;
    progress.Report(kFirstPassShare, 99, done);
  }
  std::vector<TrackFrame> frames;
  std::size_t most = 0;
  wpm = 0;
  for (std::size_t i = 0; i < spans; ++i) {
    if (!heard[i]) finish(i);
    for (const HeardFrame& f : heard[i]->frames) frames.push_back({f, heard[i]->track});
    if (heard[i]->frames.size() > most) {
      most = heard[i]->frames.size();
      wpm = heard[i]->wpm;
    }
  }
  // A frame is some 900 dit slots: its length at the speed heard, when the search does not tell its end.
  const double lengthSec = wpm > 0 ? 900 * 1.2 / wpm : 60;
  return MergeFrames(std::move(frames), lengthSec);
}

ListenResult Unreadable(const std::string& name, const std::string& why) {
  ListenResult r;
  r.error = name.empty() ? why : name + ": " + why;
  return r;
}

ListenResult ListenThrough(SoundSource& source, const std::string& name, const ListenProgress& report) {
  ListenResult result;
  result.readable = true;
  Progress progress(report, source.FramesHint());
  const Chain chain = ChainFor(source.SampleRate());
  IntermediateStore store(kStoreInMemory);
  const auto began = std::chrono::steady_clock::now();
  const TrackPlan plan = FirstPass(source, chain, progress, store);
  if (!source.Error().empty()) return Unreadable(name, source.Error());
  result.warnings = source.Warnings();
  const auto surveyed = std::chrono::steady_clock::now();
  Intermediate input(store, source, chain);
  if (!input.Rewind()) return Unreadable(name, "the recording cannot be read a second time (it cannot seek)");
  double wpm = 0;
  const std::vector<TrackFrame> frames = SecondPass(input, chain, plan, progress, wpm);
  if (!source.Error().empty()) return Unreadable(name, source.Error());  // read anew from the file
  if (std::getenv("MRV_LISTEN_DEBUG") != nullptr) {
    const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
    std::fprintf(stderr, "first pass %.2f s, second pass %.2f s\n", seconds(surveyed - began),
                 seconds(std::chrono::steady_clock::now() - surveyed));
  }
  double snr = 0;
  for (const TrackFrame& f : frames) {
    result.text += f.frame.line + "\r\n";
    result.frameStartSec.push_back(f.frame.startSec);
    result.summary.undecided += f.frame.undecided;
    snr += f.frame.snrDb / static_cast<double>(frames.size());
  }
  result.summary.frames = static_cast<int>(frames.size());
  if (!frames.empty()) {
    result.summary.toneStartHz = plan.tracks[frames.front().track].At(frames.front().frame.startSec);
    result.summary.toneEndHz = plan.tracks[frames.back().track].At(frames.back().frame.startSec);
    result.summary.wpm = wpm;
    result.summary.snrDb = snr;
  }
  if (report) report(100);
  return result;
}

// The listening, ended early when the progress asks to stop.
ListenResult Listen(SoundSource& source, const std::string& name, const ListenProgress& report) {
  try {
    return ListenThrough(source, name, report);
  } catch (const Stopped&) {
    ListenResult stopped;
    stopped.readable = true;
    stopped.stopped = true;
    return stopped;
  }
}

// A descriptor that cannot seek is copied to a temporary file first; the
// file's name is removed at once, so nothing is left behind.
int Spool(int fd, std::string_view head, std::string& error) {
  const int tmp = UnnamedTempFile(error);
  if (tmp < 0) return -1;
  if (!WriteAll(tmp, head.data(), head.size())) {
    error = std::string("cannot write a temporary file: ") + std::strerror(errno);
    close(tmp);
    return -1;
  }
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
    if (!WriteAll(tmp, buffer.data(), static_cast<std::size_t>(got))) {
      error = std::string("cannot write a temporary file: ") + std::strerror(errno);
      close(tmp);
      return -1;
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
  return Listen(*source, path, progress);
}

ListenResult ListenBytes(std::string_view bytes, const ListenProgress& progress) {
  std::string error;
  auto source = SoundSource::OpenBytes(bytes, error);
  if (!source) return Unreadable("", error);
  return Listen(*source, "", progress);
}

ListenResult ListenFd(int fd, const std::string& name, const ListenProgress& progress,
                      std::string_view alreadyRead) {
  std::string error;
  int own = -1;
  int use = fd;
  if (lseek(fd, 0, SEEK_SET) < 0) {
    own = Spool(fd, alreadyRead, error);
    if (own < 0) return Unreadable(name, error);
    use = own;
  }
  ListenResult result;
  {
    auto source = SoundSource::OpenFd(use, error);
    result = source ? Listen(*source, name, progress) : Unreadable(name, error);
  }
  if (own >= 0) close(own);
  return result;
}

}  // namespace mrv::audio
