/*
 * Turns the tab-separated records of a truth text into a PassTruth and answers questions about it.
 * ReadPassTruth hands the file's text to ParsePassTruth, which collects the records and only then
 * derives each frame's data end and sorts the tone points. ToneHz and Amplitude interpolate
 * between those points and rely on that order. HiddenGroups walks a frame's text and elements side
 * by side, asking Hidden which elements the recording lacks.
 */
#include "bench/listen/pass_truth.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "audio/synth/beacon_synth.h"

namespace mrv::bench {
namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// Linear interpolation of one column of the tone points at sample n.
template <typename Column>
double Interpolate(const std::vector<TonePoint>& tone, int64_t n, Column column) {
  if (tone.empty()) return 0;
  // The search needs the points in sample order and gives the first one at or past n.
  auto after = std::lower_bound(tone.begin(), tone.end(), n,
                                [](const TonePoint& p, int64_t s) { return p.sample < s; });
  if (after == tone.begin()) return column(tone.front());
  if (after == tone.end()) return column(tone.back());
  const TonePoint& a = *(after - 1);
  const TonePoint& b = *after;
  // Here a.sample < n <= b.sample, so the divisor is above zero even when points share a sample.
  // With 700 at sample 100 and 710 at sample 200, n = 150 gives w = 0.5 and 705.
  const double w = static_cast<double>(n - a.sample) / static_cast<double>(b.sample - a.sample);
  return column(a) + w * (column(b) - column(a));
}

}  // namespace

double PassTruth::ToneHz(int64_t n) const {
  return Interpolate(tone, n, [](const TonePoint& p) { return p.hz; });
}

double PassTruth::Amplitude(int64_t n) const {
  return Interpolate(tone, n, [](const TonePoint& p) { return p.amplitude; });
}

bool PassTruth::Hidden(int64_t begin, int64_t end) const {
  if (end > samples) return true;
  // Both ranges are half-open: with a dropout of [100, 200), an element [200, 250) is not hidden,
  // as 200 < 200 fails, while [199, 250) is.
  return std::any_of(dropouts.begin(), dropouts.end(),
                     [&](const auto& d) { return begin < d.second && d.first < end; });
}

bool ParsePassTruth(const std::string& text, PassTruth& t, std::string& error) {
  t = PassTruth{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  try {
    while (std::getline(in, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string> f = Fields(line);
      const std::string& kind = f[0];
      const auto want = [&](size_t n) {
        // n counts the kind itself, hence n - 1 in the message. This throw and those of std::stoi
        // and its kin land in the catch below, which adds the line number.
        if (f.size() < n) throw std::invalid_argument(kind + " needs " + std::to_string(n - 1) + " fields");
      };
      if (kind == "family") { want(2); t.family = f[1]; }
      else if (kind == "container") { want(2); t.container = f[1]; }
      else if (kind == "seed") { want(2); t.seed = std::stoull(f[1]); }
      else if (kind == "snr_db") { want(2); t.snrDb = std::stod(f[1]); }
      else if (kind == "rate") { want(2); t.rate = std::stoi(f[1]); }
      else if (kind == "channels") { want(2); t.channels = std::stoi(f[1]); }
      else if (kind == "samples") { want(2); t.samples = std::stoll(f[1]); }
      else if (kind == "noise_sigma") { want(2); t.noiseSigma = std::stod(f[1]); }
      else if (kind == "param") { want(3); t.params[f[1]] = f[2]; }
      else if (kind == "frame") {
        want(8);
        // The 0 holds dataEnd's place until all elements are read.
        t.frames.push_back({std::stoi(f[1]), std::stoll(f[2]), std::stoll(f[3]), std::stoll(f[4]), 0,
                            std::stod(f[5]), f[6] == "1", f[7]});
      } else if (kind == "element") {
        want(4);
        t.elements.push_back({std::stoi(f[1]), std::stoll(f[2]), std::stoll(f[3])});
      } else if (kind == "tone") {
        want(4);
        t.tone.push_back({std::stoll(f[1]), std::stod(f[2]), std::stod(f[3])});
      } else if (kind == "dropout") {
        want(3);
        t.dropouts.emplace_back(std::stoll(f[1]), std::stoll(f[2]));
      }
      // Records of kinds added later are skipped, as comments are.
    }
  } catch (const std::exception& e) {
    error = "line " + std::to_string(number) + ": " + e.what();
    return false;
  }
  if (t.rate <= 0) {
    error = "no sample rate";
    return false;
  }
  // Where a frame's groups end its elements tell; LINE_END, when it lies past
  // the groups' start, is taken to mean the end of the whole line.
  for (PassFrame& frame : t.frames) {
    // Runs once the whole text is read, so elements may come before or after their frame's record.
    for (const PassElement& e : t.elements)
      if (e.frame == frame.index) frame.dataEnd = std::max(frame.dataEnd, e.end);
    if (frame.dataEnd == 0 && frame.lineEnd > frame.dataBegin) frame.dataEnd = frame.lineEnd;
  }
  std::stable_sort(t.tone.begin(), t.tone.end(), [](const TonePoint& a, const TonePoint& b) { return a.sample < b.sample; });
  return true;
}

bool ReadPassTruth(const std::string& path, PassTruth& truth, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!ParsePassTruth(text.str(), truth, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::vector<bool> HiddenGroups(const PassTruth& truth, const PassFrame& frame) {
  constexpr int kGroupCount = 23;
  std::vector<bool> hidden(kGroupCount, false);
  std::vector<const PassElement*> elements;
  for (const PassElement& e : truth.elements)
    if (e.frame == frame.index) elements.push_back(&e);
  // Without its elements all that is known is whether the frame is whole.
  if (elements.empty()) return std::vector<bool>(kGroupCount, !frame.complete);
  // Characters of the line without blanks: "HIHI" and then the groups' 46.
  std::string chars;
  for (char c : frame.text)
    if (c != ' ') chars += c;
  size_t next = 0;  // the next element of the frame
  for (size_t c = 0; c < chars.size(); ++c) {
    // The code's length is taken as the number of elements the character uses up, so the header's
    // characters must be walked too and the elements listed in keyed order.
    const size_t count = mrv::synth::MorseCode(chars[c]).size();
    // With too few elements left the character is hidden, and the loop below does not index past
    // the end. next still advances, so the characters after it come out hidden as well.
    bool charHidden = next + count > elements.size();
    for (size_t k = next; k < next + count && !charHidden; ++k)
      charHidden = truth.Hidden(elements[k]->begin, elements[k]->end);
    next += count;
    // After the four header characters, c = 4 and 5 belong to group 0, c = 6 and 7 to group 1. The
    // group >= 0 test is needed because -1 / 2 is 0 in C++, which would charge the last header
    // character to the first group.
    const int group = static_cast<int>(c) - 4;
    if (charHidden && group >= 0 && group / 2 < kGroupCount) hidden[group / 2] = true;
  }
  return hidden;
}

}  // namespace mrv::bench
