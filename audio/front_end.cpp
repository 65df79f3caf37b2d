#include "audio/front_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <liquid/liquid.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace mrv::audio {
namespace {

constexpr int kPeaksPerBlock = 6;       // tone candidates kept from each short spectrum
constexpr double kSurveyHopSec = 1.0;   // one short spectrum a second
constexpr double kSlackHz = 4;          // track steps always allowed, beyond the drift rate
constexpr double kJumpDb = 25;          // cost of a step beyond what the drift allows
constexpr double kGridHz = 3;           // frequency step of the track's search
constexpr double kNoisePeakDb = 9;      // about where the strongest noise maxima of a short spectrum reach over its median
constexpr int kSmoothHalf = 4;          // stretches on each side of the track smoothing
constexpr std::size_t kHeardSpan = 2;   // stretches within which a peak on the path must recur to count
constexpr int kMixerTableBits = 12;     // one period of the mixer's exponential in 4096 steps

void Dot(float* taps, const float* x, unsigned n, float* y) { dotprod_rrrf_run4(taps, const_cast<float*>(x), n, y); }
void Dot(float* taps, const Complex* x, unsigned n, Complex* y) {
  dotprod_crcf_run4(taps, reinterpret_cast<liquid_float_complex*>(const_cast<Complex*>(x)), n,
                    reinterpret_cast<liquid_float_complex*>(y));
}

// The survey's spectrum size: a power of two covering a third of a second.
std::size_t SurveySize(double rate) {
  std::size_t size = 256;
  while (static_cast<double>(size) < rate / 3) size *= 2;
  return size;
}

}  // namespace

template <typename T>
Decimator<T>::Decimator(int factor, double rate, double passHz, double stopHz, double stopDb)
    : factor_(std::max(1, factor)) {
  const double width = std::max(1e-3, (stopHz - passHz) / rate);
  int length = static_cast<int>(std::ceil((stopDb - 8) / (2.285 * 2 * M_PI * width)));
  length = std::max(3, length | 1);
  taps_.resize(static_cast<std::size_t>(length));
  liquid_firdes_kaiser(static_cast<unsigned>(length), static_cast<float>(0.5 * (passHz + stopHz) / rate),
                       static_cast<float>(stopDb), 0.0f, taps_.data());
  double sum = 0;
  for (float t : taps_) sum += t;
  for (float& t : taps_) t = static_cast<float>(t / sum);  // unit gain at DC
  buffer_.assign(taps_.size() - 1, T{});
}

template <typename T>
void Decimator<T>::Process(const T* in, std::size_t n, std::vector<T>& out) {
  buffer_.insert(buffer_.end(), in, in + n);
  const std::size_t length = taps_.size(), factor = static_cast<std::size_t>(factor_);
  if (buffer_.size() < length) return;
  const std::size_t count = (buffer_.size() - length) / factor + 1;
  const std::size_t first = out.size();
  out.resize(first + count);
  T* y = out.data() + first;
  const T* x = buffer_.data();
  for (std::size_t k = 0; k < count; ++k) Dot(taps_.data(), x + k * factor, static_cast<unsigned>(length), y + k);
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count * factor));
}

template class Decimator<float>;
template class Decimator<Complex>;

int UnnamedTempFile(std::string& error) {
  const char* dir = std::getenv("TMPDIR");
  const std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/mrv-listen-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return -1;
  }
  unlink(name.data());
  return fd;
}

bool WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  for (std::size_t off = 0; off < n;) {
    const ssize_t put = write(fd, p + off, n - off);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<std::size_t>(put);
  }
  return true;
}

IntermediateStore::IntermediateStore(std::size_t memorySamples) : memorySamples_(memorySamples) {}

IntermediateStore::~IntermediateStore() {
  if (fd_ >= 0) close(fd_);
}

