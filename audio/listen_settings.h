// Every tuned number of the listening's back end in one place, each with why
// it has its value and where that came from. "Tuning set" is the benchmark's
// tuning loop (bench_listen tune, seeds 1000-1999, cases plain, b2b, keying,
// lead, noise); the benchmark may set them (SetListenSetting, or
// MRV_LISTEN_SETTINGS for the command line) to choose them
// again, the listening itself only reads them.
#pragma once

#include <string_view>

namespace mrv::audio {

struct ListenSettings {
  // Keying speed from the spectrum of the keying edges.
  double minWpm = 7.5, maxWpm = 41;  // the beacon's 8-40 WPM with a margin
  double lineOverFloor = 8;   // a line of the edge spectrum stands this far above its neighbours (noise lines: < 5)
  double lineAlone = 16;      // a line this clear needs no harmonic beside it (at -12 dB the harmonics sink first)
  double lineShare = 0.08;    // and has at least this share of the strongest line (the lowest harmonic is weak)
  double lookaheadSec = 600;  // baseband gathered before the speed is fixed (ten minutes: a slow pass's frames)
  int followPeriodograms = 4;      // spectra (about 3 minutes) since the last frame that may show another speed
  double speedChange = 0.015; // a speed this much off the scan's is another (a pass creeps 3 % over 10 minutes)

  // Where frames are looked for.
  double detectContrast = 0.45;  // "HI HI" correlation worth a closer look (noise: about 0 within 0.15)
  double detectNext = 0.3;       // the same just after a frame, where the next one is due (a fade must not hide it)
  int expectSlots = 60;          // how far after a frame's end the next one is due
  double nextFrame = 0.4;        // mean log-odds of a "HI HI" that ends the frame before it
  // Or its correlation with the pattern. At 0.6 the last groups of the last
  // frame of a recording (nothing after it) passed for a next "HI HI": the
  // frame was squeezed before them and a group inserted in a fade to fill
  // 23, confidently (plain, +10 dB, tuning seeds 1000-1019: 0.49 -> 0 %
  // confidently wrong groups at 0.8; a true "HI HI" correlates 0.9 and more).
  double nextContrast = 0.8;
  double closeHiHi = 0.2;        // a start one "HI " away is decoded as well when it correlates this close to the best
  double betterHiHi = 0.1;       // a "HI HI" inside a frame that correlates this much better is decoded as well

