#include "audio/beacon_search.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>

#include "audio/element_model.h"
#include "audio/frame_dp.h"
#include "audio/frame_placement.h"
#include "audio/group_decision.h"
#include "audio/listen_settings.h"
#include "audio/morse.h"
#include "audio/other_keying.h"

namespace mrv::audio {
namespace {

constexpr int kGroups = 23;
constexpr int kGuardSlots = 7;                 // silence before "HI HI"
constexpr int kMaxGroupSlots = 19 + kCharGap + 19 + kWordGap;
constexpr int kHiSlots = 20;                   // "HI " with its word gap
constexpr double kInfeasible = -1e3;           // log-likelihood of a frame that cannot fit before the next
constexpr double kMaxSnrDb = 40;               // the summary's SNR, at most
constexpr double kNegInf = -std::numeric_limits<double>::infinity();

// On/off pattern of dit slots for a text of Morse codes.
void AppendCode(std::string_view code, std::vector<char>& slots) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (i > 0) slots.push_back(0);
    slots.insert(slots.end(), code[i] == '-' ? kDahSlots : kDitSlots, 1);
  }
}

std::vector<char> HiHiSlots() {
  std::vector<char> s;
  AppendCode("....", s);
  s.insert(s.end(), kCharGap, 0);
  AppendCode("..", s);
  s.insert(s.end(), kWordGap, 0);
  AppendCode("....", s);
  s.insert(s.end(), kCharGap, 0);
  AppendCode("..", s);
  return s;
}

const std::vector<char>& HiHi() {
  static const std::vector<char> slots = HiHiSlots();
  return slots;
}

int HiHiDataOffset() { return static_cast<int>(HiHi().size()) + kWordGap; }

// MRV_LISTEN_DEBUG set in the environment: the speed and every frame looked
// at (where, how well it agrees, what it reads) on standard error.
// Periodograms of the keying edges the look-ahead holds.
int LookaheadPeriodograms(double rate) {
  const KeyingSpeed probe(rate, 1);
  return std::max(1, static_cast<int>(std::ceil((Tuned().lookaheadSec - probe.PeriodogramSec()) / probe.PeriodogramStepSec())) + 1);
}

bool Debug() {
  static const bool on = std::getenv("MRV_LISTEN_DEBUG") != nullptr;
  return on;
}

// What one frame's dit slots say: the slot sums and the model of the signal.
struct FrameSlots {
  int first = -kGuardSlots;  // slot index of sums[0] relative to "HI HI"
  std::vector<Complex> sums;
  std::vector<char> seen;     // the slot lies inside the recording
  std::vector<double> u;      // |sum|^2 / (dit * noise)
  std::vector<double> rho;    // key-down energy of a slot over the noise, locally
  std::vector<double> on;     // how likely each slot is key-down, for the estimates
  double noise = 1;           // noise power per sample
  double dit = 1;
  double rate = 1;            // of the baseband, Hz
  std::vector<double> turn;   // phase turn per slot, locally (residual tone offset)
};

}  // namespace

BeaconSearch::BeaconSearch(double rate)
    : rate_(rate), residual_(rate), speed_(rate, LookaheadPeriodograms(rate)) {}

double BeaconSearch::Wpm() const { return dit_ > 0 ? 1.2 * rate_ / dit_ : 0; }

void BeaconSearch::Push(const Complex* z, const uint8_t* heard, std::size_t n) {
  // The residual tone gives its samples back late: the marks wait beside them.
  if (heard != nullptr) pendingHeard_.insert(pendingHeard_.end(), heard, heard + n);
  else pendingHeard_.insert(pendingHeard_.end(), n, 1);
  corrected_.clear();
  residual_.Push(z, n, corrected_);
  Append(corrected_.data(), corrected_.size());
}

void BeaconSearch::Append(const Complex* z, std::size_t n) {
  if (n == 0) return;
  speed_.Push(z, n);
  if (cumulative_.empty()) {
    cumulative_.push_back(0);
    unheard_.push_back(0);
  }
  const std::size_t marks = std::min(n, pendingHeard_.size());
  for (std::size_t j = 0; j < n; ++j) {
    cumulative_.push_back(cumulative_.back() + std::complex<double>(z[j]));
    unheard_.push_back(unheard_.back() + (j < marks && pendingHeard_[j] == 0 ? 1 : 0));
  }
  pendingHeard_.erase(pendingHeard_.begin(), pendingHeard_.begin() + static_cast<std::ptrdiff_t>(marks));
  if (speed_.Periodograms() != spectraSeen_) {
    spectraSeen_ = speed_.Periodograms();
    FollowSpeed(false);
  }
  if (dit_ > 0) Scan(false);
  // Before any speed is known nothing is scanned: the last stretch the first
  // speed is found over is all that is kept.
  if (dit_ == 0) DropBefore(static_cast<double>(End()) - Tuned().lookaheadSec * rate_);
}

void BeaconSearch::Finish() {
  corrected_.clear();
  residual_.Finish(corrected_);
  Append(corrected_.data(), corrected_.size());
  speed_.Finish();
  FollowSpeed(true);
  // Each change of speed found since the last frame is scanned again.
  for (int pass = 0; dit_ > 0 && pass < 4; ++pass) {
    Scan(true);
    if (!FollowSpeed(true)) break;
  }
}

// The first speed comes from the spectra of the whole look-ahead (or of all
// there is, at the end). Later, where no frame has been kept for a while
// (as long as a few spectra cover; at the end, any spectrum), the spectra
// since the last frame tell whether the keying goes on at another speed
// (another pass): then the scan takes that speed and goes back to there.
bool BeaconSearch::FollowSpeed(bool final) {
  const ListenSettings& t = Tuned();
  if (dit_ == 0) {
    if (!final && static_cast<double>(End()) < t.lookaheadSec * rate_) return false;
    dit_ = speed_.DitSince(0);
    if (Debug() && dit_ > 0) std::fprintf(stderr, "speed: dit %.3f samples (%.2f WPM)\n", dit_, Wpm());
    return dit_ > 0;
  }
  const double since = std::max({lastEnd_, static_cast<double>(base_), 0.0});
  const double d = speed_.DitSince(since, final ? 1 : t.followPeriodograms);
  if (d <= 0 || std::abs(d / dit_ - 1) < t.speedChange) return false;
  if (Debug()) std::fprintf(stderr, "speed: dit %.3f -> %.3f samples from %.2f s\n", dit_, d, since / rate_);
  dit_ = d;
  scanPos_ = since + kGuardSlots * d;
  return true;
}

// Drops the baseband before absolute sample `keep`, in large steps (moving
// the rest costs as much as what is dropped at most).
void BeaconSearch::DropBefore(double keep) {
  const int64_t k = static_cast<int64_t>(keep);
  if (k <= base_) return;
  const std::size_t kept = Kept();
  const std::size_t drop = static_cast<std::size_t>(std::min<int64_t>(k - base_, static_cast<int64_t>(kept)));
  if (drop < kept / 2 && drop < (std::size_t{1} << 16)) return;
  cumulative_.erase(cumulative_.begin(), cumulative_.begin() + static_cast<std::ptrdiff_t>(drop));
  unheard_.erase(unheard_.begin(), unheard_.begin() + static_cast<std::ptrdiff_t>(drop));
  base_ += static_cast<int64_t>(drop);
}