bool IntermediateStore::Spill() {
  fd_ = UnnamedTempFile(error_);
  if (fd_ < 0 || !WriteAll(fd_, memory_.data(), memory_.size() * sizeof(float))) {
    if (fd_ >= 0) error_ = std::string("cannot write a temporary file: ") + std::strerror(errno);
    failed_ = true;
  }
  std::vector<float>().swap(memory_);
  return !failed_;
}

bool IntermediateStore::Append(const float* x, std::size_t n) {
  if (failed_) return false;
  size_ += static_cast<int64_t>(n);
  if (fd_ < 0) {
    memory_.insert(memory_.end(), x, x + n);
    return memory_.size() <= memorySamples_ || Spill();
  }
  if (WriteAll(fd_, x, n * sizeof(float))) return true;
  error_ = std::string("cannot write a temporary file: ") + std::strerror(errno);
  failed_ = true;
  return false;
}

bool IntermediateStore::Rewind() {
  readPos_ = 0;
  return !failed_ && (fd_ < 0 || lseek(fd_, 0, SEEK_SET) == 0);
}

std::size_t IntermediateStore::Read(float* x, std::size_t n) {
  if (failed_) return 0;
  n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - readPos_));
  if (fd_ < 0) {
    std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(readPos_), n, x);
  } else {
    char* p = reinterpret_cast<char*>(x);
    const std::size_t bytes = n * sizeof(float);
    for (std::size_t off = 0; off < bytes;) {
      const ssize_t got = read(fd_, p + off, bytes - off);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        n = off / sizeof(float);
        break;
      }
      off += static_cast<std::size_t>(got);
    }
  }
  readPos_ += static_cast<int64_t>(n);
  return n;
}

ToneMixer::ToneMixer(double rate) : rate_(rate), table_(std::size_t{1} << kMixerTableBits) {
  nco_crcf vco = nco_crcf_create(LIQUID_VCO);
  nco_crcf_set_frequency(vco, static_cast<float>(2 * M_PI / static_cast<double>(table_.size())));
  for (Complex& t : table_) {
    Complex v;
    nco_crcf_cexpf(vco, reinterpret_cast<liquid_float_complex*>(&v));
    t = std::conj(v);
    nco_crcf_step(vco);
  }
  nco_crcf_destroy(vco);
}

void ToneMixer::MixDown(const float* x, std::size_t n, double hz, Complex* out) {
  constexpr int kShift = 32 - kMixerTableBits;
  constexpr uint32_t kHalfStep = uint32_t{1} << (kShift - 1), kMask = (uint32_t{1} << kMixerTableBits) - 1;
  const double turns = hz / rate_;
  const uint32_t step = static_cast<uint32_t>(static_cast<int64_t>(std::llround((turns - std::floor(turns)) * 4294967296.0)));
  uint32_t phase = phase_;
  const Complex* table = table_.data();
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = x[i] * table[((phase + kHalfStep) >> kShift) & kMask];
    phase += step;
  }
  phase_ = phase;
}

ToneSurvey::ToneSurvey(double rate, double lowHz, double highHz) : rate_(rate), size_(SurveySize(rate)), fft_(size_) {
  hop_ = std::max(size_, static_cast<std::size_t>(rate * kSurveyHopSec));
  const double binHz = rate / static_cast<double>(size_);
  lowBin_ = static_cast<std::size_t>(std::max(2.0, std::floor(lowHz / binHz)));
  highBin_ = static_cast<std::size_t>(std::min(static_cast<double>(size_ / 2 - 2), std::ceil(highHz / binHz)));
  window_.resize(size_);
  for (std::size_t i = 0; i < size_; ++i) window_[i] = liquid_hann(static_cast<unsigned>(i), static_cast<unsigned>(size_));
}

