// Listening to short recordings of the second generator (audio/passgen),
// each made to hold one thing that once made listening write wrong groups
// with confidence. Every character is the one sent or "?", and few are "?".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio/listen.h"
#include "audio/passgen/families.h"
#include "audio/passgen/output.h"
#include "audio/passgen/recording.h"
#include "tests/support/temp_dir.h"

namespace mrv::audio {
namespace {

// A dip of the fading (passgen's own kind: a Gaussian in dB) laid on one
// frame, `at` of the way from its "HI HI" to its end.
struct DipCase {
  const char* name;
  double snrDb;
  int frames;
  int frame;
  double at;
  double depthDb, widthSec;
  std::uint64_t seed;
};
void PrintTo(const DipCase& c, std::ostream* os) { *os << c.name; }

class DippedRecording : public testing::TestWithParam<DipCase> {};

TEST_P(DippedRecording, GivesItsFramesWithoutAWrongCharacter) {
  const DipCase& c = GetParam();
  passgen::Scene scene = passgen::Draw("plain", c.seed, c.snrDb, c.frames);
  passgen::PassScene& pass = scene.passes[0];
  pass.keyer.wpm = std::max(pass.keyer.wpm, 26.0);
  pass.startSeconds = 1;
  pass.fading.dips.clear();
  scene.container = passgen::Container::kWav16;
  scene.rate = 8000;
  // Where the frame lies comes from a rendering without the dip (the dip
  // changes no timing).
  const passgen::TruthFrame where = passgen::Render(scene).frames[static_cast<std::size_t>(c.frame)];
  const double t = (where.lineBegin + c.at * static_cast<double>(where.end - where.lineBegin)) / scene.rate;
  pass.fading.dips.push_back({t - pass.startSeconds, c.depthDb, c.widthSec});
  const passgen::Recording rec = passgen::Render(scene);
  test::TempDir dir;
  const std::string path = dir.File("pass.wav");
  std::string error;
  ASSERT_TRUE(passgen::WriteSound(rec, path, error)) << error;

  const ListenResult result = ListenFile(path);
  ASSERT_TRUE(result.readable) << result.error;
  std::string want;
  for (const passgen::TruthFrame& f : rec.frames) want += f.text + "\r\n";
  ASSERT_EQ(result.text.size(), want.size()) << result.text;
  int marked = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (result.text[i] == '?') ++marked;
    else EXPECT_EQ(result.text[i], want[i]) << "at " << i << ":\n" << result.text << want;
  }
  EXPECT_LE(marked, 4) << result.text;
}

INSTANTIATE_TEST_SUITE_P(
    Fading, DippedRecording,
    testing::Values(
        // At +10 dB a dip of 16 dB inside a frame's data: with the key-down
        // level averaged over seconds its dahs read as dits and a group was
        // inserted, the rest of the frame shifted.
        DipCase{"DipEarlyInTheDataAtPlus10Db", 10, 2, 0, 0.3, 14, 0.5, 1},
        DipCase{"DeepWideDipLateInTheDataAtPlus10Db", 10, 2, 0, 0.6, 18, 1.0, 5},
        DipCase{"WideDipLateInTheDataAtPlus10Db", 10, 2, 0, 0.6, 14, 1.0, 6},
        DipCase{"DipInsideTheDataAtZeroDb", 0, 2, 1, 0.4, 16, 0.7, 2},
        // A dip over the last groups of the recording's last frame: they
        // passed for the next "HI HI", and the frame was squeezed before them.
        DipCase{"DipOverTheLastGroupsOfTheLastFrame", 10, 2, 1, 0.95, 17, 1.0, 3}),
    [](const testing::TestParamInfo<DipCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mrv::audio