static inline std::complex<double> CumulativeAt(const std::vector<std::complex<double>>& c, int64_t base, double t) {
  const double x = t - static_cast<double>(base);
  const double maxIndex = static_cast<double>(c.size() - 1);
  const double clamped = std::clamp(x, 0.0, maxIndex);
  const std::size_t i = static_cast<std::size_t>(clamped);
  if (i + 1 >= c.size()) return c.back();
  const double f = clamped - static_cast<double>(i);
  return c[i] + (c[i + 1] - c[i]) * f;
}

bool BeaconSearch::Heard(double from, double to) const {
  const auto at = [&](double t) {
    const double x = std::clamp(t - static_cast<double>(base_), 0.0, static_cast<double>(unheard_.size() - 1));
    return unheard_[static_cast<std::size_t>(x)];
  };
  return at(std::ceil(to)) == at(std::floor(from));
}

static inline Complex ToSlot(std::complex<double> s) { return Complex(static_cast<float>(s.real()), static_cast<float>(s.imag())); }

Complex BeaconSearch::SlotSum(double from, double to) const {
  return ToSlot(CumulativeAt(cumulative_, base_, to) - CumulativeAt(cumulative_, base_, from));
}

// Correlation of the slot energies with the "HI HI" pattern (with its
// silence around it): 1 for a clean match, about 0 (within 0.15) for noise.
double BeaconSearch::Detection(double start) const {
  const auto& hi = HiHi();
  const int total = static_cast<int>(hi.size()) + 2 * kGuardSlots;
  double se = 0, st = 0, see = 0, stt = 0, set = 0;
  // Each slot ends where the next begins: the running sum is read once at each.
  std::complex<double> from = CumulativeAt(cumulative_, base_, start + -kGuardSlots * dit_);
  for (int k = -kGuardSlots; k < total - kGuardSlots; ++k) {
    const std::complex<double> to = CumulativeAt(cumulative_, base_, start + (k + 1) * dit_);
    const double e = std::norm(ToSlot(to - from));
    from = to;
    const double t = k >= 0 && k < static_cast<int>(hi.size()) && hi[static_cast<std::size_t>(k)] ? 1 : 0;
    se += e;
    st += t;
    see += e * e;
    stt += t * t;
    set += e * t;
  }
  const double n = total;
  const double cov = set - se * st / n, ve = see - se * se / n, vt = stt - st * st / n;
  return ve > 0 ? cov / std::sqrt(ve * vt) : 0;
}

double BeaconSearch::StrongestHiHi(double from, double to, double last, double step, double& contrast) const {
  double at = -1;
  for (double s = from; s <= std::min(to, last); s += step) {
    const double c = Detection(s);
    if (c > contrast) {
      contrast = c;
      at = s;
    }
  }
  return at;
}

void BeaconSearch::Scan(bool final) {
  const double frameSlots = HiHiDataOffset() + kGroups * kMaxGroupSlots + 2 * kGuardSlots;
  const double step = std::max(1.0, dit_ / 8);
  const double end = static_cast<double>(End());
  // A frame's leading word space lies in what is kept, or before the
  // recording's first sample (a recording may begin just before "HI HI").
  const double earliest = base_ > 0 ? static_cast<double>(base_) + kGuardSlots * dit_ : 0.0;
  scanPos_ = std::max(scanPos_, earliest);
  while (true) {
    const double need = final ? scanPos_ + (HiHi().size() + kGuardSlots) * dit_ : scanPos_ + frameSlots * dit_;
    if (need > end) break;
    double contrast = Detection(scanPos_);
    // Frames follow each other: just after one, the next "HI HI" is looked
    // at from a weaker correlation on (a fade must not hide it).
    if (contrast < (scanPos_ < expectUntil_ ? Tuned().detectNext : Tuned().detectContrast)) {
      scanPos_ += step;
      continue;
    }
    // The best alignment within a few slots. Noise alone can start a look
    // up to a "HI HI"'s length before the pattern, where only a part of it
    // overlaps its own shifted copy (its second "HI" on the first): the
    // look goes on a "HI HI"'s length beyond the best alignment so far.
    const double reach = (HiHi().size() + kGuardSlots) * dit_;
    double best = scanPos_;
    for (double s = scanPos_ + step; s < best + reach; s += step) {
      const double c = Detection(s);
      if (c > contrast) {
        contrast = c;
        best = s;
      }
    }
    if (Debug()) std::fprintf(stderr, "candidate at %.2f s (scan from %.2f s), contrast %.3f\n", best / rate_, scanPos_ / rate_, contrast);
    // Every start decoded in this look is a candidate; frame placement keeps
    // the ones that do not overlap and explain the most.
    std::vector<Candidate> looked;
    const bool placedUnderPitches = Tuned().keyerPitches == 1;
    looked.push_back(DecodeAt(best, placedUnderPitches));
    // The candidate that explains the most so far.
    const auto strongest = [&]() -> const Candidate& {
      return *std::max_element(looked.begin(), looked.end(),
                               [](const Candidate& a, const Candidate& b) { return a.frame.score < b.frame.score; });
    };
    // A start is looked at only where the frame from it can be decided.
    const double reachEnd = end - (final ? HiHi().size() + kGuardSlots : frameSlots) * dit_;
    // "HI HI" overlaps its own copy one "HI " (20 slots) away: a frame whose
    // first "HI" lies in a fade correlates about as well one "HI " late, and
    // noise before a frame can make the look start one "HI " early. The
    // starts one "HI " either way are candidates as well.
    for (const double shift : {-kHiSlots * dit_, kHiSlots * dit_}) {
      const double from = std::max({best + shift - 0.5 * dit_, earliest,
                                    lastEnd_ + kGuardSlots * dit_});
      // Only a start that correlates nearly as well is worth the decision.
      double atContrast = std::max(Tuned().detectNext, contrast - Tuned().closeHiHi);
      const double at = StrongestHiHi(from, best + shift + 0.5 * dit_, reachEnd, step, atContrast);
      if (at < 0) continue;
      if (Debug()) std::fprintf(stderr, "look one \"HI \" away at %.2f s, contrast %.3f\n", at / rate_, atContrast);
      looked.push_back(DecodeAt(at, placedUnderPitches));
    }
    // A start that explains the frame's data but lays its "HI HI" on the
    // noise before it (a look begun in a noisy lead ends within reach of the
    // first correlation that passes) stands against the frame's own "HI HI"
    // later within its extent, which correlates better.
    for (int hop = 0; hop < 3 && strongest().frame.score >= FrameBar(strongest().heardGroups); ++hop) {
      const double was = strongest().frame.score;
      const double from = strongest().frame.startSec * rate_;
      const double to = strongest().frame.endSec * rate_ - HiHi().size() * dit_;
      double atContrast = Detection(from) + Tuned().betterHiHi;
      const double at = StrongestHiHi(from + 2 * dit_, to, reachEnd, step, atContrast);
      if (at < 0) break;
      if (Debug()) std::fprintf(stderr, "a better \"HI HI\" inside at %.2f s, contrast %.3f\n", at / rate_, atContrast);
      looked.push_back(DecodeAt(at, placedUnderPitches));
      if (looked.back().frame.score <= was) break;
    }
    // A start laid on what comes before a frame (noise, the pause) leaves
    // the first groups undecided and the frame's own data shifted by as many:
    // where the strongest candidate's first groups are undecided, the starts
    // that make its first decided group (or the one before) the frame's
    // first are candidates as well.
    {
      const Candidate& lead = strongest();
      const std::string& line = lead.frame.line;  // "HI HI" and the groups, three characters each
      const auto undecided = [&](int g) {
        const std::size_t at = 6 + 3 * static_cast<std::size_t>(g);
        return at + 1 < line.size() && (line[at] == '?' || line[at + 1] == '?');
      };
      int unsure = 0;
      while (unsure < kGroups - 1 && undecided(unsure)) ++unsure;
      // What the loop needs of the lead is copied: each look appended to
      // `looked` may move it.
      const std::vector<double> starts = lead.groupStarts;
      const bool leadPasses = lead.frame.score >= FrameBar(lead.heardGroups);
      // (A frame undecided for more than half its groups is no frame to move.)
      for (int k : {unsure, unsure - 1}) {
        if (!leadPasses || unsure > kGroups / 2) break;
        if (k < 1 || static_cast<std::size_t>(k) >= starts.size()) continue;
        const double at = starts[static_cast<std::size_t>(k)] - HiHiDataOffset() * dit_;
        if (at > reachEnd) continue;
        if (Debug()) std::fprintf(stderr, "look %d groups on at %.2f s\n", k, at / rate_);
        looked.push_back(DecodeAt(at, placedUnderPitches));
      }
    }
    // Frames may follow each other a word space apart: the start straight
    // after the last frame kept is a candidate of its own, whatever its
    // "HI HI" correlates (it may lie in a fade, and the look then begins
    // groups into the frame and lays "HI HI" on its data).
    if (adjacentAt_ >= 0) {
      const double at = adjacentAt_;
      adjacentAt_ = -1;
      if (best > at + dit_ && at <= reachEnd) {
        if (Debug()) std::fprintf(stderr, "look straight after the last frame at %.2f s\n", at / rate_);
        looked.push_back(DecodeAt(at, placedUnderPitches));
      }
    }
    // Each candidate by how far its ratio clears its own bar. Of the
    // candidates that noise does not explain, the ones kept are those that
    // other keying explains least: a start one "HI " or a group off reads
    // most of the frame as well as the right one does, against noise, but not
    // against the frame's text read from another start.
    std::vector<FrameCandidate> extents;
    for (const Candidate& c : looked) {
      const double bar = FrameBar(c.heardGroups);
      const bool byKeying = Tuned().otherKeying >= 3 && c.frame.score >= bar;
      extents.push_back({c.frame.startSec * rate_, c.frame.endSec * rate_,
                         byKeying ? std::max(1.0, c.overKeying + Tuned().placementLift) : c.frame.score - bar});
    }
    const std::vector<std::size_t> kept = PlaceFrames(extents, 0);
    // Each kept frame's text, read before the scan's speed and dah follow
    // the frames kept: a frame read again under the keyer's pitches is
    // decoded as its look decoded it the first time.
    std::vector<HeardFrame> read;
    for (const std::size_t k : kept) read.push_back(Tuned().keyerPitches >= 2 ? ReadUnderPitches(looked[k]) : looked[k].frame);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const Candidate& chosen = looked[kept[i]];
      lastEnd_ = chosen.frame.endSec * rate_;
      frames_.push_back(read[i]);
      if (Debug()) std::fprintf(stderr, "kept %.2f-%.2f s\n", chosen.frame.startSec, chosen.frame.endSec);
      // The speed creeps over a pass: each frame's own dit, refined on it,
      // moves the scan's halfway.
      dit_ = 0.5 * (dit_ + chosen.dit);
      dahDits_ = chosen.dahDits;
    }
    if (!kept.empty()) {
      scanPos_ = lastEnd_ + 2 * dit_;
      expectUntil_ = lastEnd_ + Tuned().expectSlots * dit_;
      adjacentAt_ = lastEnd_ + kWordGap * dit_;
    } else {
      scanPos_ = best + dit_;
    }
  }
  // Drop what no frame can need any more, but keep what a change of speed
  // would go back over (since the last frame, up to the look-ahead).
  DropBefore(std::min(scanPos_ - (kGuardSlots + 2) * dit_,
                      std::max(lastEnd_, static_cast<double>(End()) - Tuned().lookaheadSec * rate_)));
}