void ToneSurvey::Process(const float* x, std::size_t n) {
  pending_.insert(pending_.end(), x, x + n);
  std::size_t used = 0;
  for (; pending_.size() - used >= 2 * hop_; used += 2 * hop_) Analyse(used, true);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

void ToneSurvey::Finish() {
  if (pending_.size() >= hop_) Analyse(0, false);
  pending_.clear();
}

// The spectra of the middle of the one or two hops from pending_[at] on.
void ToneSurvey::Analyse(std::size_t at, bool pair) {
  const std::size_t start = at + (hop_ - size_) / 2;
  const float* a = pending_.data() + start;
  const float* b = pair ? a + hop_ : a;
  Complex* in = fft_.In();
  for (std::size_t i = 0; i < size_; ++i) in[i] = Complex(a[i] * window_[i], pair ? b[i] * window_[i] : 0.0f);
  fft_.Execute();
  const Complex* out = fft_.Out();
  // With Z the transform of x + i y: X[k] = (Z[k] + conj Z[-k]) / 2 and
  // Y[k] = (Z[k] - conj Z[-k]) / 2i.
  first_.assign(highBin_ + 2, 0);
  second_.assign(highBin_ + 2, 0);
  for (std::size_t k = lowBin_ - 1; k <= highBin_ + 1; ++k) {
    const Complex z = out[k], mirror = std::conj(out[size_ - k]);
    first_[k] = 0.25f * std::norm(z + mirror) + 1e-30f;
    second_[k] = 0.25f * std::norm(z - mirror) + 1e-30f;
  }
  Peaks(first_, consumed_);
  consumed_ += static_cast<long long>(hop_);
  if (!pair) return;
  Peaks(second_, consumed_);
  consumed_ += static_cast<long long>(hop_);
}

// The strongest maxima of one spectrum, over its median in the tone's band.
void ToneSurvey::Peaks(const std::vector<float>& power, long long hopStart) {
  const std::size_t start = (hop_ - size_) / 2;
  std::vector<float> band(power.begin() + static_cast<std::ptrdiff_t>(lowBin_),
                          power.begin() + static_cast<std::ptrdiff_t>(highBin_ + 1));
  std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2), band.end());
  const float median = band[band.size() / 2];
  ToneBlock block;
  block.timeSec = (static_cast<double>(hopStart) + static_cast<double>(start) + static_cast<double>(size_) / 2) / rate_;
  std::vector<std::pair<float, std::size_t>> maxima;
  for (std::size_t k = lowBin_; k <= highBin_; ++k) {
    if (power[k] > power[k - 1] && power[k] >= power[k + 1]) maxima.emplace_back(power[k], k);
  }
  const std::size_t keep = std::min<std::size_t>(kPeaksPerBlock, maxima.size());
  std::partial_sort(maxima.begin(), maxima.begin() + static_cast<std::ptrdiff_t>(keep), maxima.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  const double binHz = rate_ / static_cast<double>(size_);
  for (std::size_t i = 0; i < keep; ++i) {
    const std::size_t k = maxima[i].second;
    const double a = std::log(power[k - 1]), b = std::log(power[k]), c = std::log(power[k + 1]);
    const double d = a - 2 * b + c;
    const double offset = d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
    block.peaks.push_back({static_cast<float>((static_cast<double>(k) + offset) * binHz),
                           static_cast<float>(10 * std::log10(power[k] / median))});
  }
  blocks_.push_back(std::move(block));
}

