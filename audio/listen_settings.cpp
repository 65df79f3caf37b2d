#include "audio/listen_settings.h"

namespace mrv::audio {
namespace {

ListenSettings& Mutable() {
  static ListenSettings settings;
  return settings;
}

}  // namespace

const ListenSettings& Tuned() { return Mutable(); }

bool SetListenSetting(std::string_view name, double value) {
  ListenSettings& s = Mutable();
  struct Field {
    std::string_view name;
    double* d;
    int* i;
  };
  const Field fields[] = {
      {"minWpm", &s.minWpm, nullptr},           {"maxWpm", &s.maxWpm, nullptr},
      {"lineOverFloor", &s.lineOverFloor, nullptr}, {"lineAlone", &s.lineAlone, nullptr},
      {"lineShare", &s.lineShare, nullptr},     {"lookaheadSec", &s.lookaheadSec, nullptr},
      {"detectContrast", &s.detectContrast, nullptr}, {"detectNext", &s.detectNext, nullptr},
      {"expectSlots", nullptr, &s.expectSlots}, {"nextFrame", &s.nextFrame, nullptr},
      {"nextContrast", &s.nextContrast, nullptr}, {"betterHiHi", &s.betterHiHi, nullptr},
      {"closeHiHi", &s.closeHiHi, nullptr},
      {"frameBar", &s.frameBar, nullptr},       {"prune", &s.prune, nullptr},
      {"nearSlots", nullptr, &s.nearSlots},
      {"charSlack", nullptr, &s.charSlack},     {"wordSlack", nullptr, &s.wordSlack},
      {"groupSure", &s.groupSure, nullptr},     {"charSure", &s.charSure, nullptr},
      {"levelSec", &s.levelSec, nullptr},       {"maxSlotSnr", &s.maxSlotSnr, nullptr},
      {"followPeriodograms", nullptr, &s.followPeriodograms}, {"speedChange", &s.speedChange, nullptr},
      {"combOverFloor", &s.combOverFloor, nullptr}, {"combFarShare", &s.combFarShare, nullptr},
      {"fadeLevel", &s.fadeLevel, nullptr},         {"deepFadeLevel", &s.deepFadeLevel, nullptr},
      {"fadeShare", &s.fadeShare, nullptr},         {"runsFullLevel", &s.runsFullLevel, nullptr},
      {"likelihoodTiming", &s.likelihoodTiming, nullptr}, {"sameKeyerDah", &s.sameKeyerDah, nullptr},
      {"bookDahRuns", &s.bookDahRuns, nullptr},
      {"leastRuns", &s.leastRuns, nullptr},         {"runsLeastEnergy", &s.runsLeastEnergy, nullptr},
  };
  for (const Field& f : fields) {
    if (f.name != name) continue;
    if (f.d) *f.d = value;
    else *f.i = static_cast<int>(value);
    return true;
  }
  return false;
}

}  // namespace mrv::audio
