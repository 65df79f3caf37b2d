/*
 * Checks the bar graph text in its two layouts, the graph of one item and the report of all items,
 * by comparing lines and whole texts with literals. A test builds a telemetry store, puts value
 * strings into chosen item and row positions, and passes it to GphItemText or GphAllText. The
 * table-driven cases take headings and units from TextsOf, so they check the counts, while the
 * literal texts pin the wording. Row indexes start at 0 but the printed labels at 1, and the
 * report follows its own item order, not the item numbers.
 */
#include "bargraph/bar_text.h"
#include "tests/support/store_values.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mrv {
namespace {

using test::Cell;
using test::CodePoints;
using test::SetItemValue;
using test::StoreWithRows;
using test::CrLfLines;

// The line of `row` in the section of `item` in the all-items report.
std::string AllItemsLine(const std::string& report, int item, int row) {
  // A section is found by a line equal to its whole heading, and its rows follow at once, so row 0
  // is the next line. A row past the end of the report throws from at().
  const std::vector<std::string> lines = CrLfLines(report);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == bar_text::TextsOf(item).heading) return lines.at(i + 1 + row);
  }
  // The failure is recorded and an empty line returned, so the caller's own comparison still runs
  // and fails too.
  ADD_FAILURE() << "no section for item " << item;
  return {};
}

TEST(BarItemTexts, AllItemsPlacesEveryItemOnceAndItsUnitsLineUp) {
  std::set<int> places;
  for (const GraphItemDef& def : GraphItems()) {
    EXPECT_EQ(CodePoints(bar_text::TextsOf(def.item).unitAll), 7u) << def.item;
    places.insert(def.barAllPlace);
  }
  // The set drops duplicates, so 13 distinct places with smallest 1 and largest 13 can only be 1
  // to 13 without a gap.
  EXPECT_EQ(places.size(), 13u);
  EXPECT_EQ(*places.begin(), 1);
  EXPECT_EQ(*places.rbegin(), 13);
}

// 97.5 / 5 = 19.5 rounds to 20 marks; 2.4 / 5 = 0.48 rounds to none, yet the row keeps its label
// and unit.
TEST(BarText, SunAngleCountsInStepsOfFiveDegrees) {
  TelemetryStore store = StoreWithRows(2);
  SetItemValue(store, 1, 0, "97.5");
  SetItemValue(store, 1, 1, "2.4");
  EXPECT_EQ(GphItemText(store, 1),
            "太陽角 (# 5deg)\r\n"
            "\r\n"
            " ( Data 1 )    97.5[deg] : ####################\r\n"
            " ( Data 2 )     2.4[deg] : \r\n");
}

// The marks come from 512.3 / 50 = 10.2 and 487.5 / 50 = 9.75, both 10, then -85 / -20 = 4.25,
// which gives 4. The charge of 30 mA divides to -1.5 and draws nothing.
TEST(BarText, AllItemsBeginWithTheCurrentsInReportOrder) {
  TelemetryStore store = StoreWithRows(2);
  SetItemValue(store, 2, 0, "512.3");
  SetItemValue(store, 2, 1, "487.5");
  SetItemValue(store, 3, 0, "-85.0");
  SetItemValue(store, 3, 1, "30.0");
  const std::string expected =
      "太陽電池発生電流 (# 50mA)\r\n"
      " ( Data 1 )   512.3[mA] : ##########\r\n"
      " ( Data 2 )   487.5[mA] : ##########\r\n"
      "\r\n"
      "バッテリ充放電電流 (# -20mA)\r\n"
      " ( Data 1 )   -85.0[mA] : ####\r\n"
      " ( Data 2 )    30.0[mA] : \r\n"
      "\r\n"
      "バッテリ端子電圧 (# 1V)\r\n";
  // Only the beginning is compared; the text stops after the third heading, which also fixes the
  // empty line between sections.
  EXPECT_EQ(GphAllText(store).substr(0, expected.size()), expected);
}

struct CountCase {
  int item;
  // Used both as the stored value and as the printed cell, so it must be written just as the graph
  // shows it.
  const char* shown;
  int single;  // "#" in the single-item graph
  int all;     // "#" in the all-items report
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by item and value
// instead of dumping its bytes.
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << "item " << c.item << " value " << c.shown;
}

class BarCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(BarCountTest, DrawsTheRoundedCountInBothLayouts) {
  const CountCase& c = GetParam();
  const bar_text::ItemTexts& def = bar_text::TextsOf(c.item);
  TelemetryStore store = StoreWithRows(1);
  SetItemValue(store, c.item, 0, c.shown);

  const std::string single = CrLfLines(GphItemText(store, c.item)).at(2);
  EXPECT_EQ(single, " ( Data 1 )" + Cell(c.shown) + def.unitSingle + std::string(c.single, '#'));

  const std::string all = AllItemsLine(GphAllText(store), c.item, 0);
  EXPECT_EQ(all, " ( Data 1 )" + Cell(c.shown) + def.unitAll + std::string(c.all, '#'));
}

// Worked counts: 2500 / 1000 = 2.5 gives 2 but 3500 / 1000 = 3.5 gives 4; -70 / -20 = 3.5 gives 4.
// For item 7, -50 / 20 = -2.5 draws nothing in the single graph, while the report takes 50 / 20 =
// 2.5 and draws 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarCountTest,
    testing::Values(
        // halves to the even neighbour, after one division in double precision
        CountCase{6, "12.5", 12, 12}, CountCase{6, "13.5", 14, 14},
        CountCase{0, "2500.0", 2, 2}, CountCase{0, "3500.0", 4, 4},
        CountCase{0, "1499.9", 1, 1}, CountCase{1, "12.5", 2, 2},
        CountCase{2, "125.0", 2, 2}, CountCase{2, "487.5", 10, 10},
        CountCase{12, "24.5", 24, 24}, CountCase{4, "-12.3", 0, 0},
        // nothing at zero or below; the trailing blank of the unit stays
        CountCase{8, "-3.0", 0, 0}, CountCase{8, "0.4", 0, 0}, CountCase{11, "0.0", 0, 0},
        // the battery current counts in steps of -20 mA
        CountCase{3, "30.0", 0, 0}, CountCase{3, "-100.0", 5, 5}, CountCase{3, "-50.0", 2, 2},
        CountCase{3, "-70.0", 4, 4},
        // the transmitter power: signed in the single graph, magnitude in the report
        CountCase{7, "-50.0", 0, 2}, CountCase{7, "-70.0", 0, 4}, CountCase{7, "90.0", 4, 4}));

// Quotients beyond the 16-bit range stop at 32767 or -32768 instead of wrapping. Negative counts
// are kept here; leaving the bar empty is a matter for the drawing.
TEST(BarText, RoundCountHalvesToEvenAndStaysIn16Bits) {
  const std::pair<double, int> cases[] = {{2.5, 2},  {3.5, 4},       {-2.5, -2},     {-1.5, -2},
                                          {0.5, 0},  {-0.5, 0},      {0.49, 0},      {19.5, 20},
                                          {1e9, 32767}, {-1e9, -32768}, {9.75, 10}};
  for (const auto& [quotient, count] : cases) {
    EXPECT_EQ(bar_text::RoundCount(quotient), count) << quotient;
  }
}

TEST(BarText, FrameLabelsKeepTheNumberInTwoPlacesForFiftyFrames) {
  const TelemetryStore store = StoreWithRows(50);
  const std::vector<std::string> lines = CrLfLines(GphItemText(store, 8));
  // Two lines of heading and 50 rows. The fixed count comes first because the indexes below rely
  // on it.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[2], " ( Data 1 )     0.0[C] : ");
  EXPECT_EQ(lines[2 + 8], " ( Data 9 )     0.0[C] : ");
  EXPECT_EQ(lines[2 + 9], " ( Data10 )     0.0[C] : ");
  EXPECT_EQ(lines.back(), " ( Data50 )     0.0[C] : ");

  // In the all-items report every bar starts at the 27th character, whatever
  // the unit and the frame number.
  const char* drawing[kItems] = {"9000.0", "50.0", "500.0", "-100.0", "12.0", "12.0", "12.0",
                                 "100.0",  "25.0", "25.0",  "25.0",   "25.0", "25.0"};
  TelemetryStore busy = StoreWithRows(50);
  for (int row = 0; row < 50; ++row) {
    // The values above give each item at least one mark, item 3 by being negative, since a row
    // without a mark would not show where its bar starts.
    for (int item = 0; item < kItems; ++item) SetItemValue(busy, item, row, drawing[item]);
  }
  int rowLines = 0;
  for (const std::string& line : CrLfLines(GphAllText(busy))) {
    // rfind with position 0 tests only for the prefix, which skips headings and empty lines.
    if (line.rfind(" ( Data", 0) != 0) continue;
    ++rowLines;
    ASSERT_NE(line.find('#'), std::string::npos) << line;
    // 26 is the label of 11 characters, the value cell of 8 and the unit of 7.
    EXPECT_EQ(CodePoints(line.substr(0, line.find('#'))), 26u) << line;
  }
  EXPECT_EQ(rowLines, 13 * 50);
}