  // The frame decision: a frame is kept when its log-likelihood ratio against
  // "no frame" (all key-up, or a coin's toss a slot) reaches this. On the
  // tuning set noise alone reached at most 180 (lead case, seeds 1000-1005),
  // frames at -14 dB 388 and more.
  double frameBar = 250;
  // A frame only part of which was heard (cut by the recording's end, or
  // across a dropout) has a ratio from that part alone: the bar falls with
  // the share of its 23 groups not heard, by as much as noise reached over a
  // whole frame (the margin above noise stays 70). Noise and other stations'
  // text (none-* families, tuning seeds 1000-1039, 1546 candidates; most
  // recordings shorter than a frame, so most candidates run past the end)
  // reached at most 10.6 with 1-6 groups heard, 12.2 with 7-12, 25.5 with
  // 13-17, 22.2 with 18-22 and 101 with all 23.
  double barNoise = 180;
  // Fewer heard groups than this and no frame is written: its text would be
  // nearly all "??", and a few groups after a "HI HI" are what another
  // station's text or noise could lay there.
  int leastHeardGroups = 3;
  // Other Morse keying as the alternative to a frame (other text on the
  // frame's grid, read with the frame's own marks and timing, keying at
  // another speed, a coin's toss a slot, silence): 0 not at all; 1 the
  // frame's ratio is taken against it (and frameBar with it); 2 only the
  // veto below; 3 the ratio against noise and a coin decides which
  // candidates may be frames, and of those that overlap, the one kept is
  // the one other keying explains least.
  // Tuning seeds 1000-1019, wrong/confidently wrong % (frames found), 0 -> 3:
  // plain -6 dB 2.12/0.62 -> 1.49/0.03, -12 dB 27.04/2.72 -> 26.63/2.04,
  // mixed 0 dB 17.85/6.17 (141/160) -> 16.09/4.92 (142), -6 dB 23.07/6.98 ->
  // 22.53/6.03, keying 0 dB 5.87/4.54 -> 6.22/4.89, -6 dB 12.42/6.66 ->
  // 12.07/6.77; plain 0/-10, dropout, agc, retune, storage -6, othermorse
  // 0/-6, paused 0 the same; no false frame either way (none-* as well).
  // Six placements the tests kept as not yet right are right with it. 1
  // with frameBar 20 (a clean frame beats the beacon's characters in any
  // grouping by some 60-250, text that is not a frame and misplaced starts
  // fall far below 0): keying 0 dB
  // (1000-1029) 240 -> 200 of 240 frames (a keyer the frame's timing fits
  // badly is explained better by text, whose characters keep their own
  // time), mixed 0 dB confidently wrong 5.58 -> 1.21 %.
  // Off (0) because 3 did not hold on the broad check (all families, tuning
  // seeds 1500-1519, with the cut frames' bar): keying 0 dB 465 -> 498
  // wrong groups (405 -> 433 confidently), -6 dB 499 -> 567 (298 -> 347),
  // othermorse 0 dB 29 -> 36 confidently wrong; mixed 0 dB 765 -> 725 wrong,
  // plain -14 dB 161 -> 130 confidently wrong; plain -6 dB and every other
  // family the same.
  double otherKeying = 0;
  // With otherKeying 2 or 3, a frame that other keying explains better by
  // this much is none (0: none is vetoed so). Frames of the keying family
  // read right (12 groups or more in place) fall to -1500 against other
  // keying, other stations' text read as a frame with the keyer's pitches
  // measured to -80..-1230. With otherKeying 3 and the pitches measured
  // (seeds 1000-1019, none-morse 1000-1029), veto 0 / 300 / 700: none-morse
  // 7 / 1 / 1 false frames, mixed 0 dB 5 / 0 / 1, mixed -6 dB (the first
  // 9-11 recordings) - / 1 / 3; keying 0 dB 160 / 155 / 159 of 160 frames.
  double otherKeyingVeto = 0;
  // With otherKeying 3, each candidate that noise does not explain weighs
  // this much and its ratio against other keying more (at least 1), so that
  // the most such frames that do not overlap are kept, and of overlapping
  // ones the one other keying explains least.
  double placementLift = 2000;
  // The share of other text's characters that are letters other than the
  // beacon's own (0-9, A-F, H, I; 0: none). With letters, frames keyed with
  // a dah of 3.1 dits and weighting (mixed 0 dB, tuning seed 1040) are
  // explained some 150 better by text than by a frame, whatever their share
  // (0.5 to 0.001): on such keying some letters' shapes fit the marks better
  // than the digits' do (not yet understood). Without H and I, a frame laid
  // one group late across a dropout reads the next frame's "HI HI" as its
  // last group and wins the placement (dropout -6 dB, seeds 1000-1019:
  // 3.97/1.63 % wrong/confidently wrong against 3.37/1.03 before other
  // keying placed frames).
  double otherLetters = 0;