namespace {

// Fits the noise and the local key-down level to the slot energies: a mixture
// of noise slots (exponential energy) and key-down slots (Rician energy), by
// expectation-maximisation, when known is empty; from known key-down slots
// otherwise.
void FitLevels(FrameSlots& f, const std::vector<char>* known, std::size_t limit) {
  const std::size_t n = f.sums.size();
  std::vector<double> e(n, 0);
  std::vector<double> observed;
  for (std::size_t k = 0; k < n; ++k) {
    if (!f.seen[k]) continue;
    e[k] = std::norm(f.sums[k]) / f.dit;
    observed.push_back(e[k]);
  }
  if (observed.size() < 20) {
    f.noise = 1;
    f.u.assign(n, 0);
    f.rho.assign(n, 0);
    f.on.assign(n, 0);
    return;
  }
  f.on.assign(n, 0);
  double noise = 0;
  if (known != nullptr) {
    // The median of the silent slots: a few key-down slots taken for silent
    // ones (where the decision was wrong) hardly move it.
    std::vector<double> silent;
    for (std::size_t k = 0; k < std::min(n, limit); ++k) {
      if (!f.seen[k]) continue;
      f.on[k] = (*known)[k];
      if (!(*known)[k]) silent.push_back(e[k]);
    }
    if (silent.empty()) {
      noise = 1;
    } else {
      std::nth_element(silent.begin(), silent.begin() + static_cast<std::ptrdiff_t>(silent.size() / 2), silent.end());
      noise = silent[silent.size() / 2] / std::log(2.0);
    }
  } else {
    std::vector<double> sorted = observed;
    std::sort(sorted.begin(), sorted.end());
    noise = sorted[sorted.size() * 3 / 10] / 0.357;
    const double quarter = sorted[sorted.size() / 4];
    double rho = std::max(0.5, sorted[sorted.size() * 9 / 10] / noise - 1);
    double share = 0.4;
    for (int round = 0; round < 20; ++round) {
      double w0 = 0, s0 = 0, w1 = 0, s1 = 0;
      const double logOn = std::log(share), logOff = std::log(1 - share);
      for (std::size_t k = 0; k < n; ++k) {
        if (!f.seen[k]) continue;
        const double x = e[k] / noise;
        const double l1 = logOn - x - rho + LogI0(2 * std::sqrt(rho * x));
        const double l0 = logOff - x;
        const double p = 1 / (1 + std::exp(std::clamp(l0 - l1, -50.0, 50.0)));
        f.on[k] = p;
        w1 += p;
        s1 += p * e[k];
        w0 += 1 - p;
        s0 += (1 - p) * e[k];
      }
      if (w0 < 1 || w1 < 1) break;
      // The noise from the lowest quarter of the slots, which are silent ones
      // even where the fading makes key-down slots weak: that quarter is the
      // lowest 0.25 / silent share of the silent slots' exponential energies.
      const double silentShare = std::max(0.3, w0 / (w0 + w1));
      noise = quarter / -std::log(1 - 0.25 / silentShare);
      (void)s0;
      rho = std::max(0.05, s1 / w1 / noise - 1);
      share = std::clamp(w1 / (w0 + w1), 0.05, 0.95);
    }
  }
  // A key-down slot far above the noise says no more than one at Tuned().maxSlotSnr:
  // on a clean recording the silent slots hold only what the keying's edges
  // spill over, and a grid a few samples off must not make every slot a
  // certainty against the rest.
  double onWeight = 0, onEnergy = 0;
  for (std::size_t k = 0; k < n; ++k) {
    onWeight += f.on[k];
    onEnergy += f.on[k] * e[k];
  }
  if (onWeight > 1) noise = std::max(noise, onEnergy / onWeight / Tuned().maxSlotSnr);
  f.noise = std::max(noise, 1e-30);
  f.u.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) f.u[k] = e[k] / f.noise;
  // The key-down level follows the fading: averaged over the key-down slots
  // nearby, weighted down linearly with the distance (a box as long would
  // flatten a fade that is not much longer, and overstate the level in its
  // troughs, where key-down slots then read as key-up). A box over half the
  // reach, twice, is that triangle.
  f.rho.assign(n, 0);
  const int half = std::max(5, static_cast<int>(Tuned().levelSec * f.rate / f.dit) / 2);
  std::vector<double> weight(n), excess(n), c(n + 1);
  for (std::size_t k = 0; k < n; ++k) {
    weight[k] = f.on[k];
    excess[k] = f.on[k] * (f.u[k] - 1);
  }
  const auto box = [&](std::vector<double>& v) {
    for (std::size_t k = 0; k < n; ++k) c[k + 1] = c[k] + v[k];
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t lo = k >= static_cast<std::size_t>(half) ? k - half : 0, hi = std::min(n, k + half + 1);
      v[k] = c[hi] - c[lo];
    }
  };
  for (int pass = 0; pass < 2; ++pass) {
    box(weight);
    box(excess);
  }
  // At least half a key-down slot's worth of weight, the triangle's peak
  // weight being 2 * half + 1 (with a level over about a second, two slots'
  // worth left the last characters of a frame without a level).
  const double least = 0.5 * (2 * half + 1);
  for (std::size_t k = 0; k < n; ++k) f.rho[k] = weight[k] > least ? std::max(0.05, excess[k] / weight[k]) : 0.05;
}

