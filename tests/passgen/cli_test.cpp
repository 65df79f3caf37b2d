// The passgen tool run as a program.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "audio/passgen/families.h"
#include "audio/passgen/truth_reader.h"
#include "tests/passgen/passgen_support.h"

namespace mrv::passgen {
namespace {

using mrv::test::RunProcess;

// Runs the passgen program and judges it by its exit status, its error text and the files it
// leaves: 0 for success, 2 for wrong arguments, 1 for a file that cannot be written. Later tests
// hold the truth file against the recording as read from disk, and against the same scene drawn
// and rendered in this process. The last test starts no process and gives ReadTruth malformed text
// directly.
TEST(PassgenCli, ListsEveryFamilyWithADescription) {
  const auto result = RunProcess(MRV_PASSGEN, {"--families"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    // Fatal, since the tab's position is used in the sums below.
    ASSERT_NE(tab, std::string::npos) << line;
    // Asks for a description of at least ten bytes: after "plain" the tab is at 5, so the line
    // must have 16 or more.
    EXPECT_GT(line.size(), tab + 10) << line;
    names.push_back(line.substr(0, tab));
  }
  const std::vector<std::string> expected = {
      "plain", "paused", "carrier", "othermorse", "retune", "doppler", "hum", "humclip", "agc", "keying", "lead",
      "dropout", "twopass", "fast", "channels", "storage", "mixed", "none-noise", "none-carrier", "none-hum", "none-morse"};
  // Compares the order as well as the names, so a new family has to be entered at its place in the
  // list.
  EXPECT_EQ(names, expected);
}

TEST(PassgenCli, WrongArgumentsExitTwoWithUsage) {
  mrv::test::TempDir dir;
  const std::string rec = dir.File("r"), truth = dir.File("t");
  // Apart from the empty one, each case is a usable call with a single thing wrong: an option
  // missing, unknown or without its value, a value out of range or not a number, or --families
  // together with something else.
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
    // Arguments are refused before the recording is created. All cases share this path, so a file
    // left by one would fail the later ones too.
    EXPECT_FALSE(std::filesystem::exists(rec));
  }
}

TEST(PassgenCli, AFileThatCannotBeWrittenExitsOne) {
  mrv::test::TempDir dir;
  const std::string missing = dir.File("no/such/folder/x");
  // One path of the two is bad in each round, so a failure to write the recording and a failure to
  // write the truth are both covered.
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
    // "rec" has no extension and is written anew in each round; what kind of file it is follows
    // from the draw and is learnt from the truth header below.
    const auto result = RunProcess(MRV_PASSGEN, {"--family", family, "--snr", "-4.5", "--seed", seed, "--frames", "1", "-o", rec, "--truth", truth});
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(mrv::test::ReadAll(truth));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "# passgen truth 1");
    std::map<std::string, std::string> header;
    int frames = 0;
    while (std::getline(lines, line)) {
      // Skips further comment lines; the heading with the format's version was already taken as
      // the first line.
      if (line.empty() || line[0] == '#') continue;
      const std::size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      const std::string kind = line.substr(0, tab);
      if (kind == "frame") {
        ++frames;
        // The tab before HI HI ties the match to the start of a field, so the frame's text has to
        // begin with it.
        EXPECT_NE(line.find("\tHI HI "), std::string::npos) << line;
      }
      // A line "seed<tab>2" is stored as seed → 2. emplace keeps the first line of a kind, so the
      // many lines of the repeated kinds do not matter here.
      header.emplace(kind, line.substr(tab + 1));
    }
    const test::SoundFile sound = test::ReadSound(rec);
    EXPECT_EQ(header["family"], family);
    EXPECT_EQ(header["seed"], seed);
    EXPECT_EQ(header["snr_db"], "-4.5");
    EXPECT_EQ(header["rate"], std::to_string(sound.rate));
    EXPECT_EQ(header["channels"], std::to_string(sound.channels));
    // Samples are counted per channel: a stereo file has the same number here as a mono file of
    // its length.
    EXPECT_EQ(header["samples"], std::to_string(sound.frames));
    // libsndfile's format value joins the file type and the encoding, so "wav" and "ulaw" are both
    // WAV files and differ in the second part alone.
    const std::map<std::string, int> formats = {{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                                {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}, {"ulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW}};
    // Fatal, because at() below would throw for an unknown name. A header without a container
    // gives an empty string and also stops here.
    ASSERT_TRUE(formats.count(header["container"])) << header["container"];
    EXPECT_EQ(formats.at(header["container"]), sound.format);
    EXPECT_GT(std::stod(header["noise_sigma"]), 0);
    EXPECT_EQ(frames, 1);
    containers.insert(header["container"]);
  }
  // The six cases above must between them draw all four containers. If the drawing changes, other
  // seeds may be needed to keep this true.
  EXPECT_EQ(containers.size(), 4u);
}

// What the tool writes reads back as the same truth the library renders in
// this process: the fields in their order, at the precision they need.
TEST(PassgenCli, TheTruthFileReadsBackAsRendered) {
  mrv::test::TempDir dir;
  for (const auto& [family, seed] : {std::pair{"dropout", 5}, std::pair{"storage", 2}, std::pair{"mixed", 3}}) {
    SCOPED_TRACE(family);
    const std::string rec = dir.File("rec"), path = dir.File("truth.tsv");
    const auto result = RunProcess(MRV_PASSGEN, {"--family", family, "--snr", "3", "--seed", std::to_string(seed), "--frames", "1",
                                                 "-o", rec, "--truth", path});
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream text(mrv::test::ReadAll(path));
    Truth truth;
    std::string error;
    ASSERT_TRUE(ReadTruth(text, truth, error)) << error;
    // The same family, seed, level and frame count as on the command line above; a difference in
    // any of them would give another scene.
    const Recording expected = Render(Draw(family, static_cast<std::uint64_t>(seed), 3, 1));

    EXPECT_EQ(truth.header["samples"], std::to_string(expected.samples));
    // The tolerance is relative, as the text holds a rounded number: for a sigma of 0.1 the two
    // may differ by 0.000001.
    EXPECT_NEAR(std::stod(truth.header["noise_sigma"]), expected.noiseSigma, 1e-5 * expected.noiseSigma);
    EXPECT_EQ(truth.params.size(), expected.params.size());
    // The sizes are compared fatally before each loop, because the loops index both lists with the
    // same i.
    ASSERT_EQ(truth.frames.size(), expected.frames.size());
    for (std::size_t i = 0; i < truth.frames.size(); ++i) {
      const TruthFrame& got = truth.frames[i];
      const TruthFrame& want = expected.frames[i];
      EXPECT_EQ(got.index, want.index);
      // Positions are whole samples and must survive the text exactly; the dit length is a
      // fraction and may differ by 0.001 of a sample.
      EXPECT_EQ(got.lineBegin, want.lineBegin);
      EXPECT_EQ(got.lineEnd, want.lineEnd);
      EXPECT_EQ(got.dataBegin, want.dataBegin);
      EXPECT_NEAR(got.ditSamples, want.ditSamples, 0.001);
      EXPECT_EQ(got.complete, want.complete);
      EXPECT_EQ(got.text, want.text);
    }
    ASSERT_EQ(truth.elements.size(), expected.elements.size());
    for (std::size_t i = 0; i < truth.elements.size(); ++i) {
      EXPECT_EQ(truth.elements[i].frame, expected.elements[i].frame);
      EXPECT_EQ(truth.elements[i].begin, expected.elements[i].begin);
      EXPECT_EQ(truth.elements[i].end, expected.elements[i].end);
    }
    ASSERT_EQ(truth.tones.size(), expected.tones.size());
    // Looks at every 37th tone point, 0, 37, 74 and so on, which keeps a long list cheap; its
    // length was already compared in full.
    for (std::size_t i = 0; i < truth.tones.size(); i += 37) {
      EXPECT_EQ(truth.tones[i].sample, expected.tones[i].sample);
      EXPECT_NEAR(truth.tones[i].hz, expected.tones[i].hz, 0.005);
      EXPECT_NEAR(truth.tones[i].amplitude, expected.tones[i].amplitude, 1e-5 * expected.tones[i].amplitude);
    }
    ASSERT_EQ(truth.dropouts.size(), expected.dropouts.size());
    for (std::size_t i = 0; i < truth.dropouts.size(); ++i) {
      EXPECT_EQ(truth.dropouts[i].begin, expected.dropouts[i].begin);
      EXPECT_EQ(truth.dropouts[i].end, expected.dropouts[i].end);
    }
  }
}

TEST(PassgenTruthReader, ATextThatIsNoTruthIsRefusedWithItsLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty"},
      {"family\tplain\n", "line 1"},
      {"# passgen truth 1\nframe\t0\t1\t2\n", "line 2"},
      {"# passgen truth 1\nfamily\tplain\nelement\t0\tx\t9\n", "line 3"},
      {"# passgen truth 1\nframe\t0\t1\t2\t3\t4.5\t2\tHI HI\n", "line 2"},
  };
  for (const auto& [text, where] : cases) {
    std::istringstream in(text);
    Truth truth;
    std::string error;
    EXPECT_FALSE(ReadTruth(in, truth, error)) << text;
    EXPECT_NE(error.find(where), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace mrv::passgen
