// The passgen tool run as a program.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "../support/run_process.h"
#include "../support/temp_dir.h"
#include "audio/passgen/families.h"
#include "passgen_support.h"

namespace mrv::passgen {
namespace {

using mrv::test::RunProcess;

TEST(PassgenCli, ListsEveryFamilyWithADescription) {
  const auto result = RunProcess(MRV_PASSGEN, {"--families"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_GT(line.size(), tab + 10) << line;
    names.push_back(line.substr(0, tab));
  }
  const std::vector<std::string> expected = {
      "plain", "paused", "carrier", "othermorse", "retune", "doppler", "hum", "humclip", "agc", "keying", "lead",
      "dropout", "twopass", "fast", "channels", "storage", "mixed", "none-noise", "none-carrier", "none-hum", "none-morse"};
  EXPECT_EQ(names, expected);
}

TEST(PassgenCli, WrongArgumentsExitTwoWithUsage) {
  mrv::test::TempDir dir;
  const std::string rec = dir.File("r"), truth = dir.File("t");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--family", "plain", "--snr", "0", "-o", rec, "--truth", truth},                          // no seed
      {"--family", "plain", "--snr", "loud", "--seed", "1", "-o", rec, "--truth", truth},
      {"--family", "plain", "--snr", "0", "--seed", "-1", "-o", rec, "--truth", truth},
      {"--family", "nosuch", "--snr", "0", "--seed", "1", "-o", rec, "--truth", truth},
      {"--family", "plain", "--snr", "0", "--seed", "1", "--frames", "0", "-o", rec, "--truth", truth},
      {"--family", "plain", "--snr", "0", "--seed", "1", "-o", rec, "--truth", truth, "--loud"},
      {"--family", "plain", "--snr", "0", "--seed", "1", "-o", rec, "--truth"},
      {"--families", "--seed", "1"},
  };
  for (const auto& args : cases) {
    const auto result = RunProcess(MRV_PASSGEN, args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
    EXPECT_NE(result.err.find("usage: passgen"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(rec));
  }
}

TEST(PassgenCli, AFileThatCannotBeWrittenExitsOne) {
  mrv::test::TempDir dir;
  const std::string missing = dir.File("no/such/folder/x");
  for (const auto& [rec, truth] : {std::pair{missing, dir.File("t")}, std::pair{dir.File("r"), missing}}) {
    const auto result = RunProcess(MRV_PASSGEN, {"--family", "fast", "--snr", "0", "--seed", "1", "--frames", "1", "-o", rec, "--truth", truth});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no/such/folder"), std::string::npos) << result.err;
  }
}

// The header of the truth describes the file as written, whatever the draw chose.
TEST(PassgenCli, TruthHeaderDescribesTheWrittenFile) {
  mrv::test::TempDir dir;
  // Mono and stereo, WAV, FLAC, mu-law and Ogg among them.
  const std::pair<const char*, const char*> cases[] = {
      {"fast", "1"}, {"channels", "1"}, {"channels", "2"}, {"storage", "1"}, {"storage", "2"}, {"storage", "9"}};
  std::set<std::string> containers;
  for (const auto& [family, seed] : cases) {
    SCOPED_TRACE(std::string(family) + " " + seed);
    const std::string rec = dir.File("rec"), truth = dir.File("truth.tsv");
    const auto result = RunProcess(MRV_PASSGEN, {"--family", family, "--snr", "-4.5", "--seed", seed, "--frames", "1", "-o", rec, "--truth", truth});
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(mrv::test::ReadAll(truth));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "# passgen truth 1");
    std::map<std::string, std::string> header;
    int frames = 0;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      const std::string kind = line.substr(0, tab);
      if (kind == "frame") {
        ++frames;
        EXPECT_NE(line.find("\tHI HI "), std::string::npos) << line;
      }
      header.emplace(kind, line.substr(tab + 1));
    }
    const test::SoundFile sound = test::ReadSound(rec);
    EXPECT_EQ(header["family"], family);
    EXPECT_EQ(header["seed"], seed);
    EXPECT_EQ(header["snr_db"], "-4.5");
    EXPECT_EQ(header["rate"], std::to_string(sound.rate));
    EXPECT_EQ(header["channels"], std::to_string(sound.channels));
    EXPECT_EQ(header["samples"], std::to_string(sound.frames));
    const std::map<std::string, int> formats = {{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                                {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}, {"ulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW}};
    ASSERT_TRUE(formats.count(header["container"])) << header["container"];
    EXPECT_EQ(formats.at(header["container"]), sound.format);
    EXPECT_GT(std::stod(header["noise_sigma"]), 0);
    EXPECT_EQ(frames, 1);
    containers.insert(header["container"]);
  }
  EXPECT_EQ(containers.size(), 4u);
}

}  // namespace
}  // namespace mrv::passgen
