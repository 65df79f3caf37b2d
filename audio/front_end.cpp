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
#include <type_traits>

namespace mrv::audio {
namespace {

constexpr double kNoiseKeying = 0.5772156649;  // mean log power under log mean power of noise (Euler's gamma)
constexpr int kMixerTableBits = 12;     // one period of the mixer's exponential in 4096 steps

// The survey's spectrum size: a power of two covering a third of a second.
std::size_t SurveySize(double rate) {
  std::size_t size = 256;
  while (static_cast<double>(size) < rate / 3) size *= 2;
  return size;
}

// The power of two nearest to the samples of a span.
std::size_t NearestPowerOfTwo(double samples) {
  std::size_t size = 16;
  while (static_cast<double>(size) * 1.5 < samples) size *= 2;
  return size;
}

using Floats = float __attribute__((vector_size(16)));

#if defined(__clang__)
#define MRV_SHUFFLE(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
#else
#define MRV_SHUFFLE(a, b, i, j, k, l) __builtin_shuffle(a, b, Lanes{i, j, k, l})
using Lanes = int __attribute__((vector_size(16)));
#endif

// The first `whole` rows of four phases (x[4m + p] to phases[p * rows + m]),
// four rows at a time as a four-by-four transpose; returns how many it split.
std::size_t SplitFourPhases(const float* x, std::size_t whole, std::size_t rows, float* phases) {
  std::size_t m = 0;
  for (; m + 4 <= whole; m += 4) {
    Floats a, b, c, d;
    std::memcpy(&a, x + 4 * m, sizeof a);
    std::memcpy(&b, x + 4 * m + 4, sizeof b);
    std::memcpy(&c, x + 4 * m + 8, sizeof c);
    std::memcpy(&d, x + 4 * m + 12, sizeof d);
    const Floats ab01 = MRV_SHUFFLE(a, b, 0, 4, 1, 5), ab23 = MRV_SHUFFLE(a, b, 2, 6, 3, 7);
    const Floats cd01 = MRV_SHUFFLE(c, d, 0, 4, 1, 5), cd23 = MRV_SHUFFLE(c, d, 2, 6, 3, 7);
    const Floats p0 = MRV_SHUFFLE(ab01, cd01, 0, 1, 4, 5), p1 = MRV_SHUFFLE(ab01, cd01, 2, 3, 6, 7);
    const Floats p2 = MRV_SHUFFLE(ab23, cd23, 0, 1, 4, 5), p3 = MRV_SHUFFLE(ab23, cd23, 2, 3, 6, 7);
    std::memcpy(phases + m, &p0, sizeof p0);
    std::memcpy(phases + rows + m, &p1, sizeof p1);
    std::memcpy(phases + 2 * rows + m, &p2, sizeof p2);
    std::memcpy(phases + 3 * rows + m, &p3, sizeof p3);
  }
  return m;
}

#undef MRV_SHUFFLE

// The filter's outputs from the inputs split into their phases (each input
// `width` floats, phase p's row at phases + p * rows * width). A block of
// outputs is summed in registers tap by tap, each output from zero and in the
// taps' order, as one dot product would be: the same to the bit, each float
// multiplied and added alone, whether eight floats a register (AVX, where the
// processor has it) or four. Not fused: neither clone may use FMA. Other
// processors than x86 build the one generic version.
#if defined(__x86_64__) || defined(__i386__)
#define MRV_EACH_PROCESSOR __attribute__((target_clones("avx2", "default")))
#else
#define MRV_EACH_PROCESSOR
#endif
MRV_EACH_PROCESSOR
void SumPhases(const float* phases, std::size_t rows, std::size_t factor, std::size_t width, const float* taps,
               std::size_t length, std::size_t count, float* y) {
  using Wide = float __attribute__((vector_size(32)));
  constexpr std::size_t kRegisters = 4, kLanes = kRegisters * 8;
  const std::size_t block = kLanes / width;
  const auto row = [&](std::size_t k, std::size_t i) { return phases + ((i % factor) * rows + k + i / factor) * width; };
  std::size_t k = 0;
  for (; k + block <= count; k += block) {
    Wide acc[kRegisters] = {};
    for (std::size_t i = 0; i < length; ++i) {
      const float h = taps[i];
      const Wide tap = {h, h, h, h, h, h, h, h};
      const float* in = row(k, i);
      for (std::size_t r = 0; r < kRegisters; ++r) {
        Wide v;
        std::memcpy(&v, in + 8 * r, sizeof v);
        acc[r] += tap * v;
      }
    }
    std::memcpy(y + k * width, acc, sizeof acc);
  }
  const std::size_t lanes = (count - k) * width;
  if (lanes > 0) {
    float acc[kLanes] = {};
    for (std::size_t i = 0; i < length; ++i) {
      const float h = taps[i];
      const float* in = row(k, i);
      for (std::size_t c = 0; c < lanes; ++c) acc[c] += h * in[c];
    }
    std::copy(acc, acc + lanes, y + k * width);
  }
}

#undef MRV_EACH_PROCESSOR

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
  const T* x = buffer_.data();
  // The inputs split into their `factor` phases, so that a tap's products for
  // neighbouring outputs lie side by side (entries past the inputs are never
  // read: the last output's window ends at the last input).
  const std::size_t rows = count + (length - 1) / factor;
  phases_.resize(factor * rows);
  std::size_t split = 0;  // the rows split four at a time
  if constexpr (std::is_same_v<T, float>) {
    if (factor == 4) split = SplitFourPhases(x, std::min(rows, buffer_.size() / 4), rows, phases_.data());
  }
  for (std::size_t p = 0; p < factor; ++p) {
    const std::size_t end = std::min(rows, (buffer_.size() - p + factor - 1) / factor);
    T* row = phases_.data() + p * rows;
    for (std::size_t m = split; m < end; ++m) row[m] = x[m * factor + p];
  }
  // A complex sample is its two floats (the standard's layout), each summed as
  // the complex product and sum would: the real and the imaginary part each
  // times the tap.
  constexpr std::size_t kWidth = sizeof(T) / sizeof(float);
  SumPhases(reinterpret_cast<const float*>(phases_.data()), rows, factor, kWidth, taps_.data(), length, count,
            reinterpret_cast<float*>(out.data() + first));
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
    // Kept in memory up to the bound, in one allocation of it: a vector left
    // to grow would double past the bound and hold both buffers at once
    // while it moves (three times the bound at the peak).
    if (memory_.size() + n <= memorySamples_) {
      if (memory_.capacity() < memorySamples_) memory_.reserve(memorySamples_);
      memory_.insert(memory_.end(), x, x + n);
      return true;
    }
    if (!Spill()) return false;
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

KeyingMeter::KeyingMeter(double rate, double lowHz, double highHz, double windowSec, double hopSec)
    : size_(NearestPowerOfTwo(rate * windowSec)), fft_(size_) {
  hop_ = std::max(size_, static_cast<std::size_t>(std::lround(rate * hopSec)));
  binHz_ = rate / static_cast<double>(size_);
  lowBin_ = static_cast<std::size_t>(std::max(1.0, std::floor(lowHz / binHz_) - 1));
  highBin_ = static_cast<std::size_t>(std::min(static_cast<double>(size_ / 2 - 1), std::ceil(highHz / binHz_) + 1));
  window_.resize(size_);
  for (std::size_t i = 0; i < size_; ++i) window_[i] = liquid_hann(static_cast<unsigned>(i), static_cast<unsigned>(size_));
  sum_.resize(highBin_ + 1);
  sumLog_.resize(highBin_ + 1);
  keyed_.assign(highBin_ + 1, 1.0f);
}

void KeyingMeter::Measure(const float* x, std::size_t n) {
  std::fill(sum_.begin(), sum_.end(), 0.0);
  std::fill(sumLog_.begin(), sumLog_.end(), 0.0);
  const std::size_t hop = hop_;
  int count = 0;
  Complex* in = fft_.In();
  for (std::size_t at = 0; at + size_ <= n; at += 2 * hop) {
    const float* a = x + at;
    const bool pair = at + hop + size_ <= n;
    const float* b = pair ? a + hop : a;
    for (std::size_t i = 0; i < size_; ++i) in[i] = Complex(a[i] * window_[i], pair ? b[i] * window_[i] : 0.0f);
    fft_.Execute();
    const Complex* out = fft_.Out();
    for (std::size_t k = lowBin_; k <= highBin_; ++k) {
      const Complex z = out[k], mirror = std::conj(out[size_ - k]);
      const float first = 0.25f * std::norm(z + mirror) + 1e-30f;
      sum_[k] += first;
      sumLog_[k] += std::log(first);
      if (!pair) continue;
      const float second = 0.25f * std::norm(z - mirror) + 1e-30f;
      sum_[k] += second;
      sumLog_[k] += std::log(second);
    }
    count += pair ? 2 : 1;
  }
  for (std::size_t k = lowBin_; k <= highBin_; ++k) {
    keyed_[k] = count < 4 ? 1.0f
                          : static_cast<float>((std::log(sum_[k] / count) - sumLog_[k] / count) / kNoiseKeying);
  }
}

float KeyingMeter::At(double hz) const {
  const std::size_t k = static_cast<std::size_t>(std::clamp(std::lround(hz / binHz_), static_cast<long>(lowBin_),
                                                            static_cast<long>(highBin_)));
  return keyed_[k];
}

ToneSurvey::ToneSurvey(double rate, double lowHz, double highHz, const FrontEndSettings& settings)
    : settings_(settings), keying_(rate, lowHz, highHz, settings.keyingWindowSec, settings.keyingHopSec), rate_(rate), size_(SurveySize(rate)),
      fft_(size_) {
  hop_ = std::max(size_, static_cast<std::size_t>(rate * settings.surveyHopSec));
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
  FindMains();
}

// The lines seen in enough stretches among those counted, each at its mean
// frequency; neighbouring whole Hz are one line (its frequency scatters across them).
std::vector<double> ToneSurvey::SteadyLines(const std::vector<std::pair<double, int>>& counted) const {
  const double need = settings_.lineShare * static_cast<double>(blocks_.size());
  std::vector<double> lines;
  for (std::size_t k = 0; k < counted.size();) {
    if (counted[k].second == 0) {
      ++k;
      continue;
    }
    double sum = 0;
    int count = 0;
    for (; k < counted.size() && counted[k].second > 0; ++k) sum += counted[k].first, count += counted[k].second;
    if (count >= need && count >= 2) lines.push_back(sum / count);
  }
  return lines;
}

void ToneSurvey::FindMains() {
  FindMainsIn(SteadyLines(lines_));
  // Weaker hum measures less steady: its lines are found with the carriers'.
  if (mainsHz_ <= 0) FindMainsIn(SteadyLines(carrierLines_));
  // The carriers: the other lines, those not on a harmonic of the hum.
  for (double hz : SteadyLines(carrierLines_)) {
    const double k = mainsHz_ > 0 ? std::round(hz / mainsHz_) : 0;
    if (k < 1 || std::abs(hz - k * mainsHz_) > settings_.humPeakHz) carriersHz_.push_back(hz);
  }
}

// The fundamental whose harmonics most of the steady lines are, refined by
// least squares over them (a harmonic of order 40 gives it to a fortieth).
void ToneSurvey::FindMainsIn(const std::vector<double>& lines) {
  if (static_cast<int>(lines.size()) < settings_.mainsMinLines) return;
  const auto harmonics = [&](double f0, double& refined, double tolerance) {
    int fit = 0;
    double skh = 0, skk = 0;
    for (double hz : lines) {
      const double k = std::round(hz / f0);
      if (k >= 1 && std::abs(hz - k * f0) <= tolerance) {
        ++fit;
        skh += k * hz;
        skk += k * k;
      }
    }
    refined = skk > 0 ? skh / skk : f0;
    return fit;
  };
  int best = 0;
  double bestHz = 0;
  for (double f0 = settings_.mainsLowHz; f0 <= settings_.mainsHighHz; f0 += 0.01) {
    double refined = 0;
    const int fit = harmonics(f0, refined, settings_.mainsToleranceHz);
    if (fit > best) best = fit, bestHz = refined;
  }
  if (best < settings_.mainsMinLines) return;
  // Refined again with the tolerance narrowed, so that a line near a
  // harmonic but not on it (the tone, another signal) leaves the fit.
  double refined = bestHz;
  for (double tolerance = settings_.mainsToleranceHz / 2; tolerance >= 0.05; tolerance /= 2) {
    double next = refined;
    if (harmonics(refined, next, tolerance) < settings_.mainsMinLines) break;
    refined = next;
  }
  mainsHz_ = refined;
  for (double hz : lines) {
    const double k = std::round(hz / mainsHz_);
    if (k < 1 || std::abs(hz - k * mainsHz_) > settings_.mainsToleranceHz / 2) continue;
    if (mainsHarmonics_.size() <= static_cast<std::size_t>(k)) mainsHarmonics_.resize(static_cast<std::size_t>(k) + 1, false);
    mainsHarmonics_[static_cast<std::size_t>(k)] = true;
  }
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
  Peaks(first_, consumed_, pending_.data() + at);
  consumed_ += static_cast<long long>(hop_);
  if (!pair) return;
  Peaks(second_, consumed_, pending_.data() + at + hop_);
  consumed_ += static_cast<long long>(hop_);
}

// The strongest maxima of one spectrum, over its median in the tone's band.
void ToneSurvey::Peaks(const std::vector<float>& power, long long hopStart, const float* hop) {
  keying_.Measure(hop, hop_);
  const std::size_t start = (hop_ - size_) / 2;
  std::vector<float> band(power.begin() + static_cast<std::ptrdiff_t>(lowBin_),
                          power.begin() + static_cast<std::ptrdiff_t>(highBin_ + 1));
  std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2), band.end());
  // The noise a peak stands over, or without noise a floor under the strongest line.
  const float strongest = *std::max_element(band.begin(), band.end());
  const float floor = strongest * static_cast<float>(std::pow(10.0, -settings_.noiseFreeRangeDb / 10));
  const float median = std::max(band[band.size() / 2], floor);
  ToneBlock block;
  block.timeSec = (static_cast<double>(hopStart) + static_cast<double>(start) + static_cast<double>(size_) / 2) / rate_;
  std::vector<std::pair<float, std::size_t>> maxima;
  const float lineFloor = static_cast<float>(median * std::pow(10.0, settings_.lineLevelDb / 10));
  const double binHz = rate_ / static_cast<double>(size_);
  const auto interpolated = [&](std::size_t k) {
    const double a = std::log(power[k - 1]), b = std::log(power[k]), c = std::log(power[k + 1]);
    const double d = a - 2 * b + c;
    const double offset = d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
    return (static_cast<double>(k) + offset) * binHz;
  };
  for (std::size_t k = lowBin_; k <= highBin_; ++k) {
    if (!(power[k] > power[k - 1] && power[k] >= power[k + 1])) continue;
    maxima.emplace_back(power[k], k);
    // A strong steady line: hum's harmonics are told by their common fundamental.
    if (power[k] < lineFloor) continue;
    const double hz = interpolated(k);
    const double keyed = keying_.At(hz);
    if (keyed >= settings_.carrierKeying) continue;
    const std::size_t whole = static_cast<std::size_t>(hz);
    const auto count = [&](std::vector<std::pair<double, int>>& lines) {
      if (lines.size() <= whole + 1) lines.resize(whole + 2, {0.0, 0});
      lines[whole].first += hz;
      lines[whole].second += 1;
    };
    if (keyed < settings_.steadyKeying) count(lines_);
    // A carrier stands over its neighbours: a weaker line beside a strong one
    // looks steady to the keying measure only because the strong one's power
    // fills its key-up (a keyed tone beside a carrier), and must stay.
    const std::size_t reach = static_cast<std::size_t>(settings_.sidebandHz / binHz);
    const std::size_t from = k > lowBin_ + reach ? k - reach : lowBin_, to = std::min(highBin_, k + reach);
    if (std::all_of(power.begin() + static_cast<std::ptrdiff_t>(from), power.begin() + static_cast<std::ptrdiff_t>(to + 1),
                    [&](float p) { return p <= power[k]; }))
      count(carrierLines_);
  }
  // The strongest maxima first; one that lies within sidebandHz of a
  // stronger keyed one is that signal's keying sideband (or noise on its
  // skirt), not a signal of its own. A steady line leaves its neighbours be:
  // the tone may lie beside a hum harmonic.
  // A few times the peaks kept are enough candidates for what the sidebands take.
  const std::size_t candidates = std::min<std::size_t>(4 * static_cast<std::size_t>(settings_.peaksPerBlock), maxima.size());
  std::partial_sort(maxima.begin(), maxima.begin() + static_cast<std::ptrdiff_t>(candidates), maxima.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  maxima.resize(candidates);
  const float keyedFrom = static_cast<float>(settings_.steadyKeying);
  for (std::size_t i = 0; i < maxima.size() && block.peaks.size() < static_cast<std::size_t>(settings_.peaksPerBlock); ++i) {
    const std::size_t k = maxima[i].second;
    const double hz = interpolated(k);
    const bool sideband = std::any_of(block.peaks.begin(), block.peaks.end(), [&](const TonePeak& p) {
      return p.keyed > keyedFrom && std::abs(p.hz - hz) < settings_.sidebandHz;
    });
    if (sideband) continue;
    block.peaks.push_back({static_cast<float>(hz), static_cast<float>(10 * std::log10(power[k] / median)), keying_.At(hz)});
  }
  // Kept for the whole recording, one block a second: without the room the
  // vector grew into (16 peaks for 12), twelve hours of them are 2 MB less.
  block.peaks.shrink_to_fit();
  blocks_.push_back(std::move(block));
}

}  // namespace mrv::audio
