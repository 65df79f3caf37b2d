/*
 * Checks the pieces under the decoder: the eight-character value texts, reading them back as
 * numbers, the running maxima, the store's blank and cleared states, and the table of graph items.
 * Values are kept as right-aligned text, and OfferMax compares that text, so the format also
 * settles which value counts as the maximum. The graph items then tell which part of the store
 * supplies each caption's values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/graph_items.h"
#include "decode/telemetry_store.h"

namespace mrv {
namespace {

struct FormatCase {
  double x;
  const char* text;
};

TEST(FormatValue, RoundsToOneDecimalInEightCharacters) {
  // The value is first taken to 15 significant digits and then rounded to one decimal, halves away
  // from zero. Without the first step 0.35, stored slightly below, would give 0.3 instead of 0.4.
  const FormatCase cases[] = {
      {490.196, "   490.2"},
      {0.0, "     0.0"},
      {-98.0863, "   -98.1"},
      {124999.98, "125000.0"},
      {2998.0, "  2998.0"},
      // 22.849999999999994 is 22.85 at 15 digits, and halves go away from zero.
      {152 * -0.388375 + 81.883, "    22.9"},
      {0.25, "     0.3"},
      {-0.25, "    -0.3"},
      {0.35, "     0.4"},  // 0.34999999999999997 in binary
      {81.883 - 81.947125, "    -0.1"},
      {-0.04, "     0.0"},  // a value that rounds to zero has no sign
      {16307.0, " 16307.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValue(c.x), c.text) << "x = " << c.x;
  }
}

TEST(ReadValueText, ReadsLeadingNumberAndZeroWhenNone) {
  // Reading skips leading spaces and stops at the first character that cannot continue the number,
  // so 12.5.3 gives 12.5. A blank text or a lone minus sign gives 0.
  const std::pair<const char*, double> cases[] = {
      {"   490.2", 490.2}, {"  -608.4", -608.4}, {"125000.0", 125000.0}, {"        ", 0.0},
      {"", 0.0},          {"abc", 0.0},         {"12.5.3", 12.5},      {"  -", 0.0},
      {"7x", 7.0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_DOUBLE_EQ(ReadValueText(text), value) << '"' << text << '"';
  }
}

struct MaxCase {
  std::vector<std::string> texts;  // one per frame, in row order
  std::string max;
};

// A space sorts below the minus sign, and the minus sign below the digits. In the fourth character
// of -12.0 and 25.3 a minus meets a space and wins; for -5.2 and 25.3 a minus meets the digit 2
// and loses.
TEST(OfferMax, ComparesTextsNotNumbers) {
  const MaxCase cases[] = {
      {{"  1205.9", "  1117.7", "  1196.1"}, "  1205.9"},
      // All negative: the largest magnitude wins.
      {{"  -608.4", "   -98.8", "   -98.8"}, "  -608.4"},
      // Mixed signs: a longer negative text beats a shorter positive one ...
      {{"    25.3", "   -12.0"}, "   -12.0"},
      // ... while one of the same length loses.
      {{"    25.3", "    -5.2"}, "    25.3"},
      {{"    -5.2", "    25.3"}, "    25.3"},
      {{"   140.5", "    17.5", "    17.5"}, "   140.5"},
  };
  for (const auto& c : cases) {
    TelemetryStore store;
    // This text sorts above every case, so it would survive if row 0 were compared like the
    // others.
    store.MaxValue[8] = "99999999";  // what an earlier run left: row 0 replaces it
    for (std::size_t r = 0; r < c.texts.size(); ++r) OfferMax(store, 8, static_cast<int>(r), c.texts[r]);
    EXPECT_EQ(store.MaxValue[8], c.max) << c.texts.front() << " ...";
  }
}

TEST(TelemetryStore, StartsBlankAndClearingLeavesTheRest) {
  TelemetryStore store;
  EXPECT_EQ(store.PresentRows(), 0);
  EXPECT_EQ(store.TlmValue[49][24], "        ");
  EXPECT_EQ(store.SpinValue[0], "        ");
  // An unset maximum is an empty string, whereas unset values are eight spaces.
  EXPECT_EQ(store.MaxValue[0], "");
  EXPECT_EQ(store.DataLast, 0);
  EXPECT_EQ(store.DataLines, 0);

  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      store.TlmByte[r][c] = "12";
      store.TlmValue[r][c] = "    12.0";
    }
  }
  store.SpinValue[3] = "  5253.0";
  store.SunValue[3] = "    17.5";
  store.MaxValue[0] = " 16307.0";
  store.DataLast = 3;
  store.DataLines = 4;
  // The tables decide this count, not DataLast, which says 3 here and is still 3 when the count
  // drops to 0 below.
  EXPECT_EQ(store.PresentRows(), 50);

  ClearTlmTables(store);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      ASSERT_EQ(store.TlmByte[r][c], "");
      ASSERT_EQ(store.TlmValue[r][c], "        ");
    }
  }
  EXPECT_EQ(store.PresentRows(), 0);
  // Clearing covers TlmByte and TlmValue only. Spin, sun, maxima and counts stay, which is how
  // they outlast a refused file.
  EXPECT_EQ(store.SpinValue[3], "  5253.0");
  EXPECT_EQ(store.SunValue[3], "    17.5");
  EXPECT_EQ(store.MaxValue[0], " 16307.0");
  EXPECT_EQ(store.DataLast, 3);
  EXPECT_EQ(store.DataLines, 4);
}

TEST(GraphItems, CaptionsAndSourcesByItem) {
  TelemetryStore store;
  store.SpinValue[1] = "spin";
  store.SunValue[1] = "sun";
  // Each cell holds its own column number, so an item that reads the wrong column shows which one
  // it took.
  for (int c = 12; c < kCols; ++c) store.TlmValue[1][c] = "col" + std::to_string(c);
  const char* captions[kItems] = {"スピン周期", "太陽角", "太陽電池発生電流", "バッテリ充放電電流",
                                  "バッテリ端子電圧", "バッテリ中間端子電圧", "バス電圧", "アナログ送信電力",
                                  "構体温度１", "構体温度２", "構体温度３", "構体温度４", "バッテリセル温度"};
  for (int k = 0; k < kItems; ++k) {
    EXPECT_STREQ(GraphItem(k).caption, captions[k]);
    // Items 0 and 1 come from SpinValue and SunValue; from item 2 on the column is item + 12, so
    // item 2 reads column 14.
    const std::string expected = k == 0 ? "spin" : k == 1 ? "sun" : "col" + std::to_string(k + 12);
    EXPECT_EQ(ItemValueText(store, k, 1), expected) << "item " << k;
  }
}

TEST(GraphItems, FoundByTheirCaptionExactlyAndByTheirColumn) {
  for (const GraphItemDef& def : GraphItems()) {
    EXPECT_EQ(FindGraphItemByCaption(def.caption), def.item);
    if (def.source == ValueSource::TlmValue) {
      EXPECT_EQ(GraphItemOfColumn(def.column), def.item);
    }
  }
  // The line graph's menu spells the battery current its own way; that is no caption.
  EXPECT_STREQ(LineMenuCaption(GraphItem(3)), "バッテリー充放電電流");
  EXPECT_STREQ(LineMenuCaption(GraphItem(4)), "バッテリ端子電圧");
  // The match has to be exact: a different spelling, an ASCII digit for the wide one, a trailing
  // space or only the beginning of a caption finds nothing.
  for (const char* text : {"", "バッテリー充放電電流", "構体温度1", "スピン周期 ", "太陽"}) {
    EXPECT_EQ(FindGraphItemByCaption(text), std::nullopt) << text;
  }
  // Columns 12 and 13 hold decoded values but belong to no graph item, and 25 lies past the last
  // column, 24.
  for (int column : {0, 11, 12, 13, 25}) EXPECT_EQ(GraphItemOfColumn(column), std::nullopt) << column;
}

}  // namespace
}  // namespace mrv
