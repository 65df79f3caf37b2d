// The recognition of a recording by its first bytes, apart from the listening
// itself: it needs no library, so the desktop program can ask it of every file
// it opens without loading libsndfile.
#include <string_view>

#include "audio/listen.h"

namespace mrv::audio {

bool LooksLikeRecording(std::string_view b) {
  const auto at = [&](std::size_t pos, std::string_view magic) { return b.size() >= pos + magic.size() && b.substr(pos, magic.size()) == magic; };
  // A byte-order mark begins a text, never a recording: UTF-16LE's FF FE
  // would otherwise pass for the frame sync of an MPEG audio stream below.
  static constexpr std::string_view kByteOrderMarks[] = {
      "\xEF\xBB\xBF",                         // UTF-8
      "\xFF\xFE",                             // UTF-16LE, and UTF-32LE (FF FE 00 00) with it
      "\xFE\xFF",                             // UTF-16BE
      std::string_view("\x00\x00\xFE\xFF", 4),  // UTF-32BE
  };
  for (std::string_view mark : kByteOrderMarks) {
    if (at(0, mark)) return false;
  }
  if ((at(0, "RIFF") || at(0, "RIFX") || at(0, "RF64") || at(0, "BW64")) && at(8, "WAVE")) return true;
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return true;
  if (at(0, std::string_view("riff\x2e\x91\xcf\x11", 8))) return true;  // Sony Wave64
  static constexpr std::string_view kMagic[] = {"fLaC", "OggS", "caff", ".snd", "dns.", "NIST_1A\n", "Creative Voice File",
                                                "wvpk", "ID3"};
  for (std::string_view m : kMagic) {
    if (at(0, m)) return true;
  }
  return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0;
}

}  // namespace mrv::audio
