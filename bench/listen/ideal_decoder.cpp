#include "bench/listen/ideal_decoder.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "audio/frame_dp.h"

namespace mrv::bench {
namespace {


constexpr double kPi = 3.14159265358979323846;
constexpr int kChars = 46;
constexpr int64_t kTrackStep = 16;  // samples between updates of the known tone

// Matched-filter output of one dit slot: the slot's samples mixed down with
// the true tone (one continuous phase over the frame) and summed, with what
// that sum is when the key is down.
struct Slot {
  std::complex<double> z;
  double signal;    // |E z| when key-down
  double variance;  // noise variance of each component of z
};

std::vector<Slot> MatchedSlots(const std::vector<float>& x, const KnownSignal& known,
                               const std::vector<int64_t>& edges) {
  const int64_t slotCount = static_cast<int64_t>(edges.size()) - 1;
  std::vector<Slot> slots(static_cast<size_t>(std::max<int64_t>(0, slotCount)));
  std::complex<double> oscillator = 1, turn = 1;  // e^{-j phase}, and its turn a sample
  for (int64_t k = 0; k < slotCount; ++k) {
    const int64_t from = std::clamp<int64_t>(edges[k], 0, known.samples);
    const int64_t to = std::clamp<int64_t>(edges[k + 1], from, known.samples);
    std::complex<double> z = 0;
    for (int64_t n = from; n < to; ++n) {
      if ((n - edges[0]) % kTrackStep == 0) {
        turn = std::polar(1.0, -2 * kPi * known.toneHz(std::min(n + kTrackStep / 2, known.samples - 1)) /
                                   known.sampleRate);
        oscillator /= std::abs(oscillator);
      }
      z += static_cast<double>(x[n]) * oscillator;
      oscillator *= turn;
    }
    const double count = static_cast<double>(to - from);
    const bool told = count > 0 && !(known.hidden && known.hidden(edges[k], edges[k + 1]));
    // A slot that holds nothing is key-down and key-up alike: no signal, the noise's variance.
    slots[k] = {told ? z : 0.0, told ? known.amplitude((from + to) / 2) * count / 2 : 0.0,
                known.noiseSigma * known.noiseSigma * std::max(count, 1.0) / 2};
  }
  return slots;
}

// Log-likelihood ratio, key-down against key-up, of a key-down stretch of
// `len` slots from slot k whose carrier phase is unknown (Rician envelope).
// Per slot, each slot of the stretch is taken with its own unknown phase.
double StretchLikelihood(const std::vector<Slot>& slots, int k, int len, IdealMode mode) {
  if (mode == IdealMode::kPerSlot && len > 1) {
    double sum = 0;
    for (int i = 0; i < len; ++i) sum += StretchLikelihood(slots, k + i, 1, mode);
    return sum;
  }
  std::complex<double> z = 0;
  double s = 0, v = 0;
  for (int i = 0; i < len; ++i) {
    z += slots[k + i].z;
    s += slots[k + i].signal;
    v += slots[k + i].variance;
  }
  return mrv::audio::LogI0(s * std::abs(z) / v) - s * s / (2 * v);
}

std::string DecodeFrame(const std::vector<Slot>& slots, IdealMode mode) {
  const int span = static_cast<int>(slots.size());
  std::vector<double> dit(span), dah(span, 0);
  for (int k = 0; k < span; ++k) {
    dit[k] = StretchLikelihood(slots, k, 1, mode);
    if (k + 3 <= span) dah[k] = StretchLikelihood(slots, k, 3, mode);
  }
  return mrv::audio::BestHexCharacters(dit, dah);
}

}  // namespace

std::vector<std::string> IdealDecode(const std::vector<float>& samples, const KnownSignal& known,
                                     const std::vector<IdealMode>& modes) {
  std::vector<std::string> texts(modes.size());
  for (const std::vector<int64_t>& edges : known.frameSlotEdges) {
    const std::vector<Slot> slots = MatchedSlots(samples, known, edges);
    for (size_t m = 0; m < modes.size(); ++m) {
      const std::string chars = DecodeFrame(slots, modes[m]);
      texts[m] += "HI HI";
      for (int g = 0; g < kChars / 2; ++g) texts[m] += " " + chars.substr(2 * g, 2);
      texts[m] += "\r\n";
    }
  }
  return texts;
}

std::vector<std::string> IdealDecode(const std::vector<float>& samples, const mrv::synth::Truth& truth,
                                     const std::vector<IdealMode>& modes) {
  KnownSignal known;
  known.sampleRate = truth.sampleRate;
  known.samples = truth.samples;
  known.noiseSigma = truth.noiseSigma;
  known.toneHz = [&truth](int64_t n) { return truth.ToneHz(n); };
  known.amplitude = [&truth](int64_t n) { return truth.Amplitude(n); };
  for (const mrv::synth::FrameTruth& f : truth.frames) {
    std::vector<int64_t> edges;
    for (int64_t k = 0; k <= f.dataSlots; ++k) edges.push_back(truth.SlotSample(f.dataBeginSlot + k));
    known.frameSlotEdges.push_back(std::move(edges));
  }
  return IdealDecode(samples, known, modes);
}

}  // namespace mrv::bench