// Residual tone offset as a phase turn per slot, from neighbouring key-down slots.
void FitTurn(FrameSlots& f, const std::vector<char>& known) {
  const std::size_t n = f.sums.size();
  std::vector<std::complex<double>> c(n + 1, 0);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    std::complex<double> d = 0;
    if (known[k] && known[k + 1] && f.seen[k + 1]) d = std::complex<double>(f.sums[k + 1]) * std::conj(std::complex<double>(f.sums[k]));
    c[k + 1] = c[k] + d;
  }
  c[n] = c[n - 1];
  f.turn.assign(n, 0);
  const std::size_t w = 60;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t lo = k >= w ? k - w : 0, hi = std::min(n, k + w + 1);
    const std::complex<double> d = c[hi] - c[lo];
    f.turn[k] = std::abs(d) > 0 ? std::arg(d) : 0;
  }
}

// Key-down tone power over the noise power in 3 kHz: the mean energy of the
// decided key-down slots over that of the key-up slots with key-up
// neighbours (the keying's edges spill into the slots next to them).
double SnrDb(const FrameSlots& f, const std::vector<char>& known, int last, double rate) {
  double on = 0, off = 0;
  int ons = 0, offs = 0;
  for (int i = 1; i + 1 < last; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (!f.seen[k]) continue;
    const double e = std::norm(f.sums[k]) / f.dit;  // power a sample, times the dit
    if (known[k]) {
      on += e;
      ++ons;
    } else if (!known[k - 1] && !known[k + 1]) {
      off += e;
      ++offs;
    }
  }
  if (ons == 0 || offs == 0) return 0;
  const double noisePerSample = off / offs, tone = std::max(0.0, on / ons - noisePerSample) / f.dit;
  if (noisePerSample <= 0) return kMaxSnrDb;
  // The baseband's noise power per sample spreads over its rate.
  const double snr = tone / (noisePerSample * 3000 / rate);
  return std::min(kMaxSnrDb, 10 * std::log10(std::max(1e-6, snr)));
}

}  // namespace

namespace {

// How much better "a frame starts here" explains the slots from its leading
// word space to its last element than "no frame". The frame's known slots
// ("HI HI" and the gaps around it) count as they are; its data counts as the
// forward pass's sum over every value of the 23 groups, each value as likely
// as any other (1/256 a group), read from the marks `dit` and `dah` on the
// grid of `shape`. "No frame" is the stronger of all key-up and a coin's
// toss a slot; in overKeying, the ratio against other keying as well
// (FrameOverOtherKeying: other text on this grid, keying at another speed,
// a coin, silence), which a frame read from a wrong start or another
// station's text does not beat (otherKeying; with 1 that is the ratio).
double FrameLlr(const FrameSlots& f, const std::vector<char>& known, int dataIndex, int last, const FrameDecision& d,
                const std::vector<double>& dit, const std::vector<double>& dah, const KeyingShape& shape, double* overKeying = nullptr) {
  double known_ = 0, coin = 0;
  const bool otherKeying = Tuned().otherKeying > 0;
  std::vector<double> slotLlr;  // what other keying is scored on
  for (int i = 0; i < std::min(last, static_cast<int>(f.sums.size())); ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const double l = f.seen[k] ? RicianLlr(f.rho[k], f.u[k]) : 0;
    if (otherKeying) slotLlr.push_back(l);
    if (!f.seen[k]) continue;
    if (i < dataIndex && known[k]) known_ += l;
    coin += CoinLlr(l);
  }
  const double againstKeyUp = known_ + d.logZ - kGroups * std::log(256.0);
  const double againstNoise = againstKeyUp - std::max(0.0, coin);
  if (!otherKeying) return againstNoise;
  const double againstKeying =
      FrameOverOtherKeying({slotLlr, static_cast<std::size_t>(dataIndex), dit, dah, static_cast<std::size_t>(std::max(0, d.end)), shape},
                           {known_, d.logZ, kGroups}, Tuned().otherLetters);
  if (Debug()) std::fprintf(stderr, "  against noise %.1f, against other keying %.1f\n", againstNoise, againstKeying);
  if (overKeying != nullptr) *overKeying = againstKeying;
  if (Tuned().otherKeying == 1) return againstKeying;
  // Other keying as a veto: a frame that other keying explains clearly
  // better is none, whatever it gains over noise; the others keep that gain.
  const double veto = Tuned().otherKeyingVeto;
  return veto > 0 && againstKeying < -veto ? std::min(againstNoise, againstKeying) : againstNoise;
}

}  // namespace