namespace {

// The path of the tone over a grid of frequencies, one state a grid step: a
// state earns what the stretch's peak at its frequency stands out beyond the
// strongest noise maxima, nothing without one, so the path coasts at no cost
// through stretches without key-down (and through the silence before the
// first frame, where it takes on the frequency at which the tone appears). A
// tone earns block after block on a path the drift allows; noise maxima do
// not line up. A step beyond what the drift allows costs kJumpDb.
std::vector<double> TonePath(const std::vector<ToneBlock>& blocks, double maxRateHzPerSec, double lowHz, std::size_t bins) {
  constexpr int8_t kJump = std::numeric_limits<int8_t>::max();
  const std::size_t n = blocks.size();
  std::vector<double> score(bins, 0), next(bins), gain(bins);
  std::vector<int8_t> from(n * bins, 0);
  std::vector<std::size_t> jumpFrom(n, 0);  // the best state of the stretch before
  const auto bin = [&](double hz) { return std::min(bins - 1, static_cast<std::size_t>(std::lround((hz - lowHz) / kGridHz))); };
  for (std::size_t i = 0; i < n; ++i) {
    std::fill(gain.begin(), gain.end(), 0.0);
    for (const TonePeak& p : blocks[i].peaks) {
      double& g = gain[bin(p.hz)];
      g = std::max(g, std::min<double>(p.level, 40) - kNoisePeakDb);
    }
    if (i == 0) {
      score = gain;
      continue;
    }
    const double allowed = maxRateHzPerSec * (blocks[i].timeSec - blocks[i - 1].timeSec) + kSlackHz;
    const int reach = static_cast<int>(std::clamp(std::floor(allowed / kGridHz), 1.0, 100.0));
    const std::size_t best = static_cast<std::size_t>(std::max_element(score.begin(), score.end()) - score.begin());
    jumpFrom[i] = best;
    const double jump = score[best] - kJumpDb;
    int8_t* back = from.data() + i * bins;
    for (std::size_t b = 0; b < bins; ++b) {
      double top = score[b];  // staying wins ties
      int8_t d = 0;
      const int lo = -std::min<int>(reach, static_cast<int>(b)), hi = std::min<int>(reach, static_cast<int>(bins - 1 - b));
      for (int k = lo; k <= hi; ++k) {
        if (score[b + static_cast<std::size_t>(k)] > top) {
          top = score[b + static_cast<std::size_t>(k)];
          d = static_cast<int8_t>(k);
        }
      }
      if (jump > top) {
        top = jump;
        d = kJump;
      }
      next[b] = top + gain[b];
      back[b] = d;
    }
    score.swap(next);
  }
  std::vector<double> path(n);
  std::size_t b = static_cast<std::size_t>(std::max_element(score.begin(), score.end()) - score.begin());
  for (std::size_t i = n; i-- > 0;) {
    path[i] = lowHz + static_cast<double>(b) * kGridHz;
    const int8_t d = from[i * bins + b];
    b = d == kJump ? jumpFrom[i] : static_cast<std::size_t>(static_cast<long>(b) + d);
  }
  return path;
}

}  // namespace

