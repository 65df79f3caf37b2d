// Trends computed by the decoder from the kept bytes, and the time of a pass
// from file names, command-line texts and recordings' metadata.
#include <gtest/gtest.h>

#include <algorithm>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "archive/pass_time.h"
#include "archive/recording_time.h"
#include "archive/trend.h"
#include "decode/decode_run.h"
#include "decode/graph_items.h"
#include "tests/support/sample_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typed_pass.h"

namespace mrv::archive {
namespace {

using test::TempDir;

Pass PassOf(const std::string& text, std::int64_t time) { return test::TypedPass(text, time); }

// Decodes the same text by two routes, through the archive and Trend and straight into a store,
// and compares the numbers item by item. All three frames must yield a point, so that point and
// row share an index.
TEST(ArchiveTrend, EveryItemReadsAsTheReportShowsIt) {
  TempDir dir;
  Archive archive = Archive::Open(dir.File("a.sqlite"), true);
  archive.Add(PassOf(test::kThreeSampleLines, 500));
  TelemetryStore store;
  NoProgress progress;
  ASSERT_TRUE(DecodeTlmBytes(store, test::kThreeSampleLines, progress).accepted);
  for (int item = 0; item < kItems; ++item) {
    const std::vector<TrendPoint> points = Trend(archive, item);
    ASSERT_EQ(points.size(), 3u) << item;
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(points[static_cast<std::size_t>(row)].value, ReadValueText(ItemValueText(store, item, row)))
          << "item " << item << " frame " << row + 1;
    }
  }
}

// The frames come oldest pass first and in their order within a pass, for
// passes added in the order they were received or in any other, over the
// whole archive or a span of it, and a pass removed leaves no frame behind.
TEST(ArchiveTrend, FramesComeInTimeOrderWhateverOrderThePassesWereAddedIn) {
  const std::vector<std::string> lines = {test::kSampleLine1, test::kSampleLine2, test::kSampleLine3};
  struct Case {
    const char* name;
    std::vector<std::int64_t> times;  // of the passes, in the order they are added
  };
  // Only the times differ between the cases. The frames depend on the place in the adding order,
  // so ids and times run in parallel in the first case alone.
  const Case cases[] = {
      {"in order", {100, 200, 300, 400, 500}},
      {"newest first", {500, 400, 300, 200, 100}},
      {"mixed", {300, 100, 500, 200, 400}},
      {"the oldest two added first and last", {100, 300, 400, 500, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Archive archive = Archive::Open(dir.File("a.sqlite"), true);
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      // Pass i holds i % 2 + 1 frames, its lines from the i-th on: no two alike.
      std::string text;
      for (std::size_t f = 0; f <= i % 2; ++f) text += lines[(i + f) % 3] + "\r\n";
      ids.push_back(archive.Add(PassOf(text, c.times[i])).id);
    }
    auto order = [&](const TimeRange& range) {
      std::vector<std::pair<std::int64_t, int>> seen;
      archive.ForEachFrame(range, [&](const FrameRow& row) { seen.emplace_back(row.passTime, row.number); });
      return seen;
    };
    // Builds the wanted frames from the times alone: the index of a time in the adding order tells
    // how many frames its pass has. In "newest first", 200 is at index 3, so it gives (200, 1) and
    // (200, 2). Both ends must be hundreds among the case's times.
    auto expected = [&](std::int64_t from, std::int64_t to) {
      std::vector<std::pair<std::int64_t, int>> want;
      for (std::int64_t t = from; t <= to; t += 100) {
        const std::size_t i = static_cast<std::size_t>(std::find(c.times.begin(), c.times.end(), t) - c.times.begin());
        for (int f = 1; f <= static_cast<int>(i % 2) + 1; ++f) want.emplace_back(t, f);
      }
      return want;
    };
    EXPECT_EQ(order({}), expected(100, 500));
    // Both ends of a range belong to it, so the passes at 200 and at 400 are expected.
    EXPECT_EQ(order(TimeRange{200, 400}), expected(200, 400));
    EXPECT_EQ(order(TimeRange{100, 200}), expected(100, 200));
    // The pass at 300 removed: the span around it is no longer one run of numbers.
    const std::size_t middle = static_cast<std::size_t>(std::find(c.times.begin(), c.times.end(), 300) - c.times.begin());
    ASSERT_TRUE(archive.Remove(ids[middle]));
    std::vector<std::pair<std::int64_t, int>> without = expected(200, 400);
    // expected() still counts the removed pass, since it reads the unchanged times, so its frames
    // are taken out here.
    std::erase_if(without, [](const auto& frame) { return frame.first == 300; });
    EXPECT_EQ(order(TimeRange{200, 400}), without);
  }
}

TEST(ArchiveTrend, FramesWhoseGroupsWereNotReadAreLeftOut) {
  TempDir dir;
  Archive archive = Archive::Open(dir.File("a.sqlite"), true);
  // Frame 2 lost the battery voltage's group (column 16), frame 3 the spin
  // period's second group (column 9).
  archive.Add(PassOf(test::kSampleLine1 + "\r\n" +
                         "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 ?? 93 B0 80 95 8D 91 96 8F\r\n" +
                         "HI HI AE C7 88 55 00 15 ?? A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F\r\n",
                     100));
  archive.Add(PassOf(test::kSampleLine2 + "\r\n", 200));
  auto frames = [&](int item) {
    std::vector<std::pair<std::int64_t, int>> out;
    for (const TrendPoint& p : Trend(archive, item)) out.emplace_back(p.passTime, p.frame);
    return out;
  };
  using V = std::vector<std::pair<std::int64_t, int>>;
  // A frame left out does not renumber the others: the third frame keeps number 3 although the
  // second is missing.
  EXPECT_EQ(frames(4), (V{{100, 1}, {100, 3}, {200, 1}}));  // battery voltage
  EXPECT_EQ(frames(0), (V{{100, 1}, {100, 2}, {200, 1}}));  // spin period
  EXPECT_EQ(frames(1).size(), 4u);                          // sun angle: all read

  // Neither of the lost groups touches item 8, so the pass at 100 comes first and keeps its three
  // frames.
  const std::vector<PassSpread> spreads = SpreadByPass(Trend(archive, 8));
  ASSERT_EQ(spreads.size(), 2u);
  EXPECT_EQ(spreads[0].frames, 3);
  EXPECT_LE(spreads[0].min, spreads[0].mean);
  EXPECT_LE(spreads[0].mean, spreads[0].max);
  EXPECT_LT(spreads[0].min, spreads[0].max);  // the sample frames differ in temperature 1
  // With no upper end the range runs on to the newest pass; only the one at 200 lies after 150.
  EXPECT_EQ(Trend(archive, 4, TimeRange{150, std::nullopt}).size(), 1u);
}

// Runs a test in a fixed time zone, so that names carrying local time give the same result on any
// machine. The zone belongs to the whole process, so TearDown puts back what was there, including
// the case that TZ was not set at all.
class LocalZone : public ::testing::Test {
 protected:
  // A zone nine hours ahead of UTC without summer time.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    saved_ = tz ? tz : "";
    had_ = tz != nullptr;
    // POSIX counts the offset westwards, so -9 means nine hours ahead of UTC; tzset makes the C
    // library take up the change.
    setenv("TZ", "JST-9", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// 2023-01-15 09:30:12 UTC.
constexpr std::int64_t kUtc = 1673775012;

TEST_F(LocalZone, FileNamesOfSdrProgramsAndArchives) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> time;
    const char* originWord;
  };
  // The satnogs and gqrx names carry no zone mark and still count as UTC. The last dated name of
  // no known program is local time: 18:30:12 less nine hours is 09:30:12.
  const Case cases[] = {
      {"SDRSharp_20230115_093012Z_145950000Hz_AF.wav", kUtc, "UTC"},
      {"HDSDR_20230115_093012Z_145950kHz_AF.wav", kUtc, "UTC"},
      {"satnogs_7123456_2023-01-15T09-30-12.ogg", kUtc, "SatNOGS"},
      {"gqrx_20230115_093012_145950000.wav", kUtc, "gqrx"},
      {"audio_145950000Hz_18-30-12_15-01-2023.wav", kUtc, "SDR++"},  // local: 09:30:12 UTC in JST
      {"fo29_2023-01-15T09:30:12Z.txt", kUtc, "ISO"},
      {"pass 2023-01-15_18-30-12.txt", kUtc, "local"},
      {"fo29_20230230_093012Z.wav", std::nullopt, ""},  // no 30 February
      {"beacon.wav", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PassTime> t = TimeFromFileName(c.name);
    ASSERT_EQ(t.has_value(), c.time.has_value());
    // Both sides have been found to agree that there is no time, so nothing is left to compare.
    if (!t) continue;
    EXPECT_EQ(t->utcSeconds, *c.time) << FormatUtc(t->utcSeconds);
    EXPECT_NE(t->origin.find(c.originWord), std::string::npos) << t->origin;
  }
}

TEST(ArchiveTime, CommandLineTimes) {
  struct Case {
    const char* text;
    bool endOfDay;
    std::optional<std::int64_t> time;
  };
  // 09:30:12 is 9 * 3600 + 30 * 60 + 12 = 34212 seconds into the day, so kUtc - 34212 is midnight.
  // The end of the day adds 86399, its last second, not the next midnight. A text without an
  // offset is UTC here, so the machine's zone plays no part.
  const Case cases[] = {
      {"2023-01-15T09:30:12Z", false, kUtc},
      {"2023-01-15 09:30:12", false, kUtc},
      {"2023-01-15T18:30:12+09:00", false, kUtc},
      {"2023-01-15T04:30:12-0500", false, kUtc},
      {"2023-01-15T09:30", false, kUtc - 12},
      {"2023-01-15", false, kUtc - 34212},
      {"2023-01-15", true, kUtc - 34212 + 86399},
      {"2024-02-29", false, 1709164800},
      {"2023-02-29", false, std::nullopt},
      {"2023-13-01", false, std::nullopt},
      {"15.01.2023", false, std::nullopt},
      {"2023-01-15T25:00", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseTime(c.text, c.endOfDay), c.time) << c.text;
  }
  EXPECT_EQ(FormatUtc(kUtc), "2023-01-15 09:30:12Z");
  // 2000 is a leap year although it ends a century, because 400 divides it.
  EXPECT_EQ(FormatUtc(951782400), "2000-02-29 00:00:00Z");
}

// A second of silence at 8 kHz with the metadata `tag` sets.
std::string WriteTagged(const TempDir& dir, const std::string& name, int format,
                        void (*tag)(SNDFILE*)) {
  const std::string path = dir.File(name);
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // Without a handle to ask, sf_strerror(nullptr) tells why the last open failed.
  if (!file) throw std::runtime_error(sf_strerror(nullptr));
  // The tags go in before the samples, because libsndfile does not add a broadcast chunk once
  // audio has been written.
  tag(file);
  std::vector<short> silence(8000);
  sf_write_short(file, silence.data(), static_cast<sf_count_t>(silence.size()));
  // Closing completes the file, so the caller can read it as soon as it has the path.
  sf_close(file);
  return path;
}

TEST(ArchiveTime, RecordingsSayWhenTheyWereMade) {
  TempDir dir;
  struct Case {
    const char* name;
    int format;
    void (*tag)(SNDFILE*);
    std::optional<std::int64_t> time;
    const char* originWord;
  };
  // None of the names holds a date, so a time can come only from the metadata. A date without a
  // time of day is not enough here, unlike on the command line.
  const Case cases[] = {
      {"bext.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       [](SNDFILE* f) {
         SF_BROADCAST_INFO bext{};
         // The date and time fields are exactly 10 and 8 characters wide with no room for a
         // terminating zero, hence memcpy with fixed lengths.
         std::memcpy(bext.origination_date, "2023-01-15", 10);
         std::memcpy(bext.origination_time, "09:30:12", 8);
         sf_command(f, SFC_SET_BROADCAST_INFO, &bext, sizeof bext);
       },
       kUtc, "bext"},
      {"icrd.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       [](SNDFILE* f) { sf_set_string(f, SF_STR_DATE, "2023-01-15T09:30:12Z"); }, kUtc, "ICRD"},
      {"vorbis.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       [](SNDFILE* f) { sf_set_string(f, SF_STR_DATE, "2023-01-15T18:30:12+09:00"); }, kUtc, "DATE"},
      {"day only.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       [](SNDFILE* f) { sf_set_string(f, SF_STR_DATE, "2023-01-15"); }, std::nullopt, ""},
      {"untagged.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, [](SNDFILE*) {}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PassTime> t = RecordingTime(WriteTagged(dir, c.name, c.format, c.tag));
    ASSERT_EQ(t.has_value(), c.time.has_value());
    if (!t) continue;
    EXPECT_EQ(t->utcSeconds, *c.time) << FormatUtc(t->utcSeconds);
    EXPECT_NE(t->origin.find(c.originWord), std::string::npos) << t->origin;
  }
  // A file that starts like a WAV but cannot be read as one gives no time instead of an exception.
  EXPECT_FALSE(RecordingTime(dir.Write("not a recording.wav", "RIFF....")));
}

}  // namespace
}  // namespace mrv::archive
