// The ideal decoder of the benchmark: the limit a real decoder cannot pass.
//
// It is told what a real decoder must estimate: the true tone track, the
// amplitude with its fading, the noise level, the dit length and where each
// frame's data begins and ends. It is not told the characters. Each dit slot
// of a frame's data is passed through a filter matched to it (the slot's
// samples mixed down with the true tone and summed). The tone's phase is not
// part of what it is told, so likelihoods are those of the envelope (Rician),
// not coherent ones: in the per-element mode each key-down element (a dit, or
// a dah of three slots summed coherently) has its own unknown phase, which is
// the exact likelihood of a keyed element; in the per-slot mode every slot has
// its own, which is what a decoder deciding slot by slot can reach. A dynamic
// programme over the slot grid then finds the most likely 46 hexadecimal
// characters over every way of cutting the data span into them (character
// gaps of 3 slots, group gaps of 7).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/synth/beacon_synth.h"

namespace mrv::bench {

enum class IdealMode { kPerElement, kPerSlot };

// What the ideal decoder is told about a recording, whichever generator made it.
struct KnownSignal {
  int sampleRate = 0;
  int64_t samples = 0;
  double noiseSigma = 0;                       // white noise per sample
  std::function<double(int64_t)> toneHz;       // tone at a sample
  std::function<double(int64_t)> amplitude;    // key-down peak amplitude at a sample
  // Samples that hold nothing of the signal (a dropout): slots touching them tell nothing.
  std::function<bool(int64_t begin, int64_t end)> hidden;
  // Each frame's data span as dit slots: slots + 1 sample edges.
  std::vector<std::vector<int64_t>> frameSlotEdges;
};

std::vector<std::string> IdealDecode(const std::vector<float>& samples, const KnownSignal& known,
                                     const std::vector<IdealMode>& modes);

// Telemetry text of the frames in `truth` for each mode, one line a frame
// ("HI HI" and 23 groups, CR LF), decided from the samples and what it is told.
std::vector<std::string> IdealDecode(const std::vector<float>& samples, const mrv::synth::Truth& truth,
                                     const std::vector<IdealMode>& modes);

}  // namespace mrv::bench
