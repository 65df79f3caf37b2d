// "Some Morse keying that is not a beacon frame", the alternative a frame is
// weighed against: other text keyed on the frame's grid (another station at
// the same speed, or the beacon's own frame read from a wrong start), keying
// at another speed, each slot key-down or key-up by a coin's toss, and
// silence. Compared only with noise and a coin, any clean Morse text that a
// look lays "HI HI" and 23 groups on passes for a frame.
//
// Text on the grid is a hidden semi-Markov model over the grid's units:
// characters laid as the frame's own are (the same element marks, the same
// timing), then a character's gap, a word's gap or a pause; it differs from
// the frame only in what it allows to follow what. Keying at another speed
// is one over whole dits: key-down and key-up runs of any length up to a few
// dahs. The forward algorithm sums over every way of cutting the stretch.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "audio/group_decision.h"
#include "audio/morse.h"

namespace mrv::audio {

// The letters and digits of ordinary text.
inline constexpr std::array<MorseChar, 36> kTextMorse = {{
    {'A', ".-"},    {'B', "-..."},  {'C', "-.-."},  {'D', "-.."},   {'E', "."},     {'F', "..-."},  {'G', "--."},
    {'H', "...."},  {'I', ".."},    {'J', ".---"},  {'K', "-.-"},   {'L', ".-.."},  {'M', "--"},    {'N', "-."},
    {'O', "---"},   {'P', ".--."},  {'Q', "--.-"},  {'R', ".-."},   {'S', "..."},   {'T', "-"},     {'U', "..-"},
    {'V', "...-"},  {'W', ".--"},   {'X', "-..-"},  {'Y', "-.--"},  {'Z', "--.."},  {'0', "-----"}, {'1', ".----"},
    {'2', "..---"}, {'3', "...--"}, {'4', "....-"}, {'5', "....."}, {'6', "-...."}, {'7', "--..."}, {'8', "---.."},
    {'9', "----."},
}};

// One way of keying: the lengths of its runs in grid positions.
struct RunLengths {
  std::vector<double> down;  // down[n - 1]: the probability of a key-down run of n positions
  std::vector<double> up;    // up[n - 1]: the probability of a key-up run of n positions
  // A pause: a key-up run longer than up.size() positions, with this
  // probability (up and pause add up to 1), lasting on with `stay` a position.
  double pause = 0;
  double stay = 0.995;
};

// Keying at another speed, seen on a grid of whole dits: runs of any length
// up to a few dahs.
RunLengths TextOffGrid();

// The log-likelihood ratio against all key-up of `positions` grid positions
// under `model`; downLlr(t, m): that of a key-down run of m positions from t.
// The stretch may begin and end anywhere within a run.
double KeyingLlr(std::size_t positions, const RunLengths& model, const std::function<double(std::size_t, std::size_t)>& downLlr);
// The same where each slot's own ratio (0 where nothing was heard) adds up
// over a run.
double KeyingLlr(const std::vector<double>& slotLlr, const RunLengths& model);

// What a frame is scored on: each slot's log-likelihood ratio key-down
// against key-up from the frame's leading key-up slots to its last element,
// and the group decision's marks over the data from slot `dataSlot` on: a
// dit's and a dah's at each unit of `shape`'s grid, `dataUnits` of them
// (the decided frame's extent).
struct FrameEvidence {
  const std::vector<double>& slots;
  std::size_t dataSlot = 0;
  const std::vector<double>& dit;
  const std::vector<double>& dah;
  std::size_t dataUnits = 0;
  KeyingShape shape;
};

// The frame as the group decision read it: the log-likelihood ratio of its
// known slots ("HI HI") against all key-up, and the data's summed over
// every value of its `groups` groups (each value as likely as any other).
struct FrameReading {
  double known = 0;
  double dataLogZ = 0;
  int groups = 0;
};

// Text of characters on the grid of `shape`: the beacon's own characters
// (hexadecimal digits, H and I) and, with `letterShare` of the characters,
// the other letters, each element at its
// place within the character as the frame's own characters are laid (the
// same timing, so that only the text tells the two apart), gaps between
// characters charSlack units off, between words wordSlack, and pauses longer
// than two words' gaps. mark(t, dah): a dit's or a dah's log-likelihood
// ratio at unit t.
double CharacterTextLlr(std::size_t units, const KeyingShape& shape, const std::function<double(std::size_t, bool)>& mark,
                        double letterShare);

// How much better the frame explains its slots than anything without a
// frame: all key-up, a coin's toss a slot, keying at another speed, text on
// the grid (characters on the slots up to the data, on the marks over it),
// each as likely a priori: the log-likelihood ratio of the frame against
// their sum.
double FrameOverOtherKeying(const FrameEvidence& e, const FrameReading& r, double letterShare);

}  // namespace mrv::audio
