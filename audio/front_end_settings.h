// The tuned numbers of the front end of the listening (tone survey, tone
// track, silence mask, tracks to follow), each with why it has its value.
// They were chosen with bench/listen/tune_front on its tuning seeds.
#pragma once

#include <cstddef>

namespace mrv::audio {

struct FrontEndSettings {
  // Tone survey.
  int peaksPerBlock = 12;         // candidates a short spectrum keeps: hum harmonics and a carrier must leave room for the tone
  double sidebandHz = 45;         // a keyed peak's sidebands lie this near (a 40 WPM dit train's first two at 17 and 50 Hz, weak)
  double surveyHopSec = 1.0;      // one short spectrum a second: the track's time step
  // Keying: a short-time spectrum of about 40 ms resolves the key-up gaps of
  // 8-40 WPM keying (3 dits at 40 WPM are 90 ms); the mean log power under
  // the log of the mean power is 0.58 for noise, near 0 for a steady line and
  // more for a keyed one. A peak's evidence is weighed by where it lies
  // between steadyKeying (nothing) and fullKeying (all of it).
  double keyingWindowSec = 0.04;
  double steadyKeying = 0.25;     // a carrier or hum line 10 dB over the noise measures about 0.1
  double fullKeying = 0.75;       // noise measures 1 (a weak keyed tone barely more), so it keeps its weight
  // Tone track.
  double gridHz = 3;              // frequency step of the track's search (the survey's bins are 2.9 Hz at 1/3 s)
  double noisePeakDb = 9;         // about where the strongest noise maxima of a short spectrum reach over its median
  double maxLevelDb = 40;         // a stronger peak earns no more: one loud stretch must not outweigh a frame
  double freeRateHzPerSec = 3;    // drift this slow costs nothing (a pass's Doppler curve at its ends)
  double maxRateHzPerSec = 32;    // fastest motion followed step by step (Doppler residuals reach 30 Hz/s briefly)
  double rateCostPerHz = 0.35;    // cost of each Hz/s beyond the free rate, per stretch: fast motion must be earned
  double jumpCost = 30;           // a step to any frequency (re-tuning): about three stretches of a clear tone
  double slackHz = 4;             // steps always within reach, beyond the rate (the survey's frequency scatter)
  int smoothHalf = 2;             // stretches on each side of the track smoothing (a 30 Hz/s swing bends within 5 s)
  double smoothWeight = 400;      // the smoothing widens until its stretches weigh this much
  std::size_t heardSpan = 2;      // stretches within which a peak on the path must recur to count as heard
  // Baseband.
  double basebandHz = 450;        // the search's rate: 11 samples a dit at 40 WPM
  int narrowFactor = 3;           // the narrow stage decimates by this, from a few times the baseband rate
  double basebandPassHz = 65;     // the tone's keying (a 40 WPM dit's sidebands) and the track's error
  double basebandStopHz = 95;     // a carrier or another signal 100 Hz off the tone is stopped (60 dB)
  int trackUpdate = 32;           // intermediate samples between updates of the mixing frequency
  // Digital silence: this long a run of samples no larger than the level is
  // not heard (a dropout), shorter ones are zero crossings of a quiet signal.
  double silenceRunSec = 0.02;
  float silenceLevel = 1e-9f;
};

}  // namespace mrv::audio
