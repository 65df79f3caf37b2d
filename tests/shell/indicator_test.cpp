// The progress indicator during a real decode run: percentages, bar, loading
// and unloading.
#include <QLabel>
#include <QPushButton>
#include <QPalette>

#include <cmath>

#include "decode/decode_run.h"
#include "shell/mrv_indi.h"
#include "shell/ui/messages.h"
#include "shell/ui/window_setup.h"
#include "shell_test_support.h"
#include "tests/support/layout.h"

namespace mrv::testing {
namespace {

// Passes every call on to the indicator and notes what it showed.
class Watch final : public ProgressSink {
 public:
  // Only a reference is kept, so the indicator must outlive the watch; each test declares the
  // indicator first.
  explicit Watch(MrvIndi& indicator) : indicator_(indicator) {}
  // The call goes to the indicator first, so the readings below show its state for this very
  // frame. The total must not be zero, since the expected width is divided by it.
  void ShowProgress(int done, int total) override {
    indicator_.ShowProgress(done, total);
    percents.push_back(indicator_.Label2->text());
    // With a frame 200 pixels wide, 1 of 3 gives 66.67 and so a bar of 67; the double keeps the
    // fraction until the rounding.
    const int expected = static_cast<int>(std::lround(indicator_.Label3->width() * double(done) / total));
    // Once false, this stays false, so one wrong frame still shows when the run is over.
    barRight &= indicator_.Label4->width() == expected;
    shownEachTime &= indicator_.isVisible() && indicator_.Loaded();
    // Closed only after the readings, and directly on the window, so this does not add to closes.
    if (closeAfterFirst && done == 1) indicator_.close();
  }
  void CloseProgress() override {
    indicator_.CloseProgress();
    ++closes;
  }
  std::vector<QString> percents;
  bool barRight = true;
  bool shownEachTime = true;
  bool closeAfterFirst = false;
  int closes = 0;