namespace {

// Whether most of the slots that units [from, to) of the data cover were
// heard: inside the recording, and not in a dropout. What lies beyond the
// recording's end (the decision lays those groups past its grid) or in
// digital silence is not.
bool MostlyHeard(const FrameSlots& f, int dataIndex, int units, int from, int to) {
  const int slots = static_cast<int>(f.seen.size());
  const int a = dataIndex + from / units, b = dataIndex + (to + units - 1) / units;
  int seen = 0;
  for (int i = std::max(0, a); i < std::min(slots, b); ++i) seen += f.seen[static_cast<std::size_t>(i)];
  return b > a && 2 * seen >= b - a;
}

// For each character of the decided frame (two a group), whether it was
// mostly heard where the decision lays it.
std::vector<char> HeardCharacters(const FrameSlots& f, const FrameDecision& d, int dataIndex, const KeyingShape& shape) {
  const int wordGap = kWordGap * shape.units, charGap = kCharGap * shape.units;
  std::vector<char> heard;
  for (std::size_t g = 0; g < d.starts.size() && g < d.groups.size(); ++g) {
    const int from = d.starts[g], to = g + 1 < d.starts.size() ? d.starts[g + 1] - wordGap : d.end;
    double dits = 0;
    for (char e : kHexMorse[static_cast<std::size_t>(d.groups[g].value >> 4)].code) dits += (dits > 0 ? kElementGap : 0) + (e == '-' ? shape.dahDits : kDitSlots);
    const int second = from + static_cast<int>(std::lround(dits * shape.units)) + charGap;
    heard.push_back(MostlyHeard(f, dataIndex, shape.units, from, std::min(second - charGap, to)) ? 1 : 0);
    heard.push_back(MostlyHeard(f, dataIndex, shape.units, std::min(second, to), to) ? 1 : 0);
  }
  return heard;
}

// Groups of the decided frame whose slots were mostly heard.
int HeardGroups(const FrameSlots& f, const FrameDecision& d, int dataIndex, int units, int wordGap) {
  int heard = 0;
  for (std::size_t g = 0; g < d.starts.size(); ++g) {
    const int to = g + 1 < d.starts.size() ? d.starts[g + 1] - wordGap : d.end;
    heard += MostlyHeard(f, dataIndex, units, d.starts[g], to) ? 1 : 0;
  }
  return heard;
}

const char kHexDigits[] = "0123456789ABCDEF";

// The frame's text: each group by its posterior; an unsure group keeps the
// characters that are sure on their own and writes "?" for the others. A
// character that was not heard (heard[2 g + i] == 0) is "?" whatever its
// posterior: across a dropout the posterior says only which values fit its
// length, and that is no reading.
std::string FrameText(const std::vector<GroupDecision>& groups, int& undecided, const std::vector<char>* heard = nullptr) {
  std::string line = "HI HI";
  undecided = 0;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const GroupDecision& g = groups[k];
    line += ' ';
    const auto unheard = [&](std::size_t i) { return heard != nullptr && 2 * k + i < heard->size() && !(*heard)[2 * k + i]; };
    if (unheard(0) || unheard(1)) {
      for (std::size_t i = 0; i < 2; ++i) {
        const auto& post = i == 0 ? g.hiPost : g.loPost;
        const auto best = std::max_element(post.begin(), post.end());
        if (!unheard(i) && *best >= Tuned().charSure) {
          line += kHexDigits[best - post.begin()];
        } else {
          line += '?';
          ++undecided;
        }
      }
      continue;
    }
    if (g.posterior >= Tuned().groupSure) {
      line += kHexDigits[g.value >> 4];
      line += kHexDigits[g.value & 15];
      continue;
    }
    for (const auto* post : {&g.hiPost, &g.loPost}) {
      const auto best = std::max_element(post->begin(), post->end());
      if (*best >= Tuned().charSure) {
        line += kHexDigits[best - post->begin()];
      } else {
        line += '?';
        ++undecided;
      }
    }
  }
  return line;
}

// Each group's posterior as the mixture of two decisions' (the weight of
// the first wa, of the second 1 - wa). Each character's posteriors mix
// exactly; of the whole group's 256 only each decision's likeliest value is
// kept, so a value's posterior under the decision that did not choose it is
// bounded below by how its two characters' posteriors overlap (at least
// hi + lo - 1): the value written is the one of the two likeliest whose
// mixture is the larger by those bounds, with that as its posterior (a
// group is never written surer than the two decisions make it).
std::vector<GroupDecision> MixGroups(const std::vector<GroupDecision>& a, const std::vector<GroupDecision>& b, double wa) {
  if (a.size() != b.size()) return b;
  std::vector<GroupDecision> mixed(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    GroupDecision& m = mixed[k];
    for (std::size_t c = 0; c < 16; ++c) {
      m.hiPost[c] = wa * a[k].hiPost[c] + (1 - wa) * b[k].hiPost[c];
      m.loPost[c] = wa * a[k].loPost[c] + (1 - wa) * b[k].loPost[c];
    }
    const auto least = [](const GroupDecision& g, int v) {
      if (v == g.value) return g.posterior;
      return std::max(0.0, g.hiPost[static_cast<std::size_t>(v >> 4)] + g.loPost[static_cast<std::size_t>(v & 15)] - 1);
    };
    for (const int v : {a[k].value, b[k].value}) {
      const double p = wa * least(a[k], v) + (1 - wa) * least(b[k], v);
      if (p > m.posterior) {
        m.posterior = p;
        m.value = v;
      }
    }
  }
  return mixed;
}

}  // namespace

HeardFrame BeaconSearch::ReadUnderPitches(const Candidate& placed) {
  if (std::abs(placed.dahDits - 3) <= Tuned().bookDahReach && std::abs(placed.weightDits) <= Tuned().bookWeightReach) return placed.frame;
  const Candidate pitched = DecodeAt(placed.lookStart, true, true);
  HeardFrame frame = placed.frame;
  // Pitches no clearer than the book's (their gain below pitchGain) leave
  // the frame decided under the timing it was placed with: decided again,
  // it differs only by the noise in the weighting measured.
  if (!pitched.retimed) return frame;
  const double mixture = Tuned().timingMixture;
  if (mixture <= 0) {
    frame.line = pitched.frame.line;
    frame.undecided = pitched.frame.undecided;
  } else {
    // Either decision's weight: equal (1), or by how much better each
    // explains the frame's extent than no frame does (2).
    const double wPlaced = mixture >= 2 ? 1 / (1 + std::exp(std::clamp(pitched.frame.score - placed.frame.score, -50.0, 50.0))) : 0.5;
    std::vector<char> heard = pitched.heardCharacters;
    for (std::size_t i = 0; i < heard.size() && i < placed.heardCharacters.size(); ++i) heard[i] = heard[i] && placed.heardCharacters[i];
    frame.line = FrameText(MixGroups(placed.groups, pitched.groups, wPlaced), frame.undecided, &heard);
  }
  if (Debug()) std::fprintf(stderr, "read under the pitches (llr %.1f, placed %.1f): %s\n", pitched.frame.score, placed.frame.score, frame.line.c_str());
  return frame;
}