  // The group decision.
  double prune = 2000;       // log-likelihood below the best at which a group position is dropped (at 0 dB 30-200 drop the right one: the bound of what is ahead is loose)
  int charSlack = 1;         // quarter dits a gap between characters may be off (tuning set, jitter 5 % at 0 dB: 0/1 -> 1/2 with wordSlack: 28 -> 34 of 36 frames; 40 % slower)
  int wordSlack = 2;         // and one between groups (creep 3 % at -6 dB: 33 -> 36 of 36 frames)
  int nearSlots = 4;         // a group moves this far at most when the grid is refined (±0.5 slot and ±0.4 % of ~700)
  // Group posterior from which its value is written as decided. Second
  // generator, plain, tuning seeds 1000-1019 (3680 groups a point), wrong
  // groups written confidently / written with "?" at +10, 0, -6, -10 dB:
  //   0.9   0.00/0.41  0.03/0.60  0.08/1.03  0.52/4.75 %
  //   0.95  0.00/0.54  0.03/0.65  0.03/1.27  0.24/6.36 %
  //   0.97  0.00/0.57  0.00/0.73  0.03/1.41  0.08/7.50 %
  //   0.99  0.46/0.74  0.00/0.87  0.03/1.82  0.03/10.08 % (before the next
  //         frame's bound was made stricter, which took +10 dB's 0.46 away)
  // 0.97 is the loosest that keeps confidently wrong groups within 0.1 %.
  double groupSure = 0.97;
  double charSure = 0.97;    // else each character needs this posterior on its own (chosen with groupSure)
  // The key-down level is averaged this far either way. Fading holds short
  // deep dips too (10-20 dB for 0.3-1.5 s): a level averaged over 5 s stood
  // far above key-down slots in a dip, which then read as key-up, dahs as
  // dits, and a group was inserted or dropped, confidently. Second
  // generator, plain, tuning seeds 1000-1019, wrong groups at +10/0/-6/-10 dB:
  // 5 s 4.95/4.54/5.19/9.43 %, 1 s 0.90/0.62/1.11/5.27 % (with fadeShare);
  // 0.5 s and 2 s a little worse.
  double levelSec = 1;
  // Key-down energy of a slot over the noise, at most: a slot the frame
  // explains wrongly (an edge, jitter, a fade deeper than the level follows)
  // costs about this many nats, where "no frame" by a coin's toss pays log 2
  // for it, so a few such slots at a high SNR refused a frame read right.
  // Second generator, tuning seeds 1000-1005: at 300, 15 of 18 frames at
  // +10 dB and 16 at 0 dB; at 60, 18 and 18 (30 and 120 tried; 30 adds
  // confidently wrong groups with non-ideal keying).
  double maxSlotSnr = 60;

