/*
 * Keeps one set of tuning values for the whole process, handed out read-only and changed by name.
 * The first read through Tuned applies the environment's list, one item at a time through
 * SetListenSetting, so it overrides a value set by name before that read, while a later set
 * overrides it in turn. FrameBar works its threshold out from the current values at each call.
 */
#include "audio/listen_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace mrv::audio {
namespace {

// Built on first use, so it is ready even when another static initialiser asks for it.
ListenSettings& Mutable() {
  static ListenSettings settings;
  return settings;
}

}  // namespace

namespace {

// MRV_LISTEN_SETTINGS="name=value,name=value" sets them for a run of the
// program itself (the benchmark's families run the command line); a name
// that is not a setting is said on standard error and the rest kept.
bool FromEnvironment() {
  const char* text = std::getenv("MRV_LISTEN_SETTINGS");
  if (text == nullptr) return false;
  const std::string all = text;
  std::size_t from = 0;
  while (from < all.size()) {
    // Without a further comma find gives npos, the largest size_t, and min turns that into the end
    // of the text: the last item needs no comma after it.
    const std::size_t comma = std::min(all.size(), all.find(',', from));
    const std::string item = all.substr(from, comma - from);
    const std::size_t eq = item.find('=');
    char* stop = nullptr;
    const double value = eq == std::string::npos ? 0 : std::strtod(item.c_str() + eq + 1, &stop);
    // The order matters: the setter runs only once an equals sign and a number have been found, so
    // a malformed item changes nothing.
    if (eq == std::string::npos || stop == item.c_str() + eq + 1 || !SetListenSetting(item.substr(0, eq), value)) {
      std::fprintf(stderr, "MRV_LISTEN_SETTINGS: no such setting or value: %s\n", item.c_str());
    }
    from = comma + 1;
  }
  return true;
}

}  // namespace

const ListenSettings& Tuned() {
  // The static's initialiser makes the environment be read once, at the first call; its value is
  // not used.
  [[maybe_unused]] static const bool fromEnvironment = FromEnvironment();
  return Mutable();
}

bool SetListenSetting(std::string_view name, double value) {
  // Taken from Mutable, not Tuned: FromEnvironment calls this while Tuned's static is still being
  // initialised, and going through Tuned would enter that initialisation again.
  ListenSettings& s = Mutable();
  struct Field {
    std::string_view name;
    double* d;
    int* i;
  };
  // Each entry sets exactly one of the two pointers, which tells the setting's type.
  const Field fields[] = {
      {"minWpm", &s.minWpm, nullptr},           {"maxWpm", &s.maxWpm, nullptr},
      {"lineOverFloor", &s.lineOverFloor, nullptr}, {"lineAlone", &s.lineAlone, nullptr},
      {"lineShare", &s.lineShare, nullptr},     {"lookaheadSec", &s.lookaheadSec, nullptr},
      {"detectContrast", &s.detectContrast, nullptr}, {"detectNext", &s.detectNext, nullptr},
      {"expectSlots", nullptr, &s.expectSlots}, {"nextFrame", &s.nextFrame, nullptr},
      {"nextContrast", &s.nextContrast, nullptr}, {"betterHiHi", &s.betterHiHi, nullptr},
      {"closeHiHi", &s.closeHiHi, nullptr},
      {"frameBar", &s.frameBar, nullptr},       {"prune", &s.prune, nullptr},
      {"barNoise", &s.barNoise, nullptr},       {"leastHeardGroups", nullptr, &s.leastHeardGroups},
      {"otherKeying", &s.otherKeying, nullptr}, {"otherKeyingVeto", &s.otherKeyingVeto, nullptr},
      {"placementLift", &s.placementLift, nullptr}, {"otherLetters", &s.otherLetters, nullptr},
      {"nearSlots", nullptr, &s.nearSlots},
      {"charSlack", nullptr, &s.charSlack},     {"wordSlack", nullptr, &s.wordSlack},
      {"groupSure", &s.groupSure, nullptr},     {"charSure", &s.charSure, nullptr},
      {"levelSec", &s.levelSec, nullptr},       {"maxSlotSnr", &s.maxSlotSnr, nullptr},
      {"followPeriodograms", nullptr, &s.followPeriodograms}, {"speedChange", &s.speedChange, nullptr},
      {"combOverFloor", &s.combOverFloor, nullptr}, {"combFarShare", &s.combFarShare, nullptr},
      {"fadeLevel", &s.fadeLevel, nullptr},         {"deepFadeLevel", &s.deepFadeLevel, nullptr},
      {"fadeShare", &s.fadeShare, nullptr},         {"runsFullLevel", &s.runsFullLevel, nullptr},
      {"likelihoodTiming", &s.likelihoodTiming, nullptr}, {"redecide", &s.redecide, nullptr}, {"keyerPitches", &s.keyerPitches, nullptr}, {"timingMixture", &s.timingMixture, nullptr}, {"bookDahReach", &s.bookDahReach, nullptr}, {"bookWeightReach", &s.bookWeightReach, nullptr}, {"pitchesHiHiStart", &s.pitchesHiHiStart, nullptr}, {"ditReach", &s.ditReach, nullptr}, {"pitchGain", &s.pitchGain, nullptr}, {"pauseKeyUp", &s.pauseKeyUp, nullptr}, {"sameKeyerDah", &s.sameKeyerDah, nullptr},
      {"bookDahRuns", &s.bookDahRuns, nullptr},
      {"leastRuns", &s.leastRuns, nullptr},         {"runsLeastEnergy", &s.runsLeastEnergy, nullptr},
  };
  for (const Field& f : fields) {
    if (f.name != name) continue;
    // A whole-number setting drops the fraction: 2.9 is stored as 2.
    if (f.d) *f.d = value;
    else *f.i = static_cast<int>(value);
    return true;
  }
  return false;
}

// With too few groups heard the bar is infinite, beyond any finite score. Otherwise it falls by
// barNoise times the share of the 23 groups not heard: with frameBar 10 and barNoise 4.6, 13
// groups give 10 - 4.6 * 10/23 = 8.
double FrameBar(int heardGroups) {
  const ListenSettings& t = Tuned();
  if (heardGroups < t.leastHeardGroups) return std::numeric_limits<double>::infinity();
  // The cap at 23 keeps the share from going negative, and 23.0 keeps the division from truncating
  // to 0.
  return t.frameBar - t.barNoise * (1 - std::min(heardGroups, 23) / 23.0);
}

}  // namespace mrv::audio
