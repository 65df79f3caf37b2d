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
  if (quietWindow_ <= 0 || length > longestKeyUp_) return;
  // The shares over the samples before the run and the run's own, each
  // weighed down with its age; a run longer than any key-up of a frame
  // counts neither way (a pause between frames, or a dropout).
  const auto add = [&](double samples, double quiet) {
    const double decay = std::exp(-samples / quietWindow_);
    quiet_ = quiet_ * decay + quiet * (1 - decay);
    weight_ = weight_ * decay + (1 - decay);
  };
  add(static_cast<double>(begin - quietAt_), 0);
  add(static_cast<double>(length), 1);
  quietAt_ = end;
}

bool SilenceRuns::Silent(int64_t i) {
  while (!runs_.empty() && runs_.front().second <= i) runs_.pop_front();
  if (!runs_.empty() && runs_.front().first <= i) return true;
  return openStart_ >= 0 && openStart_ <= i && pushed_ - openStart_ >= minRun_ && !QuietBefore(openStart_);
}

namespace {

// The wide stage's factor, so that the narrow stage works at a few times the baseband rate.
int WideFactor(double intermediate, const FrontEndSettings& s) {
  return std::max(1, static_cast<int>(std::lround(intermediate / (s.basebandHz * s.narrowFactor))));
}

}  // namespace

ToneBaseband::ToneBaseband(double intermediateRate, const FrontEndSettings& s, int64_t start)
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
