// The written recording: containers, rates, channels, dropouts, the cut,
// and the same bytes for the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/passgen/passgen_support.h"

namespace mrv::passgen {
namespace {

using test::ReadSound;
using test::ShortScene;
using test::SoundFile;

// Renders short scenes, writes them and reads the files back, holding the samples against the
// rendering's own reference and the truth. Tests change the container, rate or channels of a drawn
// scene before Render, because the recording is made from the scene as it then stands. Written
// joins WriteSound to a temporary folder; a failed write is reported but does not stop the test,
// and the path is returned all the same. The later tests look at the rendering alone: cuts, and
// families without a beacon.
std::string Written(const Recording& rec, const mrv::test::TempDir& dir, const std::string& name) {
  const std::string path = dir.File(name);
  std::string error;
  EXPECT_TRUE(WriteSound(rec, path, error)) << error;
  return path;
}

TEST(PassgenFiles, EveryContainerReadsBackAsTheTruthSays) {
  struct Case {
    Container container;
    int rate;
    double tolerance;  // of a sample against the rendering
  };
  // 1/32768 is one step of a 16-bit sample. The negative tolerance sends Ogg to the comparison of
  // shape below.
  const Case cases[] = {
      {Container::kWav16, 11025, 1.0 / 32768},
      {Container::kFlac, 44100, 1.0 / 32768},
      {Container::kUlaw, 8000, 0.04},
      {Container::kOggVorbis, 22050, -1},  // lossy: only its length and shape are checked
  };
  mrv::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(ContainerName(c.container));
    Scene scene = ShortScene("plain", 12, 10);
    scene.container = c.container;
    scene.rate = c.rate;
    scene.vorbisQuality = 0.1;
    const Recording rec = Render(scene);
    const SoundFile sound = ReadSound(Written(rec, dir, std::string("rec.") + ContainerName(c.container)));
    ASSERT_EQ(sound.rate, c.rate);
    ASSERT_EQ(sound.channels, 1);
    ASSERT_EQ(sound.frames, rec.samples);
    if (c.tolerance > 0) {
      for (std::int64_t n = 0; n < rec.samples; n += 7) {
        // The room grows with the level, as the steps of mu-law do: at a sample of 0.5 the factor
        // is 5, which gives 0.2 for mu-law and five steps for 16 bits.
        ASSERT_NEAR(sound.At(n, 0), rec.reference[static_cast<std::size_t>(n)],
                    c.tolerance * (1 + 8 * std::abs(rec.reference[static_cast<std::size_t>(n)])))
            << n;
      }
    } else {
      // Correlation of the two signals: 1 for the same shape at whatever gain, near 0 for
      // unrelated ones or ones shifted against each other.
      double dot = 0, a = 0, b = 0;
      for (std::int64_t n = 0; n < rec.samples; ++n) {
        dot += sound.At(n, 0) * rec.reference[static_cast<std::size_t>(n)];
        a += std::pow(sound.At(n, 0), 2);
        b += std::pow(rec.reference[static_cast<std::size_t>(n)], 2);
      }
      EXPECT_GT(dot / std::sqrt(a * b), 0.5);
    }
  }
}

TEST(PassgenFiles, TheSameSeedGivesTheSameBytes) {
  mrv::test::TempDir dir;
  for (const Container container : {Container::kWav16, Container::kFlac, Container::kOggVorbis, Container::kUlaw}) {
    SCOPED_TRACE(ContainerName(container));
    std::string bytes[3];
    for (int i = 0; i < 3; ++i) {
      // Seeds 31, 31 and 32: the first two results must agree and the third must differ.
      Scene scene = ShortScene("mixed", i < 2 ? 31 : 32, -3);
      scene.container = container;
      scene.dropouts.clear();
      scene.rate = container == Container::kUlaw ? 8000 : 16000;
      const Recording rec = Render(scene);
      std::ostringstream truth;
      WriteTruth(rec, truth);
      // The truth text is joined to the file's bytes, so both have to repeat. An Ogg stream
      // carries a serial number, which must then be the same each time as well.
      bytes[i] = mrv::test::ReadAll(Written(rec, dir, "rec" + std::to_string(i))) + truth.str();
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_NE(bytes[0], bytes[2]);
  }
}

TEST(PassgenFiles, StereoChannelsDifferAsDrawn) {
  mrv::test::TempDir dir;
  for (const ChannelMode mode : {ChannelMode::kSame, ChannelMode::kSilent, ChannelMode::kInverted, ChannelMode::kNoisier}) {
    for (const int reference : {0, 1}) {
      SCOPED_TRACE(std::string(ChannelModeName(mode)) + " reference " + std::to_string(reference));
      Scene scene = ShortScene("channels", 3, 0);
      scene.channels = mode;
      scene.referenceChannel = reference;
      scene.extraNoiseDb = 6;
      scene.rate = 8000;
      scene.container = Container::kWav16;
      const Recording rec = Render(scene);
      const SoundFile sound = ReadSound(Written(rec, dir, "stereo.wav"));
      ASSERT_EQ(sound.channels, 2);
      // Turns 0 into 1 and 1 into 0, so each mode is tried with the reference on either side.
      const int other = 1 - reference;
      double extra = 0;
      for (std::int64_t n = 0; n < sound.frames; ++n) {
        const float ref = sound.At(n, reference), y = sound.At(n, other);
        ASSERT_NEAR(ref, rec.reference[static_cast<std::size_t>(n)], 1.0 / 32768);
        switch (mode) {
          case ChannelMode::kSame: ASSERT_EQ(y, ref); break;
          case ChannelMode::kSilent: ASSERT_EQ(y, 0.0f); break;
          case ChannelMode::kInverted: ASSERT_NEAR(y, -ref, 1.0 / 32768); break;
          // Reached by kNoisier alone; sums the power of what the other channel has on top of the
          // reference.
          default: extra += std::pow(y - ref, 2); break;
        }
      }
      if (mode == ChannelMode::kNoisier) {
        // 6 dB more noise in all: three times the power added.
        EXPECT_NEAR(extra / static_cast<double>(sound.frames), 3 * rec.noiseSigma * rec.noiseSigma,
                    0.1 * rec.noiseSigma * rec.noiseSigma);
      }
    }
  }
}

// A dropout is exact zeros in every channel, and the frame it hides a part
// of is no longer complete.
TEST(PassgenFiles, DropoutsAreExactZerosInsideFrames) {
  mrv::test::TempDir dir;
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    Scene scene = ShortScene("dropout", seed, 0, 2);
    // Odd seeds get a channel with its own added noise, even ones an inverted copy; neither may
    // leave anything in the gap.
    scene.channels = seed % 2 ? ChannelMode::kNoisier : ChannelMode::kInverted;
    scene.extraNoiseDb = 6;
    scene.rate = 8000;
    const Recording rec = Render(scene);
    // Without a dropout the loop below would check nothing and pass.
    ASSERT_FALSE(rec.dropouts.empty());
    const SoundFile sound = ReadSound(Written(rec, dir, "dropout"));
    for (const TruthSpan& span : rec.dropouts) {
      // 0.29 s is 2320 samples at this rate, a little under the 0.3 s that is the shortest dropout
      // drawn.
      EXPECT_GE(span.end - span.begin, static_cast<std::int64_t>(0.29 * rec.rate));
      for (std::int64_t n = span.begin; n < span.end; ++n) {
        for (int c = 0; c < sound.channels; ++c) ASSERT_EQ(sound.At(n, c), 0.0f) << n;
      }
      // Sound on both sides, but for the recording's ends.
      if (span.begin > 0) {
        // Spans are half open: begin - 1 is the last sample before the gap, and end is the first
        // one after it.
        EXPECT_NE(sound.At(span.begin - 1, scene.referenceChannel), 0.0f);
      }
      if (span.end < sound.frames) {
        EXPECT_NE(sound.At(span.end, scene.referenceChannel), 0.0f);
      }
      bool hidesAFrame = false;
      for (const TruthFrame& frame : rec.frames) {
        // Two spans overlap when each begins before the other ends; a dropout that stops just
        // where a frame starts does not count.
        if (span.begin < frame.end && span.end > frame.lineBegin) {
          hidesAFrame = true;
          EXPECT_FALSE(frame.complete);
        }
      }
      EXPECT_TRUE(hidesAFrame);
    }
  }
}

TEST(PassgenFiles, ACutRecordingEndsInsideItsLastFrame) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    Scene scene = ShortScene("storage", seed, 0, 2);
    scene.rate = 8000;
    const Recording rec = Render(scene);
    ASSERT_EQ(rec.frames.size(), 2u);
    EXPECT_TRUE(rec.frames[0].complete);
    EXPECT_FALSE(rec.frames[1].complete);
    // The recording's end falls between these two, so the truth keeps the frame's full extent even
    // though the file stops inside it.
    EXPECT_LT(rec.frames[1].lineBegin, rec.samples);
    EXPECT_GT(rec.frames[1].end, rec.samples);
    // Unlike frames, the elements and tone points never reach past the last sample.
    for (const TruthElement& element : rec.elements) EXPECT_LE(element.end, rec.samples);
    EXPECT_LE(rec.tones.back().sample, rec.samples);
  }
}