// Without rows the single graph keeps the empty line under its heading, while the report has empty
// lines only between sections.
TEST(BarText, NoFrameGivesTheHeadingsAlone) {
  const TelemetryStore store;
  EXPECT_EQ(GphItemText(store, 0), "スピン周期 (# 1sec)\r\n\r\n");
  EXPECT_EQ(GphAllText(store),
            "太陽電池発生電流 (# 50mA)\r\n"
            "\r\nバッテリ充放電電流 (# -20mA)\r\n"
            "\r\nバッテリ端子電圧 (# 1V)\r\n"
            "\r\nバッテリ中間端子電圧 (# 1V)\r\n"
            "\r\nバス電圧 (# 1V)\r\n"
            "\r\nアナログ送信電力 (# 20mW)\r\n"
            "\r\nバッテリセル温度 (# 1C)\r\n"
            "\r\n構体温度１ (# 1C)\r\n"
            "\r\n構体温度２ (# 1C)\r\n"
            "\r\n構体温度３ (# 1C)\r\n"
            "\r\n構体温度４ (# 1C)\r\n"
            "\r\nスピン周期 (# 1sec)\r\n"
            "\r\n太陽角 (# 5deg)\r\n");
}

TEST(BarText, OneFrameGivesOneLinePerSectionEndingWithTheSunAngle) {
  TelemetryStore store = StoreWithRows(1);
  SetItemValue(store, 0, 0, "3500.0");
  SetItemValue(store, 1, 0, "97.5");
  const std::vector<std::string> lines = CrLfLines(GphAllText(store));
  ASSERT_EQ(lines.size(), 13u * 3 - 1);
  EXPECT_EQ(lines[1], " ( Data 1 )     0.0[mA] : ");
  EXPECT_EQ(lines[lines.size() - 4], " ( Data 1 )  3500.0[ms] : ####");
  EXPECT_EQ(lines.back(), " ( Data 1 )    97.5 [d] : ####################");
}

// All four rows get a value, so it is the cleared byte text of the third row that ends the graph.
// The fourth row is not drawn either, though its own bytes remain: the graph stops at the gap and
// does not step over it.
TEST(BarText, AnAbsentRowEndsTheGraph) {
  TelemetryStore store = StoreWithRows(4);
  store.TlmByte[2][1].clear();
  for (int row = 0; row < 4; ++row) SetItemValue(store, 6, row, "13.5");

  EXPECT_EQ(CrLfLines(GphItemText(store, 6)).size(), 2u + 2u);
  const std::string all = GphAllText(store);
  EXPECT_EQ(all.find(" ( Data 3 )"), std::string::npos);
  EXPECT_EQ(all.find(" ( Data 4 )"), std::string::npos);
  EXPECT_NE(all.find(" ( Data 2 )    13.5 [V] : ##############\r\n"), std::string::npos);
}

TEST(BarText, SameStoreSameTextAndTheStoreStaysUntouched) {
  TelemetryStore store = StoreWithRows(3);
  SetItemValue(store, 2, 1, "512.3");
  const TelemetryStore before = store;
  const std::string first = GphAllText(store);
  EXPECT_EQ(GphAllText(store), first);
  EXPECT_EQ(GphItemText(store, 2), GphItemText(store, 2));
  EXPECT_EQ(store.TlmValue, before.TlmValue);
  EXPECT_EQ(store.TlmByte, before.TlmByte);
  // Items run from 0 to 12; a number on either side gives an empty text, without even a heading.
  EXPECT_EQ(GphItemText(store, 13), "");
  EXPECT_EQ(GphItemText(store, -1), "");
}

}  // namespace
}  // namespace mrv