 private:
  MrvIndi& indicator_;
};

class IndicatorTest : public ShellFixture {};

TEST_F(IndicatorTest, ShowsThePercentageAndTheBarOfEveryFrameAndGoesAtTheEnd) {
  struct Case {
    const char* label;
    QByteArray file;
    std::vector<QString> percents;
  };
  // The percentage is rounded: 1 of 3 gives 33, 2 of 3 gives 67. In the last case the empty lines
  // count towards the total but report no progress, so the run ends at 33 %.
  const Case cases[] = {
      {"three lines", TelemetryText({kLine0, kLine1, kLine2}), {"33 %", "67 %", "100 %"}},
      {"one line", TelemetryText({kLine0}), {"100 %"}},
      {"one line and two empty ones", TelemetryText({kLine0, "", ""}), {"33 %"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes(Path(QStringLiteral("tlm.txt")), c.file);
    // A new indicator and watch for each case, so no flag, percentage or count carries over from
    // the one before.
    MrvIndi indicator(ui, nullptr);
    Watch watch(indicator);
    const DecodeResult result = DecodeTlmFile(store, Path(QStringLiteral("tlm.txt")).toStdString(), watch);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(watch.percents, c.percents);
    EXPECT_TRUE(watch.barRight);
    EXPECT_TRUE(watch.shownEachTime);
    // The run closes the progress itself, exactly once, even where it stopped short of 100 %.
    EXPECT_EQ(watch.closes, 1);
    EXPECT_FALSE(indicator.isVisible());
    EXPECT_FALSE(indicator.Loaded());
  }
}

TEST_F(IndicatorTest, ARefusedFileNeverShowsIt) {
  WriteBytes(Path(QStringLiteral("bad.txt")), "Hi HI 00\r\n");
  MrvIndi indicator(ui, nullptr);
  Watch watch(indicator);
  EXPECT_FALSE(DecodeTlmFile(store, Path(QStringLiteral("bad.txt")).toStdString(), watch).accepted);
  // An empty list means ShowProgress was not called at all; the visibility check alone would miss
  // an indicator that came up and went again.
  EXPECT_TRUE(watch.percents.empty());
  EXPECT_FALSE(indicator.isVisible());
  EXPECT_TRUE(ui.events.empty());  // the decode run itself shows nothing
  ui::RefuseTelemetry(ui);
  // The whole list is compared, so the beep must come before the message and nothing else may
  // happen.
  EXPECT_EQ(ui.events, (std::vector<QString>{QStringLiteral("beep"),
                                             QStringLiteral("message:データが正しくありません。")}));
}

TEST_F(IndicatorTest, ClosedByTheUserItComesBackAtTheNextFrame) {
  WriteBytes(Path(QStringLiteral("tlm.txt")), TelemetryText({kLine0, kLine1, kLine2}));
  MrvIndi indicator(ui, nullptr);
  Watch watch(indicator);
  // Must be set before the run: the window is closed after frame 1 of 3, which leaves two more
  // calls to bring it back.
  watch.closeAfterFirst = true;
  DecodeTlmFile(store, Path(QStringLiteral("tlm.txt")).toStdString(), watch);
  EXPECT_EQ(watch.percents, (std::vector<QString>{"33 %", "67 %", "100 %"}));
  EXPECT_TRUE(watch.barRight);
}

TEST_F(IndicatorTest, LayoutAndColours) {
  MrvIndi indicator(ui, nullptr);
  EXPECT_EQ(indicator.windowTitle(), QStringLiteral("Indicator"));
  EXPECT_EQ(indicator.Label1->text(), QStringLiteral("解析中。しばらくお待ち下さい。"));
  // The labels lie inside the window apart from each other; the bar Label4
  // starts empty just inside its frame Label3 and, full, is as wide as it.
  test::ExpectInsideAndApart(&indicator, {{QStringLiteral("Label3"), QStringLiteral("Label4")}});
  EXPECT_EQ(indicator.Label4->width(), 0);
  // 1 of 1 fills the bar, which the comparison of the widths needs.
  indicator.ShowProgress(1, 1);
  const QRect frame = indicator.Label3->geometry();
  const QRect bar = indicator.Label4->geometry();
  EXPECT_EQ(bar.width(), frame.width());
  // As wide as the frame but starting further right, the full bar ends beyond the frame's right
  // edge, so the right sides are not compared.
  EXPECT_GT(bar.left(), frame.left());
  EXPECT_GT(bar.top(), frame.top());
  EXPECT_LT(bar.bottom(), frame.bottom());
  // isHidden() tells the button's own state, whether or not the window around it is on the screen.
  EXPECT_TRUE(indicator.StopComd->isHidden());  // no stop while decoding
  indicator.CloseProgress();
  // While a recording is read: "中止" right of the percentage, clear of the
  // caption and the bar.
  indicator.ShowListening(50);
  EXPECT_FALSE(indicator.StopComd->isHidden());
  EXPECT_EQ(indicator.StopComd->text(), QStringLiteral("中止"));
  test::ExpectInsideAndApart(&indicator, {{QStringLiteral("Label3"), QStringLiteral("Label4")}});
  // Measured with "100 %" and not the 50 % now shown, so the button stays clear of the longest
  // percentage too.
  EXPECT_GT(indicator.StopComd->x(), indicator.Label2->x() + indicator.Label2->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
  // Goes from listening to decoding without a CloseProgress between them; ShowProgress itself has
  // to take the button away.
  indicator.ShowProgress(1, 2);
  EXPECT_TRUE(indicator.StopComd->isHidden());
  indicator.CloseProgress();
  EXPECT_EQ(indicator.Label3->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(indicator.Label4->palette().color(QPalette::Window), QColor(0, 0, 64));
  EXPECT_FALSE(indicator.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(indicator.windowFlags() & Qt::WindowMaximizeButtonHint);
}

}  // namespace
}  // namespace mrv::testing
