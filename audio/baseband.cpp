#include "audio/baseband.h"

#include <algorithm>
#include <cmath>

namespace mrv::audio {

void SilenceRuns::Push(const float* x, std::size_t n) {
  const auto quiet = [&](float v) { return std::abs(v) <= level_; };
  for (std::size_t i = 0; i < n;) {
    if (openStart_ < 0) {  // the next quiet sample starts a run
      const std::size_t at = static_cast<std::size_t>(std::find_if(x + i, x + n, quiet) - x);
      pushed_ += static_cast<int64_t>(at - i);
      i = at;
      if (i < n) openStart_ = pushed_;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(std::find_if_not(x + i, x + n, quiet) - x);
    pushed_ += static_cast<int64_t>(at - i);
    i = at;
    if (i == n) break;
    Closed(openStart_, pushed_);
    openStart_ = -1;
  }
}

bool SilenceRuns::QuietBefore(int64_t begin) const {
  if (quietWindow_ <= 0) return false;
  const double decay = std::exp(-static_cast<double>(begin - quietAt_) / quietWindow_);
  const double weight = weight_ * decay + (1 - decay);
  return weight > 0 && quiet_ * decay / weight >= quietShare_;
}

void SilenceRuns::Closed(int64_t begin, int64_t end) {
  const int64_t length = end - begin;
  if (length < quietRun_) return;
  if (length >= minRun_ && !QuietBefore(begin)) runs_.emplace_back(begin, end);
  if (quietWindow_ <= 0) return;
  // The shares over the samples before the run and the run's own, each
  // weighed down with its age; a run longer than any key-up of a frame
  // counts neither way (a pause between frames, or a dropout): a long
  // silent lead must not outweigh the key-up that follows it.
  const auto add = [&](double samples, double quiet) {
    const double decay = std::exp(-samples / quietWindow_);
    quiet_ = quiet_ * decay + quiet * (1 - decay);
    weight_ = weight_ * decay + (1 - decay);
  };
  add(static_cast<double>(begin - quietAt_), 0);
  if (length <= longestKeyUp_) add(static_cast<double>(length), 1);
  quietAt_ = end;
}

bool SilenceRuns::Silent(int64_t i) {
  while (!runs_.empty() && runs_.front().second <= i) runs_.pop_front();
  if (!runs_.empty() && runs_.front().first <= i) return true;
  return openStart_ >= 0 && openStart_ <= i && pushed_ - openStart_ >= minRun_ && !QuietBefore(openStart_);
}

HumCanceller::HumCanceller(double mainsHz, const std::vector<bool>& which, double rate, double reachHz, double averageSec,
                           const std::vector<double>& carriersHz)
    : mainsHz_(mainsHz),
      which_(which),
      rate_(rate),
      reachHz_(reachHz),
      alpha_(1 / std::max(1.0, averageSec * rate)),
      block_(std::max(1, static_cast<int>(averageSec * rate / 4))) {
  if (mainsHz_ > 0) harmonics_.resize(static_cast<std::size_t>(std::ceil(rate * 100 / mainsHz_)));
  for (double hz : carriersHz) carriers_.emplace_back(hz, Harmonic{});
}

// A harmonic is taken out when it or one within nearOrders of it stood as a
// steady line: the tone's keying near a harmonic hides its steadiness in the
// survey, but hum whose neighbours are steady is steady there too.
bool HumCanceller::Followed(long k) const {
  for (long j = std::max(1L, k - nearOrders_); j <= k + nearOrders_; ++j) {
    if (static_cast<std::size_t>(j) < which_.size() && which_[static_cast<std::size_t>(j)]) return true;
  }
  return false;
}

void HumCanceller::Follow(Harmonic& h, double lineHz, Complex& y, double mixHz) const {
  if (!h.near) {  // come near: followed afresh
    h = Harmonic{};
    h.near = true;
  }
  const double turn = h.phase - std::floor(h.phase);
  const Complex u(static_cast<float>(std::cos(2 * M_PI * turn)), static_cast<float>(std::sin(2 * M_PI * turn)));
  const Complex e = y * std::conj(u);
  h.amplitude += static_cast<float>(alpha_) * (e - h.amplitude);
  y -= h.amplitude * u;
  h.blockSum += e;
  if (++h.blockCount == block_) {
    // The line turns on between block means as far as its frequency is
    // off: half of that is taken each block, within half a Hz.
    if (std::norm(h.lastBlock) > 0 && std::norm(h.blockSum) > 0) {
      const double turned = std::arg(h.blockSum * std::conj(h.lastBlock)) / (2 * M_PI);
      h.offsetHz = std::clamp(h.offsetHz + 0.5 * turned * rate_ / block_, -0.5, 0.5);
    }
    h.lastBlock = h.blockSum;
    h.blockSum = Complex(0, 0);
    h.blockCount = 0;
  }
  h.phase += (lineHz + h.offsetHz - mixHz) / rate_;
}

Complex HumCanceller::Cancel(Complex y, double mixHz) {
  for (auto& [hz, line] : carriers_) {
    // Out of reach it starts afresh when it comes near again.
    if (std::abs(hz - mixHz) > reachHz_) {
      line.near = false;
      continue;
    }
    Follow(line, hz, y, mixHz);
  }
  if (mainsHz_ <= 0) return y;
  const long lo = std::max(1L, static_cast<long>(std::ceil((mixHz - reachHz_) / mainsHz_)));
  const long hi = static_cast<long>(std::floor((mixHz + reachHz_) / mainsHz_));
  for (long k = lo; k <= hi; ++k) {
    if (!Followed(k)) continue;
    if (static_cast<std::size_t>(k) >= harmonics_.size()) harmonics_.resize(static_cast<std::size_t>(k) + 1);
    Follow(harmonics_[static_cast<std::size_t>(k)], static_cast<double>(k) * mainsHz_, y, mixHz);
  }
  // Those gone out of reach start afresh when they come near again.
  for (long k : {lo - 1, hi + 1}) {
    if (k >= 1 && static_cast<std::size_t>(k) < harmonics_.size()) harmonics_[static_cast<std::size_t>(k)].near = false;
  }
  return y;
}

namespace {

// The wide stage's factor, so that the narrow stage works at a few times the baseband rate.
int WideFactor(double intermediate, const FrontEndSettings& s) {
  return std::max(1, static_cast<int>(std::lround(intermediate / (s.basebandHz * s.narrowFactor))));
}

}  // namespace

ToneBaseband::ToneBaseband(double intermediateRate, const FrontEndSettings& s, int64_t start, double mainsHz,
                           const std::vector<bool>& harmonics, const std::vector<double>& carriersHz)
    : settings_(s),
      intermediate_(intermediateRate),
      wideFactor_(WideFactor(intermediateRate, s)),
      narrowFactor_(s.narrowFactor),
      mixer_(intermediateRate),
      // The wide stage keeps what the narrow one passes and stops what would
      // fold onto it: noise from far off, 40 dB down, adds nothing.
      wide_(wideFactor_, intermediateRate, s.basebandStopHz,
            intermediateRate / wideFactor_ - s.basebandStopHz, 40),
      narrow_(narrowFactor_, intermediateRate / wideFactor_, s.basebandPassHz, s.basebandStopHz),
      silence_(static_cast<std::size_t>(std::max(1.0, s.silenceRunSec * intermediateRate)), s.silenceLevel,
               s.quietSec * intermediateRate, static_cast<std::size_t>(s.quietRun), s.quietShare,
               static_cast<std::size_t>(s.longestKeyUpSec * intermediateRate)),
      hum_(mainsHz, harmonics, intermediateRate / wideFactor_, s.basebandStopHz + 5, s.humNotchSec, carriersHz),
      start_(start) {
  const double wideRate = intermediateRate / wideFactor_;
  rate_ = wideRate / narrowFactor_;
  delay_ = (static_cast<double>(narrow_.Taps().size()) - 1) / 2 * wideFactor_ + (static_cast<double>(wide_.Taps().size()) - 1) / 2;
}

void ToneBaseband::Process(const float* x, std::size_t n, const ToneTrack& track, std::vector<Complex>& out,
                           std::vector<uint8_t>& heard) {
  silence_.Push(x, n);
  mixed_.resize(n);
  const std::size_t update = static_cast<std::size_t>(settings_.trackUpdate);
  for (std::size_t i = 0; i < n; i += update) {
    const std::size_t m = std::min(update, n - i);
    const double hz = track.At((static_cast<double>(start_ + at_) + static_cast<double>(i) + m / 2.0) / intermediate_);
    mixer_.MixDown(x + i, m, hz, mixed_.data() + i);
  }
  at_ += static_cast<int64_t>(n);
  wideOut_.clear();
  wide_.Process(mixed_.data(), mixed_.size(), wideOut_);
  if (hum_.Active()) {
    // A wide-stage sample's window ends at intermediate sample index * factor; its centre lies half the filter before.
    const double wideDelay = (static_cast<double>(wide_.Taps().size()) - 1) / 2;
    for (Complex& y : wideOut_) {
      const double t = (static_cast<double>(start_ + wideEmitted_ * wideFactor_) - wideDelay) / intermediate_;
      y = hum_.Cancel(y, track.At(t));
      ++wideEmitted_;
    }
  }
  const std::size_t before = out.size();
  narrow_.Process(wideOut_.data(), wideOut_.size(), out);
  const int64_t factor = static_cast<int64_t>(wideFactor_) * narrowFactor_;
  for (std::size_t j = before; j < out.size(); ++j, ++emitted_) {
    // Output j's window ends at intermediate sample j * factor; its centre lies delay_ before.
    const int64_t centre = emitted_ * factor - static_cast<int64_t>(std::lround(delay_));
    const bool silent = centre >= 0 && silence_.Silent(centre);
    if (silent) out[j] = Complex(0, 0);
    heard.push_back(silent ? 0 : 1);
  }
}

}  // namespace mrv::audio
