// The intermediate signal kept between the two passes of the listening comes
// back sample for sample, whether it stayed in memory or went to a temporary
// file, and a store that cannot write says so instead of losing samples.
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/front_end.h"

namespace mrv::audio {
namespace {

// Sets TMPDIR for the life of the object, then puts back what was there.
class TmpDirSetting {
 public:
  explicit TmpDirSetting(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", value, 1);
  }
  ~TmpDirSetting() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

std::vector<float> ReadAllBack(IntermediateStore& store, std::size_t block) {
  std::vector<float> back, part(block);
  EXPECT_TRUE(store.Rewind());
  while (const std::size_t got = store.Read(part.data(), part.size())) back.insert(back.end(), part.begin(), part.begin() + got);
  return back;
}

TEST(IntermediateStore, GivesBackWhatWasAppendedInMemoryOrOnDisk) {
  std::vector<float> signal(10000);
  std::iota(signal.begin(), signal.end(), -5000.5f);
  for (const std::size_t memory : {std::size_t{1} << 20, std::size_t{3000}}) {  // stays in memory; spills
    IntermediateStore store(memory);
    for (std::size_t at = 0; at < signal.size(); at += 1234) {
      const std::size_t n = std::min<std::size_t>(1234, signal.size() - at);
      ASSERT_TRUE(store.Append(signal.data() + at, n)) << store.Error();
    }
    EXPECT_EQ(store.Size(), static_cast<int64_t>(signal.size()));
    EXPECT_EQ(ReadAllBack(store, 777), signal) << "memory limit " << memory;
    EXPECT_EQ(ReadAllBack(store, 10000), signal) << "read a second time, memory limit " << memory;
  }
}

TEST(IntermediateStore, ThatCannotSpillSaysSo) {
  const TmpDirSetting nowhere("/nonexistent/mrv");
  IntermediateStore store(100);
  const std::vector<float> signal(1000, 0.5f);
  EXPECT_FALSE(store.Append(signal.data(), signal.size()));
  EXPECT_TRUE(store.Failed());
  EXPECT_NE(store.Error().find("temporary file"), std::string::npos) << store.Error();
  EXPECT_FALSE(store.Rewind());
}

}  // namespace
}  // namespace mrv::audio