ToneTrack::ToneTrack(const std::vector<ToneBlock>& blocks, double maxRateHzPerSec) {
  const std::size_t n = blocks.size();
  if (n == 0) return;
  double lowHz = std::numeric_limits<double>::infinity(), highHz = -lowHz;
  for (const ToneBlock& block : blocks) {
    for (const TonePeak& p : block.peaks) {
      lowHz = std::min<double>(lowHz, p.hz);
      highHz = std::max<double>(highHz, p.hz);
    }
  }
  if (!(lowHz <= highHz)) lowHz = highHz = 0;
  const std::size_t bins = static_cast<std::size_t>(std::floor((highHz - lowHz) / kGridHz)) + 1;
  const std::vector<double> path = TonePath(blocks, maxRateHzPerSec, lowHz, bins);
  // On the path, a stretch's peak gives the frequency and, by how far it
  // stands out, the weight of the fit; the tone is heard from the first
  // stretch with a peak on the path that has another within kHeardSpan
  // stretches after it, to the last such. A short spectrum sees a third of a
  // second in every second: at a slow speed it often falls into a pause
  // (a word gap, the one after "HI HI"), so the first frame's stretches that
  // hear the tone are seldom next to each other.
  std::vector<double> hz(path), weight(n, 0);
  std::vector<bool> heard(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const TonePeak* on = nullptr;
    for (const TonePeak& p : blocks[i].peaks) {
      if (std::abs(p.hz - path[i]) <= kGridHz / 2 + 1e-6 && p.level > kNoisePeakDb && (on == nullptr || p.level > on->level)) on = &p;
    }
    if (on == nullptr) continue;
    heard[i] = true;
    hz[i] = on->hz;
    const double over = std::max(0.0, on->level - 6.0);
    weight[i] = over * over;
    meanLevel_ += on->level / static_cast<double>(n);
  }
  std::size_t first = 0, last = n - 1;
  const auto heardNear = [&](std::size_t i, bool ahead) {
    for (std::size_t k = 1; k <= kHeardSpan; ++k) {
      if (ahead ? i + k < n && heard[i + k] : i >= k && heard[i - k]) return true;
    }
    return false;
  };
  while (first + 1 < n && !(heard[first] && heardNear(first, true))) ++first;
  while (last > 0 && !(heard[last] && heardNear(last, false))) --last;
  if (first >= last) first = 0, last = n - 1;  // never heard twice that near
  for (std::size_t i = 0; i < n; ++i) {
    if (i < first || i > last) weight[i] = 0;
  }
  // Local weighted straight-line fit over the stretches that heard the tone
  // (widened where few did); those far from the first fit are left out of
  // the second.
  time_.resize(n);
  hz_.resize(n);
  std::vector<double> fitted = hz;
  for (int round = 0; round < 2; ++round) {
    const std::vector<double> previous = fitted;
    for (std::size_t i = 0; i < n; ++i) {
      const auto use = [&](std::size_t k) {
        if (round == 1 && std::abs(hz[k] - previous[k]) > 6 + maxRateHzPerSec) return 0.0;
        return weight[k];
      };
      std::size_t half = kSmoothHalf;
      double total = 0;
      while (true) {
        total = 0;
        for (std::size_t k = i >= half ? i - half : 0; k <= std::min(n - 1, i + half); ++k) total += use(k);
        if (total >= 100 || half >= n) break;
        half *= 2;
      }
      if (total <= 0) continue;  // no stretch heard the tone: keep the Viterbi path
      const std::size_t lo = i >= half ? i - half : 0, hi = std::min(n - 1, i + half);
      // A weighted straight line through them, taken at this stretch.
      double sw = 0, st = 0, stt = 0, sf = 0, stf = 0;
      for (std::size_t k = lo; k <= hi; ++k) {
        const double w = use(k);
        if (w <= 0) continue;
        const double t = blocks[k].timeSec - blocks[i].timeSec;
        sw += w;
        st += w * t;
        stt += w * t * t;
        sf += w * hz[k];
        stf += w * t * hz[k];
      }
      const double det = sw * stt - st * st;
      const double value = det > 1e-9 * sw * sw ? (stt * sf - st * stf) / det : sf / sw;
      fitted[i] = value;
    }
  }
  // Before the tone is heard and after it is gone the track holds its first
  // and last heard frequency rather than running on a line into the silence.
  const bool show = std::getenv("MRV_LISTEN_DEBUG") != nullptr && std::getenv("MRV_LISTEN_TRACK") != nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    time_[i] = blocks[i].timeSec;
    hz_[i] = fitted[std::clamp(i, first, last)];
    if (show) {
      std::fprintf(stderr, "track %.1f s: chosen %.1f Hz (weight %.0f) fitted %.1f Hz\n", time_[i], hz[i], weight[i], hz_[i]);
    }
  }
}

double ToneTrack::At(double timeSec) const {
  if (hz_.empty()) return 0;
  if (timeSec <= time_.front()) return hz_.front();
  if (timeSec >= time_.back()) return hz_.back();
  const auto it = std::upper_bound(time_.begin(), time_.end(), timeSec);
  const std::size_t i = static_cast<std::size_t>(it - time_.begin());
  const double f = (timeSec - time_[i - 1]) / (time_[i] - time_[i - 1]);
  return hz_[i - 1] + f * (hz_[i] - hz_[i - 1]);
}

}  // namespace mrv::audio
