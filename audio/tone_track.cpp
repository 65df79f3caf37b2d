#include "audio/tone_track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace mrv::audio {
namespace {

// One byte a state and stretch: the path's steps reach at most 12 grid steps
// either way, and the largest value marks a jump.
constexpr int8_t kJump = std::numeric_limits<int8_t>::max();

// How much of a peak's level counts as evidence: nothing for a steady line
// (a carrier, hum), all of it for a keyed one or one that noise alone made.
double KeyingWeight(const TonePeak& p, const FrontEndSettings& s) {
  return std::clamp((p.keyed - s.steadyKeying) / (s.fullKeying - s.steadyKeying), 0.0, 1.0);
}

double Gain(const TonePeak& p, const FrontEndSettings& s) {
  return std::max(0.0, std::min<double>(p.level, s.maxLevelDb) - s.noisePeakDb) * KeyingWeight(p, s);
}

struct Path {
  std::vector<double> hz;
  std::vector<bool> jumpAfter;  // the path jumps between this stretch and the next
};

// The path of the tone over a grid of frequencies, one state a grid step: a
// state earns its stretch's gain at its frequency, nothing without a peak,
// so the path coasts at no cost through stretches without key-down (and
// through the silence before the first frame, where it takes on the
// frequency at which the tone appears). A tone earns block after block on a
// path it can follow; noise maxima do not line up.
Path TonePath(const std::vector<ToneBlock>& blocks, const FrontEndSettings& s, double lowHz, std::size_t bins,
              const TakenPeaks* taken, std::size_t stepBytes) {
  const std::size_t n = blocks.size();
  std::vector<double> score(bins, 0), next(bins), gain(bins), cost;
  std::vector<std::size_t> jumpFrom(n, 0);  // the best state of the stretch before
  const auto bin = [&](double hz) {
    return std::min(bins - 1, static_cast<std::size_t>(std::max(0L, std::lround((hz - lowHz) / s.gridHz))));
  };
  // Advances `at` (the scores) through stretch i, writing its steps back into `back`.
  const auto step = [&](std::size_t i, std::vector<double>& at, int8_t* back) {
    std::fill(gain.begin(), gain.end(), 0.0);
    for (std::size_t k = 0; k < blocks[i].peaks.size(); ++k) {
      if (taken != nullptr && taken->At(i, k)) continue;
      double& g = gain[bin(blocks[i].peaks[k].hz)];
      g = std::max(g, Gain(blocks[i].peaks[k], s));
    }
    if (i == 0) {
      at = gain;
      std::fill(back, back + bins, int8_t{0});
      return;
    }
    const double dt = std::max(1e-3, blocks[i].timeSec - blocks[i - 1].timeSec);
    const int reach = static_cast<int>(std::clamp(std::floor((s.maxRateHzPerSec * dt + s.slackHz) / s.gridHz), 1.0, 100.0));
    cost.assign(static_cast<std::size_t>(2 * reach + 1), 0);
    for (int k = -reach; k <= reach; ++k) {
      const double rate = std::max(0.0, std::abs(k) * s.gridHz - s.slackHz) / dt;
      const double over = std::max(0.0, rate - s.freeRateHzPerSec);
      cost[static_cast<std::size_t>(k + reach)] = s.rateCost * over * over;
    }
    const std::size_t best = static_cast<std::size_t>(std::max_element(at.begin(), at.end()) - at.begin());
    jumpFrom[i] = best;
    const double jump = at[best] - s.jumpCost;
    for (std::size_t b = 0; b < bins; ++b) {
      double top = at[b];  // staying wins ties
      int8_t d = 0;
      const int lo = -std::min<int>(reach, static_cast<int>(b)), hi = std::min<int>(reach, static_cast<int>(bins - 1 - b));
      for (int k = lo; k <= hi; ++k) {
        const double v = at[b + static_cast<std::size_t>(k)] - cost[static_cast<std::size_t>(k + reach)];
        if (v > top) {
          top = v;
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
    at.swap(next);
  };
  // The steps of a segment of stretches at a time; before each segment the
  // scores, from which its steps are worked out again on the way back.
  const std::size_t segment = std::max<std::size_t>(1, stepBytes / bins);
  std::vector<int8_t> from(std::min(n, segment) * bins, 0);  // the steps of the segment at hand
  std::vector<std::vector<double>> starts;                  // the scores before each segment
  for (std::size_t i = 0; i < n; ++i) {
    if (i % segment == 0 && n > segment) starts.push_back(score);
    step(i, score, from.data() + (i % segment) * bins);
  }
  Path path;
  path.hz.resize(n);
  path.jumpAfter.assign(n, false);
  std::size_t b = static_cast<std::size_t>(std::max_element(score.begin(), score.end()) - score.begin());
  std::size_t first = n == 0 ? 0 : (n - 1) / segment * segment;  // the first stretch of the segment at hand
  for (std::size_t i = n; i-- > 0;) {
    if (i < first) {
      first -= segment;
      std::vector<double> again = starts[first / segment];
      for (std::size_t k = first; k < first + segment; ++k) step(k, again, from.data() + (k - first) * bins);
    }
    path.hz[i] = lowHz + static_cast<double>(b) * s.gridHz;
    const int8_t d = from[(i - first) * bins + b];
    if (d == kJump) {
      b = jumpFrom[i];
      path.jumpAfter[i - 1] = true;
    } else {
      b = static_cast<std::size_t>(static_cast<long>(b) + d);
    }
  }
  return path;
}

}  // namespace

ToneTrack::ToneTrack(const std::vector<ToneBlock>& blocks, const FrontEndSettings& s,
                     const TakenPeaks* taken, std::size_t stepBytes) {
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
  // Peaks are put in the nearest bin: the highest one needs the bin it rounds to.
  const std::size_t bins = static_cast<std::size_t>(std::lround((highHz - lowHz) / s.gridHz)) + 1;
  const Path path = TonePath(blocks, s, lowHz, bins, taken, stepBytes);
  jumpAfter_ = path.jumpAfter;
  // On the path, a stretch's peak gives the frequency and, by how far it
  // stands out, the weight of the fit; the tone is heard from the first
  // stretch with a peak on the path that has another within heardSpan
  // stretches after it, to the last such. A short spectrum sees a third of a
  // second in every second: at a slow speed it often falls into a pause
  // (a word gap, the one after "HI HI"), so the first frame's stretches that
  // hear the tone are seldom next to each other.
  std::vector<double> hz(path.hz), weight(n, 0);
  heard_.assign(n, false);
  strong_.assign(n, false);
  level_.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const TonePeak* on = nullptr;
    for (std::size_t k = 0; k < blocks[i].peaks.size(); ++k) {
      const TonePeak& p = blocks[i].peaks[k];
      if (taken != nullptr && taken->At(i, k)) continue;
      if (std::abs(p.hz - path.hz[i]) <= s.gridHz / 2 + 1e-6 && Gain(p, s) > 0 && (on == nullptr || p.level > on->level)) on = &p;
    }
    if (on == nullptr) continue;
    heard_[i] = true;
    strong_[i] = on->level >= s.strongLevelDb && on->keyed >= s.strongKeying;
    level_[i] = on->level;
    hz[i] = on->hz;
    evidence_ += Gain(*on, s);
    const double over = std::max(0.0, on->level - 6.0) * KeyingWeight(*on, s);
    weight[i] = over * over;
    meanLevel_ += on->level / static_cast<double>(n);
  }
  std::size_t first = 0, last = n - 1;
  const auto heardNear = [&](std::size_t i, bool ahead) {
    for (std::size_t k = 1; k <= s.heardSpan; ++k) {
      if (ahead ? i + k < n && heard_[i + k] : i >= k && heard_[i - k]) return true;
    }
    return false;
  };
  while (first + 1 < n && !(heard_[first] && heardNear(first, true))) ++first;
  while (last > 0 && !(heard_[last] && heardNear(last, false))) --last;
  if (first >= last) first = 0, last = n - 1;  // never heard twice that near
  for (std::size_t i = 0; i < n; ++i) {
    if (i < first || i > last) weight[i] = 0;
  }
  // The stretches between two jumps form one piece; each piece is smoothed
  // alone, so that a jump stays a step.
  std::vector<std::size_t> piece(n, 0);
  for (std::size_t i = 1; i < n; ++i) piece[i] = piece[i - 1] + (path.jumpAfter[i - 1] ? 1 : 0);
  // Local weighted straight-line fit over the stretches that heard the tone
  // (widened where few did); those far from the first fit are left out of
  // the second.
  time_.resize(n);
  hz_.resize(n);
  // The stretches that weigh anything, in order: a fit runs over these alone,
  // in the same order, so that through hours without the tone (where the
  // fit widens to the whole recording) its time does not grow with the
  // square of the length.
  std::vector<std::size_t> weighted;
  for (std::size_t i = 0; i < n; ++i)
    if (weight[i] > 0) weighted.push_back(i);
  std::vector<double> fitted = hz;
  for (int round = 0; round < 2; ++round) {
    const std::vector<double> previous = fitted;
    for (std::size_t i = 0; i < n; ++i) {
      const auto use = [&](std::size_t k) {
        if (piece[k] != piece[i]) return 0.0;
        if (round == 1 && std::abs(hz[k] - previous[k]) > 6 + s.maxRateHzPerSec / 4) return 0.0;
        return weight[k];
      };
      // The weighted straight line over i's stretches within half, at i.
      const auto fit = [&](std::size_t half, double& total) {
        const std::size_t lo = i >= half ? i - half : 0, hi = std::min(n - 1, i + half);
        double sw = 0, st = 0, stt = 0, sf = 0, stf = 0;
        for (auto at = std::lower_bound(weighted.begin(), weighted.end(), lo); at != weighted.end() && *at <= hi; ++at) {
          const std::size_t k = *at;
          const double w = use(k);
          if (w <= 0) continue;
          const double t = blocks[k].timeSec - blocks[i].timeSec;
          sw += w;
          st += w * t;
          stt += w * t * t;
          sf += w * hz[k];
          stf += w * t * hz[k];
        }
        total = sw;
        if (sw <= 0) return 0.0;
        const double det = sw * stt - st * st;
        return det > 1e-9 * sw * sw ? (stt * sf - st * stf) / det : sf / sw;
      };
      // Widened until the stretches weigh smoothWeight, but not past where
      // the wider line leaves the narrower one by more than bendHz once that
      // one rests on a clear peak: there the tone bends (a Doppler swing),
      // and a longer line would cut the bend.
      std::size_t half = static_cast<std::size_t>(s.smoothHalf);
      double total = 0;
      double value = fit(half, total);
      while (total < s.smoothWeight && half < n) {
        double wider = 0;
        const double next = fit(2 * half, wider);
        if (total >= s.clearWeight && std::abs(next - value) > s.bendHz) break;
        value = next;
        total = wider;
        half *= 2;
      }
      if (total <= 0) continue;  // no stretch of the piece heard the tone: keep the Viterbi path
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
      std::fprintf(stderr, "track %.1f s: chosen %.1f Hz (weight %.0f%s) fitted %.1f Hz\n", time_[i], hz[i], weight[i],
                   path.jumpAfter[i] ? ", jump after" : "", hz_[i]);
    }
  }
}

TakenPeaks::TakenPeaks(const std::vector<ToneBlock>& blocks) : first_(blocks.size()) {
  std::size_t peaks = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    first_[i] = peaks;
    peaks += blocks[i].peaks.size();
  }
  flags_.assign(peaks, 0);
}

void ToneTrack::Claim(const std::vector<ToneBlock>& blocks, double claimHz, TakenPeaks& taken) const {
  for (std::size_t i = 0; i < blocks.size() && i < hz_.size(); ++i) {
    for (std::size_t k = 0; k < blocks[i].peaks.size(); ++k) {
      if (std::abs(blocks[i].peaks[k].hz - hz_[i]) <= claimHz) taken.Take(i, k);
    }
  }
}

void ToneTrack::SwapFrom(std::size_t i, ToneTrack& other) {
  const auto swapTail = [i](auto& a, auto& b) {
    for (std::size_t k = i; k < a.size() && k < b.size(); ++k) {
      const typename std::decay_t<decltype(a)>::value_type t = a[k];  // a value, not vector<bool>'s proxy
      a[k] = b[k];
      b[k] = t;
    }
  };
  swapTail(hz_, other.hz_);
  swapTail(level_, other.level_);
  swapTail(heard_, other.heard_);
  swapTail(strong_, other.strong_);
  swapTail(jumpAfter_, other.jumpAfter_);
}

void ToneTrack::Untangle(ToneTrack& other, double claimHz) {
  const std::size_t n = std::min(hz_.size(), other.hz_.size());
  // The second track's search cannot take the first's peaks, so it may move
  // onto the first's signal some stretches before the first leaves it (or
  // after): the two jumps are paired when they lie within kPairStretches.
  constexpr std::size_t kPairStretches = 20;
  for (std::size_t j1 = 0; j1 + 1 < n; ++j1) {
    for (ToneTrack* x : {this, &other}) {
      ToneTrack* y = x == this ? &other : this;
      if (!x->jumpAfter_[j1]) continue;
      const double x0 = x->hz_[j1], x1 = x->hz_[j1 + 1];
      std::size_t j2 = j1;
      for (; j2 + 1 < n && j2 <= j1 + kPairStretches; ++j2) {
        if (!y->jumpAfter_[j2]) continue;
        if (std::abs(y->hz_[j2] - x1) <= claimHz && std::abs(y->hz_[j2 + 1] - x0) <= claimHz) break;
      }
      if (j2 + 1 >= n || j2 > j1 + kPairStretches) continue;
      // x left its signal for y's at j1, y left that for x's at j2: from
      // j2 on each follows the one it followed before, and x holds its
      // frequency over the stretches in between, where it heard y's signal.
      x->jumpAfter_[j1] = false;
      y->jumpAfter_[j2] = false;
      SwapFrom(j2 + 1, other);
      const double to = x->hz_[j2 + 1];
      for (std::size_t k = j1 + 1; k <= j2; ++k) {
        const double f = static_cast<double>(k - j1) / static_cast<double>(j2 + 1 - j1);
        x->hz_[k] = x0 + f * (to - x0);
        x->heard_[k] = x->strong_[k] = false;
        x->level_[k] = 0;
      }
      break;
    }
  }
}

void ToneTrack::KeepToSignals(ToneTrack& other, double claimHz, std::size_t settleStrong, std::size_t visitStretches) {
  const std::size_t n = std::min(hz_.size(), other.hz_.size());
  ToneTrack* t[2] = {this, &other};
  // Each track's signal: the frequency it was last heard strongly on, and
  // where. A track heard strongly elsewhere has moved to a new signal only
  // once it is heard there settleStrong times: till then the crossing of the
  // other track onto its old signal, heard perhaps a few stretches later, is
  // still seen as one.
  struct Signal {
    double hz = std::numeric_limits<double>::quiet_NaN();
    std::size_t at = 0;
    double newHz = 0;
    std::size_t newCount = 0;
  } sig[2];
  const auto near = [&](double hz, double f) { return !std::isnan(f) && std::abs(hz - f) <= claimHz; };
  // Where a track is next heard strongly within visitStretches (NaN if not).
  const auto nextStrongHz = [&](const ToneTrack& x, std::size_t i) {
    for (std::size_t j = i; j < n && j <= i + visitStretches; ++j)
      if (x.strong_[j]) return x.hz_[j];
    return std::numeric_limits<double>::quiet_NaN();
  };
  for (std::size_t i = 0; i < n; ++i) {
    // Track a heard strongly on the signal of b, away from its own, while b
    // is not heard there and is next heard strongly on a's signal: the two
    // have crossed, b by a jump, a slide, or coasting over peaks it could
    // not take. Where b is next heard elsewhere or not at all, a's signal
    // may have moved onto b's (the beacon re-tuned onto the other station,
    // whose peaks a then claims), and nothing is known to have crossed.
    const auto crossed = [&](int a) {
      const int b = 1 - a;
      return t[a]->strong_[i] && near(t[a]->hz_[i], sig[b].hz) && !near(t[a]->hz_[i], sig[a].hz) &&
             !(t[b]->strong_[i] && near(t[b]->hz_[i], sig[b].hz)) &&
             near(nextStrongHz(*t[b], i), sig[a].hz);
    };
    // The signals are told apart by their frequencies only while they hold
    // them: near a re-tuning (a track jumping onto a strong signal away from
    // both) a crossing cannot be told from the re-tuned beacon landing near
    // the other station, and the tracks are left as the search found them.
    const auto retunedNear = [&]() {
      const std::size_t lo = i > visitStretches ? i - visitStretches : 0, hi = std::min(n - 1, i + visitStretches);
      for (std::size_t j = lo; j < hi; ++j) {
        for (const ToneTrack* x : t) {
          if (!x->jumpAfter_[j]) continue;
          const double to = x->hz_[j + 1];
          bool heard = false;
          for (std::size_t k = j + 1; k <= std::min(n - 1, j + 3); ++k) heard = heard || (x->strong_[k] && near(x->hz_[k], to));
          if (heard && !near(to, sig[0].hz) && !near(to, sig[1].hz)) return true;
        }
      }
      return false;
    };
    if ((crossed(0) || crossed(1)) && !retunedNear()) {
      // Both are taken to have crossed just after the later of their last strong stretches.
      const std::size_t from = std::max(sig[0].at, sig[1].at) + 1;
      // A track that comes back to its own signal soon visited the other's
      // while that one paused or faded: only the visit is swapped.
      const int a = crossed(0) ? 0 : 1;
      std::size_t back = i + 1;
      while (back < n && back <= i + visitStretches && !(t[a]->strong_[back] && near(t[a]->hz_[back], sig[a].hz))) ++back;
      SwapFrom(from, other);
      if (back < n && back <= i + visitStretches) {
        SwapFrom(back, other);
      } else {
        std::swap(sig[0].newHz, sig[1].newHz);
        std::swap(sig[0].newCount, sig[1].newCount);
      }
      // Between a track's last strong stretch and its next on the same
      // signal it held that signal (its coasting path went elsewhere).
      for (int k = 0; k < 2; ++k) {
        ToneTrack* x = t[k];
        std::size_t next = i;
        while (next < n && !x->strong_[next]) ++next;
        if (next >= n || !near(x->hz_[next], sig[k].hz)) continue;  // it does not come back there: left as it is
        for (std::size_t j = sig[k].at; j < next; ++j) {
          x->jumpAfter_[j] = false;
          if (j == sig[k].at || (x->heard_[j] && near(x->hz_[j], sig[k].hz))) continue;
          const double f = static_cast<double>(j - sig[k].at) / static_cast<double>(next - sig[k].at);
          x->hz_[j] = sig[k].hz + f * (x->hz_[next] - sig[k].hz);
          x->heard_[j] = false;
          x->level_[j] = 0;
        }
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (!t[k]->strong_[i]) continue;
      const double hz = t[k]->hz_[i];
      Signal& g = sig[k];
      if (std::isnan(g.hz) || near(hz, g.hz)) {
        g.hz = hz, g.at = i, g.newCount = 0;
      } else if (g.newCount > 0 && near(hz, g.newHz)) {
        g.newHz = hz;
        if (++g.newCount >= settleStrong) g.hz = hz, g.at = i, g.newCount = 0;
      } else {
        g.newHz = hz, g.newCount = 1;
      }
    }
  }
}

namespace {

// The first track is listened to pass by pass, each pass with a search of its
// own (its own speed). Two passes are told apart by a gap of passGapSec or
// more between dense runs of strong keyed stretches; the recording is cut at
// the track's jump in the gap (the next pass's tone), or mid-way. Before the first dense
// run of strong stretches, from passMarginSec ahead of it, nothing is
// listened to: minutes of noise there would only blur the speed. A track that
// never hears a strong signal often is listened to throughout.
std::vector<ListenSpan> PassSpans(const ToneTrack& track, const FrontEndSettings& s, double endSec) {
  const std::size_t n = track.Stretches();
  std::vector<std::size_t> strong;
  for (std::size_t i = 0; i < n; ++i)
    if (track.StrongAt(i)) strong.push_back(i);
  std::size_t dense = strong.size();
  for (std::size_t k = 0; k + s.denseStrong - 1 < strong.size(); ++k) {
    if (strong[k + s.denseStrong - 1] - strong[k] < s.denseStretches) {
      dense = k;
      break;
    }
  }
  if (dense == strong.size()) return {{0, 0, endSec}};
  std::vector<ListenSpan> spans{{0, std::max(0.0, track.TimeOf(strong[dense]) - s.passMarginSec), endSec}};
  // Strong stretch k ends a dense run (looking back) or begins one (looking ahead).
  const auto denseAt = [&](std::size_t k, bool ahead) {
    if (ahead) return k + s.denseStrong - 1 < strong.size() && strong[k + s.denseStrong - 1] - strong[k] < s.denseStretches;
    return k + 1 >= s.denseStrong && strong[k] - strong[k + 1 - s.denseStrong] < s.denseStretches;
  };
  for (std::size_t k = dense + 1; k < strong.size(); ++k) {
    const std::size_t a = strong[k - 1], b = strong[k];
    if (track.TimeOf(b) - track.TimeOf(a) < s.passGapSec || !denseAt(k - 1, false) || !denseAt(k, true)) continue;
    // Cut at the jump in the gap, or mid-way.
    double cut = 0.5 * (track.TimeOf(a) + track.TimeOf(b));
    for (std::size_t i = a; i < b; ++i) {
      if (track.JumpAfter(i)) {
        cut = 0.5 * (track.TimeOf(i) + track.TimeOf(i + 1));
        break;
      }
    }
    spans.back().toSec = cut;
    spans.push_back({0, cut, endSec});
  }
  return spans;
}

}  // namespace

namespace {

// Takes the peaks on a harmonic of the mains out of the blocks: clipping lets
// the tone's keying move a harmonic near it, so that it looks keyed, and a
// track would follow it a few Hz beside the tone. The tone itself passes a
// harmonic only for a few stretches as it drifts.
void WithoutHum(std::vector<ToneBlock>& blocks, double mainsHz, double toleranceHz) {
  if (mainsHz <= 0) return;
  for (ToneBlock& b : blocks) {
    std::erase_if(b.peaks, [&](const TonePeak& p) {
      const double k = std::round(p.hz / mainsHz);
      return k >= 1 && std::abs(p.hz - k * mainsHz) <= toleranceHz;
    });
  }
}

}  // namespace

TrackPlan PlanTracks(std::vector<ToneBlock> blocks, const FrontEndSettings& s, double endSec, double mainsHz) {
  WithoutHum(blocks, mainsHz, s.humPeakHz);
  TrackPlan plan;
  plan.tracks.emplace_back(blocks, s);
  plan.spans = PassSpans(plan.tracks.front(), s, endSec);
  TakenPeaks taken(blocks);
  for (int extra = 0; extra < s.extraTracks; ++extra) {
    plan.tracks.back().Claim(blocks, s.claimHz, taken);
    // Too few strong keyed peaks are left for a track of its own to hear: none is searched.
    int left = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      for (std::size_t k = 0; k < blocks[i].peaks.size(); ++k) {
        const TonePeak& p = blocks[i].peaks[k];
        if (!taken.At(i, k) && p.level >= s.strongLevelDb && p.keyed >= s.strongKeying) ++left;
      }
    }
    if (left < s.minStrongStretches) break;
    ToneTrack next(blocks, s, &taken);
    if (extra == 0) {
      plan.tracks.front().Untangle(next, s.claimHz);
      if (s.keepToSignals) plan.tracks.front().KeepToSignals(next, s.claimHz, s.settleStrong, s.visitStretches);
      plan.spans = PassSpans(plan.tracks.front(), s, endSec);
    }
    const std::size_t index = plan.tracks.size();
    // Where it hears a strong signal of its own, apart from every track before.
    std::vector<ListenSpan> spans;
    int strong = 0;
    for (std::size_t i = 0; i < next.Stretches(); ++i) {
      if (!next.StrongAt(i)) continue;
      // Apart from every track before, and not far weaker than one heard
      // there (a strong signal's keying sidebands reach beyond claimHz).
      bool apart = true;
      for (const ToneTrack& before : plan.tracks) {
        apart = apart && std::abs(before.HzOf(i) - next.HzOf(i)) > s.claimHz &&
                next.LevelAt(i) >= before.LevelAt(i) - s.extraWithinDb;
      }
      if (!apart) continue;
      ++strong;
      const double from = std::max(0.0, next.TimeOf(i) - s.spanMarginSec), to = std::min(endSec, next.TimeOf(i) + s.spanMarginSec);
      if (!spans.empty() && from <= spans.back().toSec) {
        spans.back().toSec = to;
      } else {
        spans.push_back({index, from, to});
      }
    }
    if (std::getenv("MRV_LISTEN_DEBUG") != nullptr) {
      std::fprintf(stderr, "track %zu: evidence %.0f (first %.0f), %d strong stretches apart, at %.0f Hz mid-way\n", index,
                   next.Evidence(), plan.tracks.front().Evidence(), strong, next.HzOf(next.Stretches() / 2));
    }
    if (strong < s.minStrongStretches) break;
    plan.tracks.push_back(std::move(next));
    plan.spans.insert(plan.spans.end(), spans.begin(), spans.end());
  }
  if (std::getenv("MRV_LISTEN_DEBUG") != nullptr && std::getenv("MRV_LISTEN_TRACK") != nullptr) {
    for (std::size_t k = 0; k < plan.tracks.size(); ++k)
      for (std::size_t i = 0; i < plan.tracks[k].Stretches(); ++i)
        std::fprintf(stderr, "plan %zu %.1f %.1f\n", k, plan.tracks[k].TimeOf(i), plan.tracks[k].HzOf(i));
    for (const ListenSpan& span : plan.spans) std::fprintf(stderr, "span %zu %.1f-%.1f s\n", span.track, span.fromSec, span.toSec);
  }
  return plan;
}

double ToneTrack::At(double timeSec) const {
  if (hz_.empty()) return 0;
  if (timeSec <= time_.front()) return hz_.front();
  if (timeSec >= time_.back()) return hz_.back();
  const auto it = std::upper_bound(time_.begin(), time_.end(), timeSec);
  const std::size_t i = static_cast<std::size_t>(it - time_.begin());
  if (jumpAfter_[i - 1]) return timeSec < 0.5 * (time_[i - 1] + time_[i]) ? hz_[i - 1] : hz_[i];
  const double f = (timeSec - time_[i - 1]) / (time_[i] - time_[i - 1]);
  return hz_[i - 1] + f * (hz_[i] - hz_[i - 1]);
}

}  // namespace mrv::audio