  // The keyer's own timing.
  double combOverFloor = 0.3;  // the dit from the edges' autocorrelation needs this comb sum over the root of the spectra summed (tuning set, none-* at 0 dB: at most 0.23 from one spectrum; keying 0.35-1.6)
  double leastRuns = 12;        // key-down and key-up runs of each kind a frame needs before its dah and weighting are its own (else 3 and 0)
  double runsLeastEnergy = 2;   // a dit whose key-down energy is below this many noises says nothing of the runs (at -10 dB, 36 WPM it is about 6)
  double combFarShare = 0.5;    // and the same comb 48 dits away at most this share of it (hum repeats; keying that breaks the grid does not; none-hum: 0.9-0.98, keying: below 0.2)
  double bookDahRuns = 0.2;      // a dah the runs measure this close to 3 dits is 3 for the first looks (tuning set, keying -6 dB, plain -10 dB, fast 0 dB, N=20: 0, 0.1, 0.15, 0.2 tried; at 0.2 plain and fast as before, keying 29 % wrong where 0 gave 28 %)
  double sameKeyerDah = 0.15;    // runs' dah this close to the last frame's: the same keyer, whose measured dah is kept
  double likelihoodTiming = 1;   // the decided frame's likelihood refines the timing (0: the runs' dah and the book's weighting stay)
  // The keyer's pitches measured on each frame, with each character's start
  // free (the dit's pitch sets the grid's dit, the dah's the dah), and the
  // frame decided again under them; 0: the dah measured with the starts
  // held, the grid's dit as fitted; 1: on every candidate, so that the
  // frames are placed under them too; 2: the frames placed as with 0, and
  // only each frame kept decoded again under them, from its own look's
  // start, its text from that (the frame's extent, score and the scan's
  // speed and dah from the placement). With 1 the better fitted timing
  // lifts other stations' text over the frame's bar as well: with 2 the
  // frames kept are those of 0, by construction.
  // 0 -> 2 (with pitchesHiHiStart 1, timingMixture 0), tuning seeds
  // 1000-1039 for keying, 1000-1029 for the rest, wrong/confidently wrong %:
  // keying 0 dB 9.80/7.87 -> 5.92/4.04, -6 dB 15.62/10.35 -> 7.95/4.04;
  // mixed 0 dB 21.49/5.58 -> 20.80/4.93, -6 dB 24.08/6.45 -> 23.79/6.18;
  // the same frames kept (none-* included: none), though one that today's
  // placement keeps on another station's text (mixed 0 dB, seed 1004,
  // "CQ CQ CQ DE" after a "HI HI") is read under the pitches with its
  // groups as values instead of "??" and so counts as a false frame;
  // plain 0/-6/-10, paused 0, retune, dropout, agc, fast, storage -6 the
  // same, othermorse 0/-6 within two groups.
  // Cost (bench/listen/speed.sh, one core of a shared machine): an hour of
  // the beacon back to back 907 x -> 652 x real time, an hour of noise
  // 1925 x -> 1800 x; most of it measuring the pitches on each kept frame
  // (LikeliestTiming, each character's start free).
  // Before this round, with 1: tuning seeds, wrong/confidently wrong %,
  // 0 -> 1 (with pitchGain 40, ditReach 0.025, pauseKeyUp 1): keying 0 dB
  // (1000-1039) 9.80/7.87 -> 2.92/1.71, -6 dB 15.6/10.4 -> 7.81/3.64; N=20
  // (1000-1019) mixed 0 dB 17.9/6.17 -> 18.0/7.61 with 4 false frames where
  // there were none, dropout -6 dB 3.37/1.03 -> 3.99/1.66, none-morse 2
  // false frames where there were none; plain, paused, agc, retune,
  // othermorse within a few groups. Off until those are put right. With
  // other keying placing the frames (otherKeying 3, tuning seeds 1000-1019)
  // keying 0 dB 6.22/4.89 -> 1.90/0.82, mixed 0 dB 16.68/5.65 -> 19.10/7.85
  // with 5 false frames, none-morse (1000-1029) 7 false frames: the false
  // frames are decided by the ratio against noise, which other keying does
  // not yet veto without losing frames (otherKeyingVeto).
  double keyerPitches = 2;
  // Decided again under the keyer's pitches (keyerPitches 1 or 2), the
  // data begin a word space after "HI HI" laid on the keyer's dit where its
  // slots agree best with its pattern (0: 40 of the first look's dits after
  // where it laid "HI HI"). "HI HI" is keyed in dits alone; the first
  // look's grid has the frame's mean pitch for its dit, some 2.5 % long
  // with a dah of 3.3 dits, and puts the data a dit off, where the first
  // group, held to the grid's first unit, is read wrong or as two.
  // keyerPitches 2, 0 -> 1, keying 0 dB 7.64/5.73 -> 5.90/4.05 % wrong /
  // confidently wrong, -6 dB 9.81/5.79 -> 7.84/3.95; mixed, plain,
  // othermorse within a few groups (tuning seeds as above).
  double pitchesHiHiStart = 1;
  // With keyerPitches 2, where the pitches moved: each group's posterior
  // the mixture of the two decisions' (the held starts' timing the frame
  // was placed with, and the pitches), equally weighted, and written as
  // decided only where the mixture clears groupSure (0: as decided under
  // the pitches alone). A group the two timings read differently is not
  // known under the keyer model. Equally, because the two likelihoods are
  // not comparable: each is fitted on its own grid, with its own noise
  // and levels, and the pitches' maximises over two pitches and every
  // character's start more; they differ by hundreds of nats, so weighted
  // by them (2) the mixture is the pitches' decision alone.
  // 0 -> 1, same seeds: keying 0 dB 5.92/4.04 -> 10.77/2.00, -6 dB
  // 7.95/4.04 -> 16.13/2.47 (without the pitches 9.80/7.87 and
  // 15.62/10.35); mixed 0 dB 20.80/4.93 -> 21.54/3.15 (the frame on
  // another station's text back to "??"), -6 dB 23.79/6.18 -> 24.78/4.53;
  // othermorse 0 dB 1.07 -> 0.87 % confidently wrong; plain, paused,
  // storage and the rest the same (their frames keep the held starts'
  // timing: the pitches do not move there).
  double timingMixture = 1;
  // With keyerPitches 2, a kept frame whose dah and weighting, measured
  // with its starts held, lie within these of the book's (three dits and
  // none) keeps the text it was placed with, its pitches not measured: a
  // keyer at the book's timing has the book's pitches (the grid fitted
  // with three-dit dahs has its dit), and measuring them with every
  // character's start free is most of the cost of reading a frame again
  // (0 and 0: every kept frame measured). The measures step by 0.005 dits
  // (dah) and 0.0125 (weighting); on plain (book keying) they stay within
  // 0.01 and 0.0125 of the book on nearly every frame, 0 to -6 dB. The dah
  // measured with the starts held leans to the three it was decided with
  // (a keyer of 3.18 measured at 3.005-3.025 at -6 dB), the weighting less
  // (0.075-0.138 for 0.10), so the weighting keeps such keyers measured.
  // Tuning seeds 1000-1039, keying 0 | -6 dB, confidently wrong %: every
  // frame measured 2.00 | 2.47; the dah alone within 0.01, 2.34 | 3.53;
  // both within 0.01, 2.00 | 2.47. An hour of plain beacon back to back on
  // one core: every frame measured 557 x real time, none 1098 x.
  double bookDahReach = 0.01, bookWeightReach = 0.02;
  // Before the next frame's "HI HI" (when it was found) what follows a frame
  // is the pause, key-up (0: credited as any keying): else a frame that
  // drops its last group loses nothing by it, and reading a fade at its start
  // as a group more (every group after it shifted) costs nothing. Tuning
  // seeds 1000-1039, keying 0 dB: 4.86/3.70 -> 3.51/2.49 % wrong/confidently
  // wrong; -6 dB 6.07/2.02 -> 6.35/2.26.
  double pauseKeyUp = 0;
  // Log-likelihood the pitches measured on a frame (its dit's and its dah's)
  // must gain over those it was decided with before they are taken: fitted
  // to a weak frame they wander with its noise (plain -10 dB, seeds
  // 1000-1009: 10.7 % wrong taking them whatever they gain, 7.2 % with a
  // gain of 10 or more, as before they were measured), and fitted to another
  // signal's keying they make it likelier. Keying 0/-6 dB
  // (seeds 1000-1039) and mixed 0 dB (1000-1009), wrong/confidently wrong %:
  //   10: 3.00/1.96, 6.71/2.70, 30.8/14.9 (5 false frames)
  //   40: 2.92/1.71, 7.81/3.64, 25.0/11.2 (2 false frames)
  double pitchGain = 40;
  // The frame's own dit within this share of the scan's (with 4 % keying at
  // 0 dB 3.48/2.45 % wrong/confidently wrong at pitchGain 10, 2.5 % 3.00/1.96;
  // the keyers' dah of 2.6-3.4 puts the grid fitted on three dits 2 % off).
  double ditReach = 0.025;
  // The frame decided again from scratch under the timing the likelihood
  // measured, where it moved from the first look's (0: only near the first
  // look's groups). Keying -6 dB, seeds 1000-1039: 9.88/5.42 -> 7.65/3.26 %.
  double redecide = 1;
  double runsFullLevel = 0.5;    // a key-down run counts when its energy reaches this share of the level (a faster fade's troughs break runs)
  // A key-down element may lie in a short deep dip of the fading (10-20 dB
  // for 0.3-1.5 s, one every 20-120 s) that the level does not follow: key-down
  // at fadeLevel or deepFadeLevel times the level (10 and 20 dB below), each
  // with the prior fadeShare (together about the share of a pass in such
  // dips; a receiver's AGC pumps the level as fast). Tuning seeds 1000-1019,
  // confidently wrong groups without / with: agc 0.65 / 0.08 % at 0 dB and
  // 0.98 / 0.22 % at -6, storage 0.76 / 0.03 % at 0, plain 0.14 / 0.08 % at
  // -10 (0.002-0.05 alike on plain). Levels 5, 10, 15 and 20 dB below gave
  // agc 0.00 % at 0 dB but cost about 12 % of the listening's time; the two
  // levels cost about half that.
  double fadeLevel = 0.1, deepFadeLevel = 0.01, fadeShare = 0.005;
};

const ListenSettings& Tuned();
// The ratio a frame with `heardGroups` of its 23 groups heard must reach.
double FrameBar(int heardGroups);
// For the benchmark's tuning loop: sets one by its name; false for no such name.
bool SetListenSetting(std::string_view name, double value);

}  // namespace mrv::audio