BeaconSearch::Candidate BeaconSearch::DecodeAt(double start, bool measurePitches, bool onlyRetimed) {
  const double lookStart = start;
  const int dataOffset = HiHiDataOffset();
  const int slots = kGuardSlots + dataOffset + kGroups * kMaxGroupSlots + kGuardSlots;
  const auto& hihi = HiHi();
  const double end = static_cast<double>(End());
  Lattice lat{start, dit_};
  FrameSlots f;
  const auto fill = [&](const Lattice& l) {
    f.dit = l.dit;
    f.rate = rate_;
    f.sums.assign(static_cast<std::size_t>(slots), Complex(0, 0));
    f.seen.assign(f.sums.size(), 0);
    for (int i = 0; i < slots; ++i) {
      const double a = l.start + (i + f.first) * l.dit, b = a + l.dit;
      if (a < static_cast<double>(base_) || b > end || !Heard(a, b)) continue;
      f.sums[static_cast<std::size_t>(i)] = SlotSum(a, b);
      f.seen[static_cast<std::size_t>(i)] = 1;
    }
  };
  const std::size_t dataIndex = static_cast<std::size_t>(kGuardSlots + dataOffset);
  std::vector<char> known(static_cast<std::size_t>(slots), 0);
  // The first looks decide on a coarse grid (half dits, a gap only ever a
  // half dit off between groups): cheaper, and close enough to say where
  // each group lies; the refined grid then decides on quarter dits near
  // there. (Whole dits and exact gaps lose frames keyed with jitter.)
  KeyingShape fine = shape_;
  fine.charSlack = Tuned().charSlack;
  fine.wordSlack = Tuned().wordSlack;
  const int coarseFactor = 2;
  KeyingShape shape = fine;
  shape.units = fine.units / coarseFactor;
  shape.dah = fine.dah / coarseFactor;
  shape.charSlack = 0;
  shape.wordSlack = 1;
  const auto toFine = [&](FrameDecision& dd) {
    for (auto& r : dd.likely) r = {r.first * coarseFactor, r.second * coarseFactor};
    for (int& st : dd.starts) st *= coarseFactor;
    dd.end *= coarseFactor;
    std::vector<char> keyDown;
    for (char k : dd.keyDown) keyDown.insert(keyDown.end(), coarseFactor, k);
    dd.keyDown = std::move(keyDown);
  };
  int units = shape.units;
  const auto endSlotOf = [&](const FrameDecision& dd) { return (dd.end + units - 1) / units; };
  // The decided frame's key-down slots: "HI HI", and each data slot that its
  // key-down units cover at least half of.
  const auto knownFrom = [&](const FrameDecision& d) {
    std::fill(known.begin(), known.end(), 0);
    for (std::size_t i = 0; i < hihi.size(); ++i) known[kGuardSlots + i] = hihi[i];
    for (std::size_t i = 0; i + dataIndex < known.size(); ++i) {
      int on = 0;
      for (std::size_t q = i * units; q < (i + 1) * units && q < d.keyDown.size(); ++q) on += d.keyDown[q];
      known[dataIndex + i] = 2 * on >= units ? 1 : 0;
    }
  };
  int limit = slots, nextLimit = slots;
  // Where the next frame's "HI HI" bounds this one, the units before it.
  const auto pause = [&]() { return limit < slots ? (limit - static_cast<int>(dataIndex)) * units : 0; };
  // Nothing of this frame lies at or beyond slot `limit`.
  const auto bound = [&](std::vector<double>& ll, int length) {
    const int stop = (limit - static_cast<int>(dataIndex)) * units;
    for (int q = std::max(0, stop - length + 1); q < static_cast<int>(ll.size()); ++q) ll[static_cast<std::size_t>(q)] = -1e4;
  };
  std::vector<double> dit, dah;
  const BasebandView view{[this](double a, double b) { return SlotSum(a, b); },
                          [this, end](double a, double b) { return a >= static_cast<double>(base_) && b <= end && Heard(a, b); }};
  KeyerTiming timing;
  // The group decision's grid over the data, and the keyer's dah on it.
  const auto gridOf = [&](const Lattice& l) {
    ElementGrid grid;
    grid.from = l.start + (static_cast<double>(dataIndex) + f.first) * l.dit;
    grid.dit = l.dit;
    grid.units = units;
    grid.count = (slots - static_cast<int>(dataIndex)) * units;
    grid.firstSlot = dataIndex;
    return grid;
  };
  const auto takeDah = [&](double dahDits) {
    for (KeyingShape* k : {&fine, &shape}) {
      k->dahDits = dahDits;
      k->dah = static_cast<int>(std::lround(dahDits * k->units));
    }
  };
  const auto marks = [&](const Lattice& l, bool coherent) {
    ElementLlrs(view, {&f.rho, &f.turn, f.noise}, gridOf(l), timing, coherent, dit, dah);
    bound(dit, units);
    bound(dah, shape.dah);
  };
  // How well the decided frame explains every slot of "HI HI" and of its
  // data: the mean log-odds of what was heard under it (log 2 at best).
  const auto agreeOf = [&](const FrameDecision& dd, double floor = -50) {
    double sum = 0;
    int counted = 0;
    const int last = std::min(slots, kGuardSlots + dataOffset + endSlotOf(dd));
    for (int i = 0; i < last; ++i) {
      if (!f.seen[static_cast<std::size_t>(i)]) continue;
      const double rho = f.rho[static_cast<std::size_t>(i)];
      const double l = RicianLlr(rho, f.u[static_cast<std::size_t>(i)]);
      const double x = known[static_cast<std::size_t>(i)] ? l : -l;
      sum += std::log(2.0) - std::log1p(std::exp(-std::clamp(x, floor, 50.0)));
      ++counted;
    }
    return counted > 0 ? sum / counted : -1.0;
  };
  // The keyer's own dah, from the runs over the frame's extent (the levels
  // fitted without a decision), before the first look decides.
  bool timed = false;
  const auto measureTiming = [&]() {
    timed = true;
    std::vector<double> downs, ups;
    const double from = lat.start + f.first * lat.dit;
    KeyingRuns(view, {&f.rho, nullptr, f.noise}, from, std::min(end, from + slots * lat.dit), lat.dit, downs, ups);
    // The first looks take the runs' dah only: their weighting leans with
    // the level they were read at (a fade the level does not follow makes
    // every run in it shorter), and the likelihood measures it after them.
    timing = EstimateKeyerTiming(downs, ups);
    const double runsWeighting = timing.weightDits;
    timing.weightDits = 0;
    // Noise breaks dahs into shorter runs: the dah measured on the frame
    // before, by its likelihood, is the better one while the runs agree
    // with it (the same keyer).
    if (dahDits_ > 0 && std::abs(timing.dahDits - dahDits_) < Tuned().sameKeyerDah) timing.dahDits = dahDits_;
    // Else a dah the runs put near three dits is the book's for the first
    // looks: noise spreads their measure that far, and a first look on the
    // book's grid lets the likelihood measure the dah after it.
    else if (std::abs(timing.dahDits - kDahSlots) < Tuned().bookDahRuns) timing.dahDits = kDahSlots;
    takeDah(timing.dahDits);
    if (Debug()) std::fprintf(stderr, "  keying: %zu down and %zu up runs, dah %.3f dits, weighting %.3f dits\n", downs.size(), ups.size(), timing.dahDits, runsWeighting);
  };
  // The first looks differ only in where the frame must end: the slot sums,
  // the levels (fitted without a decision) and the marks up to that bound are
  // the first look's, and the look without a bound is the first look itself.
  std::vector<double> openDit, openDah;
  std::optional<FrameDecision> open;
  const auto firstLook = [&](int lim) {
    if (!open) {
      limit = slots;
      fill(lat);
      FitLevels(f, nullptr, static_cast<std::size_t>(limit));
      if (!timed) measureTiming();
      marks(lat, false);
      openDit = dit;
      openDah = dah;
    } else {
      dit = openDit;
      dah = openDah;
    }
    limit = lim;
    if (lim == slots && open) {
      knownFrom(*open);
      return *open;
    }
    bound(dit, units);
    bound(dah, shape.dah);
    FrameDecision dd = DecideGroups(dit, dah, shape, Tuned().prune, nullptr, 0, Tuned().pauseKeyUp > 0 ? pause() : 0);
    knownFrom(dd);
    if (!open && lim == slots) open = dd;
    return dd;
  };
  // Before any decision: the grid on which the slot energies are sharpest.
  // Energy spilt across a slot boundary lowers the sum of the squared slot
  // energies whatever the characters are, so its maximum lies where the slots
  // sit on the keying. "HI HI", where the scan put the grid, stays put while
  // the dit changes: a speed a little off moves the end of the frame by slots.
  {
    const int span = std::min(slots, kGuardSlots + dataOffset + kGroups * 28);
    // Each slot ends where the next begins: the running sum is read once at each.
    const auto sharpness = [&](const Lattice& l) {
      double sum = 0;
      double a = l.start + f.first * l.dit;
      std::complex<double> from = CumulativeAt(cumulative_, base_, a);
      for (int i = 0; i < span; ++i) {
        const double b = l.start + (i + 1 + f.first) * l.dit;
        const std::complex<double> to = CumulativeAt(cumulative_, base_, b);
        if (a >= static_cast<double>(base_) && b <= end) {
          const double e = std::norm(ToSlot(to - from));
          sum += e * e;
        }
        a = b;
        from = to;
      }
      return sum;
    };
    const auto search = [&](double ditSpan, double startSpan, int steps) {
      Lattice best = lat;
      double bestScore = sharpness(lat);
      for (int s = -steps; s <= steps; ++s) {
        for (int t = -steps; t <= steps; ++t) {
          Lattice l = lat;
          l.dit += ditSpan * s / steps;
          l.start += startSpan * t / steps;
          const double score = sharpness(l);
          if (score > bestScore) {
            bestScore = score;
            best = l;
          }
        }
      }
      lat = best;
    };
    search(dit_ * 0.003, dit_ * 0.5, 8);
    search(dit_ * 0.0003, dit_ * 0.07, 4);
    start = lat.start;
  }
  FrameDecision d = firstLook(slots);
  // The next frame's "HI HI", when it is in reach, bounds this frame: a
  // position where the pattern correlates and every slot of it (with its
  // silence before) agrees by its log-odds under this frame's levels.
  {
    const auto odds = [&](double s) {
      double sum = 0;
      const int total = static_cast<int>(hihi.size()) + 2 * kGuardSlots;
      for (int k = -kGuardSlots; k < total - kGuardSlots; ++k) {
        const double a = s + k * dit_;
        const int index = std::clamp(static_cast<int>(std::lround((a - start) / dit_)) - f.first, 0, slots - 1);
        const double u = std::norm(SlotSum(a, a + dit_)) / (dit_ * f.noise);
        const double rho = f.rho[static_cast<std::size_t>(index)];
        const double l = RicianLlr(rho, u);
        const bool on = k >= 0 && k < static_cast<int>(hihi.size()) && hihi[static_cast<std::size_t>(k)];
        sum += std::log(2.0) - std::log1p(std::exp(-std::clamp(on ? l : -l, -50.0, 50.0)));
      }
      return sum / total;
    };
    const double from = start + (dataOffset + kGroups * 12) * dit_;
    const double to = std::min(end - (hihi.size() + kGuardSlots) * dit_, start + (slots - 2 * kGuardSlots) * dit_);
    double best = Tuned().nextFrame, at = -1, sharpest = Tuned().nextContrast, sharpestAt = -1;
    for (double s = from; s < to; s += dit_ / 4) {
      const double c = Detection(s);
      if (c < Tuned().detectContrast) continue;
      if (c > sharpest) {
        sharpest = c;
        sharpestAt = s;
      }
      const double o = odds(s);
      if (o > best) {
        best = o;
        at = s;
      }
    }
    // Levels fitted to a frame read wrongly (run on into the next one) can
    // make the next "HI HI" disagree slot by slot; a clear correlation with
    // the pattern is still worth a bounded look.
    if (at < 0) at = sharpestAt;
    if (at > 0) nextLimit = static_cast<int>((at - start) / dit_) + kGuardSlots - 1;
    if (Debug() && at > 0) std::fprintf(stderr, "  next \"HI HI\" at %.2f s bounds at slot %d\n", at / rate_, nextLimit);
  }
  if (nextLimit < slots) {
    // A frame that ends before what looks like the next "HI HI", if that
    // explains what was heard better.
    const double open = agreeOf(d);
    FrameDecision bounded = firstLook(nextLimit);
    if (bounded.logZ > kInfeasible && agreeOf(bounded) >= open - 0.01) {
      d = std::move(bounded);
    } else {
      d = firstLook(slots);
    }
  }
  if (Debug()) {
    int u0 = 0;
    std::fprintf(stderr, "  first look at %.2f s: noise %.3g llr %.1f %s\n", start / rate_, f.noise,
                 FrameLlr(f, known, static_cast<int>(dataIndex), kGuardSlots + dataOffset + endSlotOf(d), d, dit, dah, shape), FrameText(d.groups, u0).c_str());
  }

  // The grid of this frame, refined against the decided key-down slots.
  const auto agreement = [&](const Lattice& l) {
    double sum = 0;
    const int last = kGuardSlots + dataOffset + endSlotOf(d) + 2;
    double a = l.start + f.first * l.dit;
    std::complex<double> from = CumulativeAt(cumulative_, base_, a);
    for (int i = 0; i < std::min(slots, last); ++i) {
      const double b = l.start + (i + 1 + f.first) * l.dit;
      const std::complex<double> to = CumulativeAt(cumulative_, base_, b);
      if (a >= static_cast<double>(base_) && b <= end) {
        const double e = std::norm(ToSlot(to - from));
        sum += known[static_cast<std::size_t>(i)] ? e : -e;
      }
      a = b;
      from = to;
    }
    return sum;
  };
  const auto refine = [&](double Lattice::*field, double span, int steps) {
    Lattice best = lat;
    double bestScore = agreement(lat);
    for (int s = -steps; s <= steps; ++s) {
      if (s == 0) continue;
      Lattice l = lat;
      l.*field += span * s / steps;
      const double score = agreement(l);
      if (score > bestScore) {
        bestScore = score;
        best = l;
      }
    }
    lat = best;
  };
  toFine(d);
  shape = fine;
  units = shape.units;
  // The timing under which the frame as decided is likeliest. The keyer's
  // dit is the grid's from then on: the decided frame is laid on the grid
  // it gives (over the same stretch, from the same start).
  const auto measure = [&]() {
    if (Tuned().likelihoodTiming > 0) timing = LikeliestTiming(view, {&f.rho, nullptr, f.noise}, gridOf(lat), timing, d.keyDown);
    if (Debug()) {
      std::fprintf(stderr, "  by the likelihood: weighting %.3f (a dah %.3f), lead %.3f, dah %.3f dits, dit %.4f of the grid's\n",
                   timing.weightDits, timing.dahWeightDits, timing.leadDits, timing.dahDits, timing.ditScale);
    }
    // Measured again after the second decision, the dit stays within
    // ditReach of the scan's (further, the frame is not keyed at this speed).
    timing.ditScale = std::clamp(timing.ditScale, (1 - Tuned().ditReach) * dit_ / lat.dit, (1 + Tuned().ditReach) * dit_ / lat.dit);
    if (timing.ditScale != 1) {
      // The decided frame stays where it was in time: its units count from
      // the data's first, so that is what stays put, and "HI HI" (keyed in
      // dits alone) is laid the new dits before it. Kept at "HI HI"'s start
      // instead, the data moved by 40 times the change of the dit (nearly
      // a dit where a dah of 3.3 dits made the grid's dit 2.5 % long) and
      // the first group, held to the grid's first unit, was read wrong or
      // as two.
      const double dataFrom = lat.start + (static_cast<double>(dataIndex) + f.first) * lat.dit;
      const double bound = lat.start + (limit + f.first) * lat.dit;
      lat.dit *= timing.ditScale;
      lat.start = dataFrom - (static_cast<double>(dataIndex) + f.first) * lat.dit;
      StretchUnits(d, timing.ditScale);
      // The bound of the frame stays where it was in time.
      if (limit < slots) limit = static_cast<int>(std::floor((bound - lat.start) / lat.dit)) - f.first;
      timing.leadDits /= timing.ditScale;
      timing.ditScale = 1;
      knownFrom(d);
    }
    takeDah(timing.dahDits);
  };
  const double firstDah = timing.dahDits, firstDit = lat.dit;
  if (measurePitches) {
    measure();
  } else {
    if (Tuned().likelihoodTiming > 0) timing = LikeliestTimingStartsHeld(view, {&f.rho, nullptr, f.noise}, gridOf(lat), timing, d.keyDown);
    takeDah(timing.dahDits);
    if (Debug()) std::fprintf(stderr, "  by the likelihood: weighting %.3f (a dah %.3f), lead %.3f, dah %.3f dits\n", timing.weightDits, timing.dahWeightDits, timing.leadDits, timing.dahDits);
  }
  // The first look decided on the runs' dah and the book's weighting and
  // lead; a keyer far from those (key-down short, a long dah) can make it
  // read a group as two and drop one elsewhere, which the looks near its
  // groups never undo. Decided again on the coarse grid, from scratch,
  // under the keyer's timing, which is then measured again on that (a first
  // look far off measures it roughly); only where the timing moved from the
  // one the first look decided with.
  const bool retimed = measurePitches && (std::abs(lat.dit / firstDit - 1) > 0.002 || std::abs(timing.dahDits - firstDah) > 0.05);
  // A frame read again only for what the pitches change needs no more.
  if (onlyRetimed && !retimed) return {};
  if (retimed && Tuned().redecide > 0) {
    // The data begin a word space after "HI HI", which is keyed in dits
    // alone: on the keyer's dit it lies where its slots agree best with
    // its pattern, and the decision from scratch holds its first group
    // there. (The first look's data begin 40 of its own dits after where
    // it put "HI HI", or where its data agreed best: on a grid whose dit is
    // the frame's mean pitch either lies up to a dit off, and the first
    // group, held to the grid's first unit, was read wrong or as two.)
    if (Tuned().pitchesHiHiStart > 0) {
      const int span = kGuardSlots + static_cast<int>(hihi.size()) + kWordGap;
      const auto hiHiAgreement = [&](double s) {
        double sum = 0;
        std::complex<double> from = CumulativeAt(cumulative_, base_, s + f.first * lat.dit);
        for (int i = 0; i < span; ++i) {
          const double a = s + (i + f.first) * lat.dit, b = a + lat.dit;
          const std::complex<double> to = CumulativeAt(cumulative_, base_, b);
          const double e = std::norm(ToSlot(to - from));
          from = to;
          if (a < static_cast<double>(base_) || b > end || !Heard(a, b)) continue;
          const int k = i - kGuardSlots;
          sum += k >= 0 && k < static_cast<int>(hihi.size()) && hihi[static_cast<std::size_t>(k)] ? e : -e;
        }
        return sum;
      };
      double bestStart = lat.start, bestAgreement = hiHiAgreement(lat.start);
      for (int step = -24; step <= 24; ++step) {
        const double s0 = lat.start + step * lat.dit / 16;
        const double v = hiHiAgreement(s0);
        if (v > bestAgreement) {
          bestAgreement = v;
          bestStart = s0;
        }
      }
      if (Debug()) std::fprintf(stderr, "  \"HI HI\" on the keyer's dit: start %.1f -> %.1f\n", lat.start, bestStart);
      lat.start = bestStart;
    }
    // The levels as the first look fitted them, without a decision (one
    // far off would fit them to its own errors).
    fill(lat);
    FitLevels(f, nullptr, static_cast<std::size_t>(slots));
    shape.units = fine.units / coarseFactor;
    shape.dah = static_cast<int>(std::lround(timing.dahDits * shape.units));
    shape.charSlack = 0;
    shape.wordSlack = 1;
    units = shape.units;
    marks(lat, false);
    d = DecideGroups(dit, dah, shape, Tuned().prune, nullptr, 0, Tuned().pauseKeyUp > 0 ? pause() : 0);
    knownFrom(d);
    toFine(d);
    shape = fine;
    units = shape.units;
    knownFrom(d);
    measure();
  }
  for (int round = 0; round < 2; ++round) {
    refine(&Lattice::dit, dit_ * (round == 0 ? 0.004 : 0.001), 10);
    refine(&Lattice::start, dit_ * (round == 0 ? 0.5 : 0.2), 8);
    refine(&Lattice::dit, dit_ * 0.0004, 5);
    refine(&Lattice::start, dit_ * 0.06, 3);

    fill(lat);
    FitLevels(f, &known, dataIndex + static_cast<std::size_t>(endSlotOf(d) + kGuardSlots));
    FitTurn(f, known);
    marks(lat, true);
    // The grid moved by a fraction of a slot over the frame: each group
    // lies near where the decision before put it.
    const FrameDecision before = d;
    d = DecideGroups(dit, dah, shape, Tuned().prune, &before, Tuned().nearSlots * units, Tuned().pauseKeyUp > 0 ? pause() : 0);
    knownFrom(d);
  }

  const int last = kGuardSlots + dataOffset + endSlotOf(d);
  double overKeying = 0;
  const double llr = FrameLlr(f, known, static_cast<int>(dataIndex), last, d, dit, dah, shape, &overKeying);
  const int heardGroups = HeardGroups(f, d, static_cast<int>(dataIndex), units, kWordGap * units);
  const double snrDb = SnrDb(f, known, std::min(slots, last), rate_);
  int undecided = 0;
  std::vector<char> heardCharacters = HeardCharacters(f, d, static_cast<int>(dataIndex), shape);
  const std::string line = FrameText(d.groups, undecided, &heardCharacters);
  if (Debug()) {
    std::fprintf(stderr, "frame at %.2f s: llr %.1f heard %d snr %.1f dB dit %.3f dah %d %s\n", start / rate_, llr, heardGroups, snrDb,
                 lat.dit, shape.dah, line.c_str());
  }
  const double endSample = lat.start + (dataOffset + static_cast<double>(d.end) / units) * lat.dit;
  std::vector<double> groupStarts;
  for (int u : d.starts) groupStarts.push_back(lat.start + (dataOffset + static_cast<double>(u) / units) * lat.dit);
  return {{line, undecided, lat.start / rate_, snrDb, endSample / rate_, llr}, lat.dit, std::move(groupStarts), timing.dahDits, heardGroups,
          overKeying, lookStart, std::move(d.groups), std::move(heardCharacters), retimed, timing.weightDits};
}

}  // namespace mrv::audio
