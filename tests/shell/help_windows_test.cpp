// The help, information and version windows: texts, fonts, places, keys,
// centring, on Qt's offscreen platform with the real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "mrv_version.h"
#include "shell/mrv_hlfo.h"
#include "shell/mrv_hlpe.h"
#include "shell/mrv_hlvr.h"
#include "shell/ui/window_setup.h"
#include "tests/support/layout.h"
#include "tests/support/sample_lines.h"

namespace mrv {
namespace {

using ui::Twips;
using ui::TwipsRect;

// Makes the help, information and version windows anew from one table and checks their texts,
// places, fonts, colours, keys and position. Tables of cases name a window and a control by object
// name; Make turns the first into a new window, and Label or Child finds the second in it. Sizes
// and places in the tables are in twips and pass through Twips before they are compared with
// pixels. The key tests run once for each window and take it by its index in kWindows, so the
// order and number of its rows matter to them.
struct WindowKind {
  const char* name;
  std::function<std::unique_ptr<QDialog>()> make;
  QString caption;
  int width, height;  // outer size, twips
};

// A new row has to be matched by the range given to the key tests below, and its name also becomes
// part of their names.
const WindowKind kWindows[] = {
    {"MrvHlpe", [] { return std::make_unique<MrvHlpe>(); }, QStringLiteral("moruvex2 ヘルプ"), 8430, 4695},
    {"MrvHlfo", [] { return std::make_unique<MrvHlfo>(); }, QStringLiteral("moruvex2"), 7380, 6105},
    {"MrvHlvr", [] { return std::make_unique<MrvHlvr>(); }, QStringLiteral("moruvex バージョン情報"), 6825, 3150},
};

// Gives a new window on each call, owned by the caller, and null for a name that is not in
// kWindows. Callers use the result unchecked, so the case tables may hold only names from there.
std::unique_ptr<QDialog> Make(const char* window) {
  for (const WindowKind& kind : kWindows) {
    if (QString::fromLatin1(kind.name) == QString::fromLatin1(window)) return kind.make();
  }
  return nullptr;
}

// Looks through all levels below `window`, for both the type and the object name, so a control of
// another type counts as missing. That records a failure but does not end the test: a caller that
// goes on to use the pointer has to stop on null itself.
template <typename T = QWidget>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The label array Label11 of the version window, element `index`.
QLabel* ArrayLabel(QWidget* window, int index) {
  // All elements share one object name, and the Index property tells them apart. A label without
  // that property reads as 0.
  for (QLabel* label : window->findChildren<QLabel*>(QStringLiteral("Label11"))) {
    if (label->property("Index").toInt() == index) return label;
  }
  // No failure is recorded here, unlike in Child; the caller has to check.
  return nullptr;
}

// Also takes the form "Label11[1]". The text up to the bracket is eight characters long, so
// name[8] is the digit: '1' - '0' gives 1. One digit is read, so the index can go no higher than
// 9.
QLabel* Label(QWidget* window, const char* name) {
  if (QString::fromLatin1(name).startsWith(QStringLiteral("Label11["))) return ArrayLabel(window, name[8] - '0');
  return Child<QLabel>(window, name);
}

// Google Test prints a std::string as readable text when a comparison fails.
std::string Utf8(const QString& text) { return text.toStdString(); }

// ------------------------------------------------------------------ texts
struct TextCase {
  const char* window;
  const char* label;
  QString text;
};

// Texts are compared character for character, blanks included. Label3 of MrvHlfo is left out
// because it holds the version; a test of its own builds the expected text from kVersionText.
const TextCase kTexts[] = {
    {"MrvHlpe", "Label1", QStringLiteral("受信データの加工例")},
    {"MrvHlpe", "Label2", QStringLiteral("１行(23個の二桁の16進数)の場合  (sample0.txt)")},
    {"MrvHlpe", "Label3", QString::fromStdString(test::kSampleLine1)},
    {"MrvHlpe", "Label4", QStringLiteral("２行(46個の二桁の16進数)の場合\u3000(sample1.txt)")},
    {"MrvHlpe", "Label5", QString::fromStdString(test::kSampleLine2)},
    {"MrvHlpe", "Label6", QString::fromStdString(test::kSampleLine3)},
    {"MrvHlpe", "Label7",
     QStringLiteral("\u3000衛星から得られたデータを、このように空白行のないように編集加工して下さい。"
                    "データ解析は、50行（1150個の二桁の16進数）まで処理が可能です。"
                    "詳細については  moruvex2.txt を参照して下さい。")},
    {"MrvHlfo", "Label1", QStringLiteral("衛星FO-29 ＣＷテレメトリ解析プログラム")},
    {"MrvHlfo", "Label2", QStringLiteral("moruvex2")},
    {"MrvHlfo", "Label4",
     QStringLiteral("1996年(平成8年)8月17日に打ち上げられた、日本の人工衛星FO-29 から送信されるＣＷテレメトリ"
                    "（太陽電池パネルの温度、発生電流、送信電力、姿勢などの、衛星の状態を表すデータ)"
                    "を自動的に解析するプログラムです｡ ")},
    {"MrvHlvr", "Label1", QStringLiteral("Ver1.00 (10/ 4 '98)  ＣＷテレメトリ解析用に開発")},
    {"MrvHlvr", "Label2", QStringLiteral("Ver2.00 ( 6/ 9 '99)  グラフ処理改良")},
    {"MrvHlvr", "Label3", QStringLiteral("Ver2.01 ( 6/17 '99)  折れ線グラフ表示の追加")},
    {"MrvHlvr", "Label4", QStringLiteral("Ver2.02 ( 6/24 '99)  グラフ保存の修正")},
    {"MrvHlvr", "Label5", QStringLiteral("Ver2.03 ( 6/26 '99)  英語版の開発")},
    {"MrvHlvr", "Label6", QStringLiteral("Ver2.42 ( 7/ 4 '99)  グラフ表示の修正")},
    {"MrvHlvr", "Label7", QStringLiteral("Ver2.43 (11/25 '01)  表示全体を修正")},
    {"MrvHlvr", "Label11[0]", QStringLiteral("Ver2.60 (11/ 5 '02)  小文字テレメトリにも対応")},
    {"MrvHlvr", "Label11[1]", QStringLiteral("Ver3.00 (12/27 '06)  Windows Vista に対応")},
};

// The first loop goes through the labels, the second through what each window has once: its
// caption and its single button.
TEST(HelpWindows, LabelsHoldTheirTextsBlankForBlank) {
  for (const TextCase& c : kTexts) {
    auto window = Make(c.window);
    QLabel* label = Label(window.get(), c.label);
    ASSERT_NE(label, nullptr) << c.window << " " << c.label;
    EXPECT_EQ(Utf8(label->text()), Utf8(c.text)) << c.window << " " << c.label;
    // Rich text would fold the double blanks into one.
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.window << " " << c.label;
  }
  for (const WindowKind& kind : kWindows) {
    auto window = kind.make();
    EXPECT_EQ(Utf8(window->windowTitle()), Utf8(kind.caption)) << kind.name;
    auto* ok = Child<QPushButton>(window.get(), "Command1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(Utf8(ok->text()), "ＯＫ") << kind.name;
    // One button only: there is nothing that cancels.
    EXPECT_EQ(window->findChildren<QPushButton*>().size(), 1) << kind.name;
  }
}

// The help window shows the very lines of the sample files it names.
TEST(HelpWindows, SampleLinesAreThoseOfTheSampleFiles) {
  // Splits at CR LF and drops empty parts, so the line end after the last line adds no empty
  // entry. A file with bare LF would come back as a single line and fail the comparison.
  auto readLines = [](const char* name) {
    QFile file(QStringLiteral(MRV_SAMPLES_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
  };
  MrvHlpe help;
  EXPECT_EQ(readLines("sample0.txt"), QStringList{Label(&help, "Label3")->text()});
  EXPECT_EQ(readLines("sample1.txt"), (QStringList{Label(&help, "Label5")->text(), Label(&help, "Label6")->text()}));
}

// The information window names the program, its version and this project, and
// the document that the help window names.
TEST(HelpWindows, InformationNamesProgramVersionAndDocument) {
  // The expected text is put together from kVersionText, so a new version needs no change here.
  MrvHlfo info;
  EXPECT_EQ(Label(&info, "Label3")->text(),
            QStringLiteral("Version ") + QString::fromUtf8(kVersionText) + QStringLiteral("  moruvex2 project"));
  EXPECT_TRUE(Label(&info, "Label3")->text().contains(QStringLiteral("moruvex2 project")));
  // The four labels are joined so that the document's name may stand in any of them, while each
  // has to hold some text of its own.
  QString contact;
  for (const char* name : {"Label5", "Label6", "Label7", "Label8"}) {
    const QString text = Label(&info, name)->text();
    EXPECT_FALSE(text.isEmpty()) << name;
    EXPECT_FALSE(text.contains(QLatin1Char('@'))) << name;
    EXPECT_FALSE(text.contains(QStringLiteral("http"))) << name;
    contact += text;
  }
  EXPECT_TRUE(contact.contains(QStringLiteral("moruvex2.txt")));
}

// ------------------------------------------------------------------ places
// Every control lies inside its window (or its frame or panel) apart from the
// others, but for the outline and the lines that are drawn over labels; "ＯＫ"
// stands below everything else, in the right half.
TEST(HelpWindows, ControlsLieInsideAndApartAndOkStandsBelowThemAll) {
  // Pairs of object names that may overlap; any other overlap among the checked controls is a
  // failure.
  const std::set<std::pair<QString, QString>> drawnOver = {
      {QStringLiteral("Shape1"), QStringLiteral("Label1")},
      // The two lines of the help's second example stand closer than the face is high.
      {QStringLiteral("Label5"), QStringLiteral("Label6")},
  };
  for (const WindowKind& kind : kWindows) {
    SCOPED_TRACE(kind.name);
    auto window = kind.make();
    test::ExpectInsideAndApart(window.get(), drawnOver);
    for (const char* container : {"Picture1", "Frame1"}) {
      // findChild and not Child, because a window without this container is no failure.
      QWidget* inner = window->findChild<QWidget*>(QString::fromLatin1(container));
      // The version lines stand closer than the face is high, on purpose.
      if (inner && kind.name != std::string("MrvHlvr")) test::ExpectInsideAndApart(inner, drawnOver);
    }
    QWidget* ok = Child(window.get(), "Command1");
    for (const QWidget* control : test::Controls(window.get())) {
      if (control == ok) continue;
      // bottom() is the last row of pixels that belongs to the control, so a greater y means that
      // the two share no row.
      EXPECT_GT(ok->y(), control->geometry().bottom()) << Utf8(control->objectName());
    }
    EXPECT_GT(ok->x(), window->width() / 2);
  }
  // The version lines stand in the frame, oldest first, one step apart.
  MrvHlvr version;
  // All nine lines are expected to have this frame as their direct parent, so their x and y are
  // measured from the same corner.
  QWidget* frame = Child(&version, "Frame1");
  const char* lines[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label11[0]",
                         "Label11[1]"};
  for (int i = 0; i < 9; ++i) {
    QLabel* label = Label(&version, lines[i]);
    ASSERT_NE(label, nullptr) << lines[i];
    EXPECT_EQ(label->parentWidget(), frame) << lines[i];
    const QLabel* first = Label(&version, lines[0]);
    EXPECT_EQ(label->x(), first->x()) << lines[i];
    EXPECT_EQ(label->width(), first->width()) << lines[i];
    // The step is turned into pixels once and then multiplied, so all steps are equal. Turning i *
    // 180 into pixels each time could round some of them differently.
    EXPECT_EQ(label->y(), first->y() + i * Twips(180)) << lines[i];
  }
}

struct RuleCase {
  const char* window;
  const char* name;
  // Both ends and the one height they share, in twips from the corner of the line's parent. Only
  // level lines can be described.
  int x1, x2, y;
};

// The ends are those of each line, not a common width: Line3 of the help stops at 7440, the others
// there at 7500.
const RuleCase kRules[] = {
    {"MrvHlpe", "Line1", 300, 7500, 1170}, {"MrvHlpe", "Line2", 300, 7500, 1500},
    {"MrvHlpe", "Line3", 300, 7440, 2160}, {"MrvHlpe", "Line4", 300, 7500, 2640},
    {"MrvHlfo", "Line1", 1440, 5880, 4020}, {"MrvHlfo", "Line2", 1440, 5880, 5160},
};

// Lines are black, one pixel thick, and lie over the labels they touch: the
// picture of their parent shows them at their place from end to end.
TEST(HelpWindows, LinesAreDrawnFromEndToEnd) {
  for (const RuleCase& c : kRules) {
    auto window = Make(c.window);
    QWidget* line = Child(window.get(), c.name);
    ASSERT_NE(line, nullptr);
    // A QRect made from two corners includes both of them. With the same y twice it is one pixel
    // high, and from x 20 to x 500 it is 481 pixels wide.
    EXPECT_EQ(line->geometry(), QRect(QPoint(Twips(c.x1), Twips(c.y)), QPoint(Twips(c.x2), Twips(c.y))))
        << c.window << " " << c.name;
    // The parent is drawn with all its children, so a label lying over the line would hide some of
    // its black pixels.
    const QImage picture = line->parentWidget()->grab().toImage();
    // The right end belongs to the line, hence <=.
    for (int x = Twips(c.x1); x <= Twips(c.x2); ++x) {
      // Stops at the first wrong pixel, which is enough to find the gap and avoids one failure for
      // every pixel after it.
      ASSERT_EQ(picture.pixelColor(x, Twips(c.y)), QColor(Qt::black)) << c.window << " " << c.name << " x " << x;
    }
  }
  MrvHlpe help;
  const QImage panel = Child(&help, "Picture1")->grab().toImage();
  // Measured from the corner of the panel, as the picture of the panel is.
  const QRect shape = TwipsRect(2880, 300, 2175, 285);
  // The right and bottom corners of a QRect are its last pixels inside, so all four points lie on
  // the outline.
  for (const QPoint corner : {shape.topLeft(), shape.topRight(), shape.bottomLeft(), shape.bottomRight()}) {
    EXPECT_EQ(panel.pixelColor(corner), QColor(Qt::black)) << corner.x() << "," << corner.y();
  }
  // inside the outline the title's light yellow shows
  EXPECT_EQ(panel.pixelColor(shape.left() + 2, shape.top() + 2), QColor(255, 255, 192));
}

// ------------------------------------------------------------------ fonts, colours
struct FontCase {
  const char* window;
  const char* name;
  double points;
  bool bold;
};

const FontCase kFonts[] = {
    {"MrvHlpe", "Label1", 9, false},    {"MrvHlpe", "Label3", 9, false},  {"MrvHlpe", "Label7", 9, false},
    {"MrvHlpe", "Command1", 9.75, false}, {"MrvHlfo", "Label1", 9.75, true}, {"MrvHlfo", "Label2", 10.5, true},
    {"MrvHlfo", "Label3", 9, false},    {"MrvHlfo", "Label4", 9, false},  {"MrvHlfo", "Label8", 9, false},
    {"MrvHlfo", "Command1", 9.75, false}, {"MrvHlvr", "Label1", 9, false},  {"MrvHlvr", "Label11[1]", 9, false},
    {"MrvHlvr", "Command1", 9.75, false},
};

TEST(HelpWindows, FontsAreThoseOfEachElement) {
  for (const FontCase& c : kFonts) {
    auto window = Make(c.window);
    // Names that begin with "Label" go through Label, which understands the form with an index;
    // the others, as Command1, through Child.
    QWidget* control = QString::fromLatin1(c.name).startsWith(QStringLiteral("Label"))
                           ? static_cast<QWidget*>(Label(window.get(), c.name))
                           : Child(window.get(), c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_DOUBLE_EQ(control->font().pointSizeF(), c.points) << c.window << " " << c.name;
    EXPECT_EQ(control->font().bold(), c.bold) << c.window << " " << c.name;
  }
}

TEST(HelpWindows, HelpPanelAndItsLabelsAreLightYellow) {
  MrvHlpe help;
  const QColor yellow(255, 255, 192);
  QWidget* panel = Child(&help, "Picture1");
  // The palette colour is painted only when the background is filled, so both are checked, here
  // and for the labels.
  EXPECT_TRUE(panel->autoFillBackground());
  EXPECT_EQ(panel->palette().color(QPalette::Window), yellow);
  const QList<QLabel*> labels = panel->findChildren<QLabel*>();
  // An added label has to be counted here; the loop then checks its colour too.
  EXPECT_EQ(labels.size(), 7);
  for (QLabel* label : labels) {
    EXPECT_TRUE(label->autoFillBackground()) << Utf8(label->objectName());
    EXPECT_EQ(label->palette().color(QPalette::Window), yellow) << Utf8(label->objectName());
  }
}

// Every text is whole: one-line labels hold their text's width and the face's
// height, wrapped labels their wrapped height, and every control lies inside
// its parent, so that nothing is cut off.
TEST(HelpWindows, EveryTextAndControlIsWhollyVisible) {
  for (const WindowKind& kind : kWindows) {
    auto window = kind.make();
    for (QLabel* label : window->findChildren<QLabel*>()) {
      const std::string name = std::string(kind.name) + " " + Utf8(label->objectName());
      // Measured with the label's own font, since the labels differ in size and weight.
      const QFontMetrics metrics(label->font());
      if (label->wordWrap()) {
        // A wrapped label has a fixed width, so the question is how high its text grows at that
        // width.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name;
      } else {
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << name;
        EXPECT_LE(metrics.height(), label->height()) << name;
      }
    }
    // Goes through all levels, so a label in the panel is held against the panel and not against
    // the window.
    for (QWidget* control : window->findChildren<QWidget*>()) {
      // The geometry of a window is given on the screen and not in its parent, so it cannot be
      // compared this way.
      if (control->isWindow()) continue;
      EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()))
          << kind.name << " " << Utf8(control->objectName());
    }
  }
}

// ------------------------------------------------------------------ keys and closing
class HelpWindowKeys : public ::testing::TestWithParam<int> {
 protected:
  // Waits until the window is on the screen before it goes on, so that keys are not sent to a
  // window still being set up.
  std::unique_ptr<QDialog> ShowWindow() {
    auto window = kWindows[GetParam()].make();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    return window;
  }
  // Falls back to the window itself when no control in it has the focus, so a key has somewhere to
  // go.
  static QWidget* Focus(QDialog* window) {
    return window->focusWidget() ? window->focusWidget() : static_cast<QWidget*>(window);
  }
};

// The key goes to whatever has the focus, as a user's would, and has to end in a single click of
// the button: a count of 2 would mean that both the focused control and the dialog acted on it.
TEST_P(HelpWindowKeys, OkIsTheDefaultButtonAndEnterPressesIt) {
  auto window = ShowWindow();
  auto* ok = Child<QPushButton>(window.get(), "Command1");
  EXPECT_TRUE(ok->isDefault());
  // Set up before the key is pressed, since a spy records only what is emitted after it was made.
  QSignalSpy clicked(ok, &QPushButton::clicked);
  QTest::keyClick(Focus(window.get()), Qt::Key_Return);
  EXPECT_EQ(clicked.size(), 1);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_P(HelpWindowKeys, EscDoesNothing) {
  auto window = ShowWindow();
  // Sent to the focused control and then to the window itself, since either could be the one to
  // act on it. A plain QDialog would be rejected by this key.
  QTest::keyClick(Focus(window.get()), Qt::Key_Escape);
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());
  // The window still answers its button after the ignored keys.
  QTest::mouseClick(Child<QPushButton>(window.get(), "Command1"), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
}

// A plain QDialog ends as rejected when it is closed. Accepted shows that the window turns closing
// into what "ＯＫ" does, so callers see one result for both ways out.
TEST_P(HelpWindowKeys, CloseBoxDoesWhatOkDoes) {
  auto window = ShowWindow();
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Accepted);
}

// Shown modally, the window holds its caller until "ＯＫ" is pressed.
TEST_P(HelpWindowKeys, ModalShowingReturnsAfterOk) {
  auto window = kWindows[GetParam()].make();
  EXPECT_TRUE(window->isModal());
  bool pressed = false;
  // The timer fires once exec has started its event loop. It has to be set before, as exec does
  // not return until the window is closed.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // A failure here leaves the lambda only, not the test around it.
    ASSERT_EQ(modal, window.get());
    QTest::keyClick(modal, Qt::Key_Escape);  // ignored; the window stays
    EXPECT_TRUE(window->isVisible());
    // Set before the key that ends exec, so the last check can tell that the steps up to here were
    // run.
    pressed = true;
    // Key_Enter is the key of the number pad; the test of the default button uses Key_Return.
    QTest::keyClick(Focus(window.get()), Qt::Key_Enter);
  });
  EXPECT_EQ(window->exec(), QDialog::Accepted);
  EXPECT_TRUE(pressed);
}

// The range leaves out its end, so it gives 0, 1 and 2, one for each row of kWindows. The row's
// name becomes the end of the test's name.
INSTANTIATE_TEST_SUITE_P(AllThree, HelpWindowKeys, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return kWindows[info.param].name; });

// ------------------------------------------------------------------ window
// The frame that the window set-up reckons with before a window is shown.
QMargins UsualFrame() {
  // The probe is given an outer size and is never shown. What is missing from its inner size is
  // the frame that was reckoned with.
  QWidget probe;
  ui::SetOuterSizeTwips(&probe, 1500, 1500);
  const int horizontal = Twips(1500) - probe.width();
  const int vertical = Twips(1500) - probe.height();
  // The order is left, top, right, bottom. The bottom is taken to be as thick as a side, and the
  // top gets the rest: with 8 across and 31 down, the sides and the bottom are 4 each and the top
  // is 27.
  return QMargins(horizontal / 2, vertical - horizontal / 2, horizontal / 2, horizontal / 2);
}

TEST(HelpWindows, WindowsHaveTheirSizeTheIconAndStandCentred) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QMargins frame = UsualFrame();
  for (const WindowKind& kind : kWindows) {
    // Declared before the window, so that it is destroyed after it. The other way round, the owner
    // would delete its child and the unique_ptr would delete it again.
    QWidget owner;
    auto window = kind.make();
    // The flags are passed on because setParent without them would turn the window into a plain
    // child inside its owner.
    window->setParent(&owner, window->windowFlags());
    EXPECT_EQ(Utf8(window->objectName()), kind.name);
    EXPECT_EQ(window->windowType(), Qt::Dialog) << kind.name;  // owned: no task-bar entry
    EXPECT_FALSE(window->windowIcon().isNull()) << kind.name;
    // The outer width is the given one; the height is the given one or more,
    // so that the button stands wholly inside.
    const int outerWidth = window->width() + frame.left() + frame.right();
    const int outerHeight = window->height() + frame.top() + frame.bottom();
    EXPECT_EQ(outerWidth, Twips(kind.width)) << kind.name;
    EXPECT_GE(outerHeight, Twips(kind.height)) << kind.name;
    // Equal limits leave no room for resizing.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << kind.name;  // fixed
    // top = (screen height - window height) / 2, left likewise, to a pixel
    EXPECT_NEAR(window->x(), (screen.width() - outerWidth) / 2, 1) << kind.name;
    // Uses the real outer height, which may be more than the given one. One pixel either way is
    // allowed for halving an odd difference: 345 / 2 gives 172, not 172.5.
    EXPECT_NEAR(window->y(), (screen.height() - outerHeight) / 2, 1) << kind.name;
  }
}

}  // namespace
}  // namespace mrv
