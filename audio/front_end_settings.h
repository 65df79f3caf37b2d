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
  double keyingHopSec = 0.08;     // one such spectrum every 80 ms: half of the time seen is enough to tell keying, at half the cost
  double steadyKeying = 0.25;     // a carrier or hum line 10 dB over the noise measures about 0.1
  double fullKeying = 0.75;       // noise measures 1 (a weak keyed tone barely more), so it keeps its weight
  double carrierKeying = 0.5;     // a line this steady in lineShare of the stretches is a carrier, taken out of the baseband
  // Mains hum: steady lines this far over the median (a harmonic of hum)
  // seen in this share of the stretches; at least mainsMinLines of them on
  // the harmonics (within mainsToleranceHz) of one fundamental in the mains
  // range (50 or 60 Hz, a sample clock off by a percent at most) are hum.
  double lineLevelDb = 10;
  double lineShare = 0.3;
  int mainsMinLines = 4;
  double mainsToleranceHz = 0.4;
  double mainsLowHz = 48, mainsHighHz = 62;
  // Each harmonic near the tone is taken out of the baseband by following
  // its amplitude over this long (narrower than the tone's keying, which is
  // left alone, wider than the drift of the mains frequency).
  double humNotchSec = 1;
  // A survey peak this near a harmonic of the mains is the hum's (the
  // survey's peaks scatter by a fraction of its 3 Hz bins), not the tone's.
  double humPeakHz = 1;
  // Tone track.
  double gridHz = 3;              // frequency step of the track's search (the survey's bins are 2.9 Hz at 1/3 s)
  double noisePeakDb = 9;         // about where the strongest noise maxima of a short spectrum reach over its median
  double maxLevelDb = 40;         // a stronger peak earns no more: one loud stretch must not outweigh a frame
  // A line stands at most this far over a median that is noise: 60 dB in a
  // survey bin of 3 Hz is some +30 dB in 3 kHz, beyond any pass of the beacon. A
  // recording without noise has a median of the tone's own leakage (its
  // keying's sidebands, rounding), over which every leak would stand as high
  // as the tone: there the floor is taken this far under the strongest line.
  double noiseFreeRangeDb = 60;
  double freeRateHzPerSec = 3;    // drift this slow costs nothing (a pass's Doppler curve at its ends)
  double maxRateHzPerSec = 32;    // fastest motion followed step by step (Doppler residuals reach 30 Hz/s briefly)
  // Cost a stretch of motion beyond the free rate, times its square: a brief
  // 30 Hz/s swing costs some 15 a stretch, sliding over 300 Hz instead of
  // jumping costs more than the jump.
  double rateCost = 0.02;
  // A step to any frequency (re-tuning, the next pass): some five stretches of
  // a clear tone. Cheaper, the track hops between two keyed signals; dearer,
  // it is late to follow a re-tuning (seeds 1000-1011, wrong groups, 30/45/60:
  // other Morse 0 dB 186/140/94 and -6 dB 171/125/125 of 552, re-tuning -6 dB
  // 14/34/70 of 828).
  double jumpCost = 45;
  double slackHz = 4;             // steps always within reach, beyond the rate (the survey's frequency scatter)
  int smoothHalf = 1;             // stretches on each side of the track smoothing, at least: a Doppler step of 30 Hz/s is over in 1-3 s (second generator's doppler family, seeds 1000-1005: 159 -> 23 wrong groups of 414 at 0 dB, 105 -> 43 at -6 dB against 2)
  double smoothWeight = 400;      // the smoothing widens until its stretches weigh this much
  // Unless the tone bends there: a fit that rests on clearWeight already is
  // not widened where the wider line leaves it by more than bendHz. A clear
  // peak gives the tone to a Hz or two, and a line over 5-9 s cuts a 30 Hz/s
  // Doppler swing by 10-20 Hz, which a dit's slot sum does not survive
  // (second generator, seeds 1000-1019: doppler at -6 dB 17.7 % wrong groups
  // without this, 8.9 % with 5 Hz over 100, 9.6 % with 5 Hz over 200 and
  // 9.8 % with 8 Hz over 100; plain at -10 dB 9.38 %, 9.67 %, 9.46 %).
  // Weak peaks scatter by more than 5 Hz: with only those the fit widens.
  double clearWeight = 200;
  double bendHz = 5;
  std::size_t heardSpan = 2;      // stretches within which a peak on the path must recur to count as heard
  // Passes: a search of their own each, for their own speed.
  double passGapSec = 45;         // strong stretches this far apart belong to two passes (frames are at most 90 s)
  double passMarginSec = 90;      // listened to ahead of a pass's first dense strong stretches (more than a frame at 12 WPM)
  std::size_t denseStrong = 3;    // that many strong stretches
  std::size_t denseStretches = 10; // within this many make a dense run: a signal, not a stray noise peak
  // Further tracks, for another keyed signal that may hide the beacon.
  int extraTracks = 2;            // the beacon, another Morse signal, one more
  double claimHz = 60;            // a track's peaks within this are its own (its keying's sidebands too)
  // The first two tracks swapped where one comes onto the other's signal and
  // the other slides or coasts across instead of jumping (another Morse
  // station 90-200 Hz away pausing or fading: the first track takes the
  // beacon for a while, the second slides onto the other station). Tuning
  // seeds 1000-1039, frames found of 320 and wrong groups, off -> on:
  // other Morse 0 dB 286 -> 303, 13.1 % -> 7.6 %; -6 dB 302 -> 306,
  // 8.9 % -> 7.6 %; mixed the same but one recording (2 fewer confident
  // groups). Swapping also near a re-tuning read more mixed frames (278 ->
  // 287 at 0 dB) but let another station's text pass as 3 frames (mixed
  // -6 dB, seed 1000), as did swapping where the second track is next heard
  // elsewhere rather than on the first one's signal.
  bool keepToSignals = true;
  std::size_t visitStretches = 30; // a track back on its own signal within this long only visited the other's (seed 1029: 22 s)
  std::size_t settleStrong = 3;   // strong stretches on a new frequency before a track holds a new signal (the other's arrival is seen a few stretches late)
  double strongLevelDb = 15;      // a peak this far over the median is a signal: noise maxima of a third of a second reach 9 dB
  double strongKeying = 1.3;      // and this keyed (noise measures 1 +- 0.5, a beacon at -6 dB about 2)
  double extraWithinDb = 12;      // and at most this much weaker than a track before (the beacon up to 6 dB under another signal)
  int minStrongStretches = 8;     // a further track is listened to only with this many such stretches
  double spanMarginSec = 60;      // around them, for the whole of a frame at 12 WPM (70 s) to be heard
  // Baseband.
  double basebandHz = 450;        // the search's rate: 11 samples a dit at 40 WPM
  int narrowFactor = 2;           // the narrow stage decimates by this, from twice the baseband rate (its filter is the long one)
  // The tone's keying (a 40 WPM dit's sidebands) and the track's error pass;
  // a carrier or another signal 100 Hz off the tone is stopped (60 dB). Passing
  // 80 Hz, the search reads a weak plain pass better (-10 dB, seeds
  // 1000-1023: 58 -> 42 wrong groups of 1104) but another Morse signal and
  // hum at -6 dB worse (seeds 1000-1011: 125 -> 162 and 115 -> 166 of 552).
  double basebandPassHz = 65;
  double basebandStopHz = 95;
  int trackUpdate = 32;           // intermediate samples between updates of the mixing frequency
  // Digital silence: this long a run of samples no larger than the level is
  // not heard (a dropout), shorter ones are zero crossings of a quiet signal.
  double silenceRunSec = 0.02;
  float silenceLevel = 1e-9f;
  // Unless the recording's own quiet is digital silence: where its noise lies
  // under half a quantisation step (a recording without noise, or gated),
  // every key-up is a run of zeros and is heard as key-up. Such quiet shows
  // as runs of zeros as long as a key-up (quietRun samples up to a word space
  // at 8 WPM, 1.05 s) filling at least quietShare of the recording over the
  // last quietSec. Noise of a step or more leaves a run of 8 zeros once in
  // thousands of samples (0.38^8); noise under half a step, the only noise
  // that leaves runs of silenceRunSec, fills most of the key-up (a third or
  // more of a frame) with such runs; a dropout (0.3 s to seconds) fills
  // less than a fifth of the window.
  int quietRun = 8;
  double quietShare = 0.2;
  double longestKeyUpSec = 1.2;
  double quietSec = 10;           // a few frames' worth of characters
};

}  // namespace mrv::audio