TEST(PassgenFiles, NoBeaconFamiliesHoldNoBeacon) {
  for (const char* family : {"none-noise", "none-carrier", "none-hum", "none-morse"}) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(family) + " " + std::to_string(seed));
      const Scene scene = ShortScene(family, seed, 0);
      EXPECT_TRUE(scene.passes.empty());
      // Other Morse may be sent here, but its messages must not contain the beacon's opening
      // words.
      if (scene.otherMorse) {
        for (const std::string& message : scene.otherMorse->messages) EXPECT_EQ(message.find("HI HI"), std::string::npos);
      }
      const Recording rec = Render(scene);
      EXPECT_TRUE(rec.frames.empty());
      EXPECT_TRUE(rec.elements.empty());
      EXPECT_TRUE(rec.tones.empty());
      std::ostringstream truth;
      WriteTruth(rec, truth);
      // The newline in front ties each word to the start of a line; the heading comes first, so no
      // such line could be missed.
      for (const char* kind : {"\nframe\t", "\nelement\t", "\ntone\t"}) EXPECT_EQ(truth.str().find(kind), std::string::npos);
      // Not silence: the noise and the family's interference are there.
      double power = 0;
      for (const float v : rec.reference) power += v * v;
      // Noise alone has a mean power of about sigma squared, so half of that leaves ample room for
      // chance while silence would fail.
      EXPECT_GT(power / static_cast<double>(rec.samples), 0.5 * rec.noiseSigma * rec.noiseSigma);
    }
  }
}

}  // namespace
}  // namespace mrv::passgen
