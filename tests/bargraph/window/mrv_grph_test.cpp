// The bar graph window on real widgets: the Title protocol through closing,
// "戻る", Esc and the close box; the refusals and the question; the menus and
// the popup; saving the graph text through the chooser in mode "GRAPH";
// printing it; "終了"; and the results window's "グラフ".
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>

#include "bargraph/bar_text.h"
#include "bargraph/window/mrv_grph.h"
#include "render/fonts.h"
#include "linegraph/window/mrv_ores.h"
#include "shell/mrv_decd.h"
#include "shell/services/mrv_opsv.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/graph_windows.h"

namespace mrv::testing {
namespace {

using ui::Answer;
using ui::Buttons;

// The refusals in the order a user meets them: saving or printing with no graph shown, asking for
// the line graph with no single item chosen, and asking for it with fewer than two frames. The
// last text is the question that follows the choice of an item.
constexpr char kChooseGraph[] = "項目選択をして下さい。";
constexpr char kChooseItemFirst[] = "項目別の選択を先にして下さい。";
constexpr char kNeedTwoFrames[] = "データ数が２個以上のファイルを選択して下さい。";
constexpr char kAsk[] = "折れ線グラフ表示をしますか？";

// A refusal is logged as this event and then its message; the question has no beep, which is how
// the expected event lists tell them apart.
const QString kBeep = QStringLiteral("beep");

// The words of a text, one space between them.
QString Words(const QString& text) {
  // The ideographic space U+3000 is listed by itself because \s in a QRegularExpression matches
  // only ASCII blanks by default. The pattern is static so that it is compiled once.
  static const QRegularExpression blanks(QStringLiteral("[\\s\u3000]+"));
  return text.split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

// Scenes are queued first and then run as windows come up, so a test reads in two parts: what the
// user will do, then Open and the checks on the event log. A scene must close its window, by "戻る",
// Esc, the close box or the end button, for Open to return.
class GraphWindowTest : public ShellFixture {
 protected:
  // Five frames are enough for a line graph, so by default choosing an item asks the question. A
  // test of the one-frame case has to replace the store.
  GraphWindowTest() { FillFrames(store, 5); }

  // Opens the window from a results window whose path is "/data/fo29.txt";
  // the scenes queued before act in it and in what it shows.
  void Open() {
    // The path must be set before opening, because the window's file label is checked against it
    // as soon as it is shown.
    context.SetResultsPath(QStringLiteral("/data/fo29.txt"));
    graph.Open();
  }
  // Scenes are taken in the order queued, so they must be queued in the order in which the windows
  // will appear.
  Script& Scene(std::function<void(MrvGrph&)> scene) { return script.Then<MrvGrph>(std::move(scene)); }

  // Every message was a refusal or question of this window: title "moruvex2".
  void ExpectTitlesOfMessages() {
    for (const auto& message : ui.messages) EXPECT_EQ(message.title, QStringLiteral("moruvex2"));
  }

  // Declared before the window, so the window is destroyed first and the script outlives it.
  Script script{ui};
  MrvGrph graph{context, nullptr};
};

TEST_F(GraphWindowTest, AFreshWindowRefusesSavePrintAndLineGraph) {
  Scene([&](MrvGrph& g) {
    EXPECT_TRUE(g.Text1->toPlainText().isEmpty());
    EXPECT_EQ(g.TlmFile->toolTip(), QStringLiteral("/data/fo29.txt"));
    EXPECT_EQ(g.windowTitle(), QStringLiteral("moruvex2 棒グラフ表示"));
    // The button's bottom edge is mapped into window coordinates, so a layout that cuts the last
    // button off fails here.
    EXPECT_LE(g.EndComd->mapTo(&g, QPoint(0, g.EndComd->height())).y(), g.height()) << "the lowest button is whole";
    g.SaveComd->click();
    g.PrntComd->click();
    g.OresenComd->click();
    // The menu entry for the line graph has to refuse just as the button does, hence two equal
    // messages in the list below.
    Entry(g, "Oresen")->trigger();
    g.NoFile->click();
  });
  Open();
  EXPECT_EQ(ui.Events(QString()),
            (std::vector<QString>{QStringLiteral("show:MrvGrph"), kBeep, Message(kChooseGraph), kBeep,
                                  Message(kChooseGraph), kBeep, Message(kChooseItemFirst), kBeep,
                                  Message(kChooseItemFirst)}));
  for (const auto& message : ui.messages) EXPECT_EQ(message.buttons, Buttons::Ok);
  ExpectTitlesOfMessages();
}

TEST_F(GraphWindowTest, AOneFrameFileShowsItsGraphsAsksNothingAndRefusesTheLineGraph) {
  // The five frames of the fixture are dropped before one is filled in, otherwise the window would
  // still find enough for a line graph.
  store = TelemetryStore();
  FillFrames(store, 1);
  Scene([&](MrvGrph& g) {
    Entry(g, "SunAmp")->trigger();
    EXPECT_EQ(g.Title(), QStringLiteral("太陽電池発生電流"));
    EXPECT_EQ(g.Text(), QString::fromStdString(GphItemText(store, 2)));
    // The edit holds the graph without its final line break; with it, split would give a fourth,
    // empty piece.
    EXPECT_EQ(g.Text1->toPlainText().split(QLatin1Char('\n')).size(), 3) << "heading, empty line, one row";
    g.OresenComd->click();
    Entry(g, "A")->trigger();
    EXPECT_EQ(g.Text(), QString::fromStdString(GphAllText(store)));
    g.NoFile->click();
  });
  Open();
  // Choosing SunAmp left no question in the log: with one frame it is not put. The only message
  // comes from the button, and it names the frame count because Title does hold an item.
  EXPECT_EQ(ui.Events(QString()),
            (std::vector<QString>{QStringLiteral("show:MrvGrph"), kBeep, Message(kNeedTwoFrames)}));
  ExpectTitlesOfMessages();
}

// Title is what the line graph goes by. Choosing an item sets it and the all-items report empties
// it, so the button that would have worked after KouTemp1 refuses after AllComd.
TEST_F(GraphWindowTest, AfterTheAllItemsReportTheLineGraphWantsAnItem) {
  Scene([&](MrvGrph& g) {
    Entry(g, "KouTemp1")->trigger();  // answered No
    EXPECT_EQ(g.Title(), QStringLiteral("構体温度１"));
    g.AllComd->click();
    EXPECT_TRUE(g.Title().isEmpty());
    EXPECT_EQ(g.Text(), QString::fromStdString(GphAllText(store)));
    EXPECT_EQ(g.cursor().shape(), Qt::ArrowCursor) << "the busy pointer is back to normal";
    g.OresenComd->click();
    g.NoFile->click();
  });
  Open();
  // The question stands without a beep before it, and the refusal with one.
  EXPECT_EQ(ui.Events(QString()), (std::vector<QString>{QStringLiteral("show:MrvGrph"), Message(kAsk), kBeep,
                                                       Message(kChooseItemFirst)}));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  ExpectTitlesOfMessages();
}

// Answering No leaves the item in Title, so the button can go straight to the line graph: the log
// holds one question, not two.
TEST_F(GraphWindowTest, AfterNoTheLineGraphOpensWithoutAskingAgain) {
  Scene([&](MrvGrph& g) {
    Entry(g, "Sun")->trigger();
    g.OresenComd->click();
    g.NoFile->click();
  });
  script.Then<MrvOres>([&](MrvOres& o) {
    // The reference is drawn at the size of the shown picture and compared pixel by pixel; {1} is
    // the sun angle, the item chosen in the scene above.
    EXPECT_EQ(Rgb32(o.Picture()), ReferenceGraph(store, o.Picture().size(), {1}));
    o.Back->trigger();
  });
  Open();
  EXPECT_EQ(ui.Events(QString()), (std::vector<QString>{QStringLiteral("show:MrvGrph"), Message(kAsk),
                                                       QStringLiteral("show:MrvOres")}));
  // Scenes that never ran would leave their checks unmade and the test green, so the script has to
  // be used up.
  EXPECT_TRUE(script.Done());
}

// Three openings of one window object. The first chooses item 3 and ends by the close box, so the
// second finds the text gone but Title kept and can open the line graph at once. Esc then empties
// Title, so the third opening is refused until Spi is chosen, and "戻る" empties it again.
TEST_F(GraphWindowTest, TheCloseBoxKeepsTitleWhileBackAndEscEmptyIt) {
  Scene([&](MrvGrph& g) {
    Entry(g, "BatAmp")->trigger();
    EXPECT_EQ(g.Title(), QStringLiteral("バッテリ充放電電流"));
    g.close();
  });
  Scene([&](MrvGrph& g) {
    EXPECT_TRUE(g.Text1->toPlainText().isEmpty());
    EXPECT_EQ(g.Title(), QStringLiteral("バッテリ充放電電流"));
    g.OresenComd->click();
    QTest::keyClick(&g, Qt::Key_Escape);
  });
  script.Then<MrvOres>([&](MrvOres& o) {
    // {3} is the battery current chosen in the first opening: the item outlived the window's
    // closing.
    EXPECT_EQ(Rgb32(o.Picture()), ReferenceGraph(store, o.Picture().size(), {3}));
    o.close();
  });
  Scene([&](MrvGrph& g) {
    EXPECT_TRUE(g.Title().isEmpty());
    g.OresenComd->click();
    Entry(g, "Spi")->trigger();
    g.NoFile->click();
  });
  // One call for each of the three MrvGrph scenes; the MrvOres scene runs within the second.
  for (int i = 0; i < 3; ++i) Open();
  EXPECT_TRUE(graph.Title().isEmpty()) << "戻る empties Title";
  EXPECT_EQ(ui.Events(QString()),
            (std::vector<QString>{QStringLiteral("show:MrvGrph"), Message(kAsk), QStringLiteral("show:MrvGrph"),
                                  QStringLiteral("show:MrvOres"), QStringLiteral("show:MrvGrph"), kBeep,
                                  Message(kChooseItemFirst), Message(kAsk)}));
  EXPECT_TRUE(script.Done());
}

// The menus are read without opening the window, since they exist once it is constructed.
TEST_F(GraphWindowTest, TheMenusCarryTheirCaptionsAndAccessKeys) {
  const QStringList bar = [&] {
    QStringList captions;
    for (QAction* action : graph.Menu->actions()) captions << action->text();
    return captions;
  }();
  EXPECT_EQ(bar, (QStringList{QStringLiteral("   全項目表示(&A)"), QStringLiteral("項目別選択(&S)"),
                              QStringLiteral("折れ線(&L)")}));
  // The bar and every menu of it in the program's Japanese face.
  for (QWidget* menu : std::initializer_list<QWidget*>{graph.Menu, graph.S}) {
    EXPECT_EQ(menu->font().family(), render::UiFontFamily());
  }
  // The item menu: submenus with their entries, then the two entries of its own.
  QStringList items;
  for (QAction* action : graph.S->actions()) {
    // The action of a submenu has no object name of its own, so the menu's name stands in. An
    // action with neither would have no menu to ask.
    QString line = action->objectName().isEmpty() ? action->menu()->objectName() : action->objectName();
    line += QLatin1Char(' ') + action->text();
    if (QMenu* sub = action->menu()) {
      for (QAction* entry : sub->actions()) line += QStringLiteral(" | %1 %2").arg(entry->objectName(), entry->text());
    }
    items << line;
  }
  // The object names are part of the check because the other tests pick entries by them, such as
  // Entry(g, "SunAmp").
  EXPECT_EQ(items, (QStringList{
                       QStringLiteral("Amp 電流 | SunAmp 太陽電池発生電流 | BatAmp バッテリ充放電電流"),
                       QStringLiteral("Vol 電圧 | BatAVol バッテリ端子電圧 | BatBVol バッテリ中間端子電圧 | BusVol バス電圧"),
                       QStringLiteral("Watt 電力 | AnalWatt アナログ送信電力"),
                       QStringLiteral("Temp 温度 | BatTemp バッテリセル温度 | KouTemp1 構体温度１ | KouTemp2 構体温度２ | "
                                      "KouTemp3 構体温度３ | KouTemp4 構体温度４"),
                       QStringLiteral("Spi スピン周期"),
                       QStringLiteral("Sun 太陽角"),
                   }));
}

TEST_F(GraphWindowTest, TheItemButtonPopsTheItemMenuUpAtThePointer) {
  Scene([&](MrvGrph& g) {
    // The pointer is placed on the button first, since click() sends no pointer movement and the
    // menu is expected where the pointer is.
    QCursor::setPos(g.SeleComd->mapToGlobal(QPoint(10, 10)));
    g.SeleComd->click();
    EXPECT_TRUE(g.S->isVisible());
    // Horizontal and vertical distance together may be at most 2 pixels.
    EXPECT_LE((g.S->geometry().topLeft() - QCursor::pos()).manhattanLength(), 2);
    // The menu is still open after click() has returned, so it is put away before the window
    // closes.
    g.S->hide();
    g.NoFile->click();
  });
  Open();
}

TEST_F(GraphWindowTest, SaveWritesTheGraphThroughTheChooserInModeGraph) {
  Scene([&](MrvGrph& g) {
    Entry(g, "BusVol")->trigger();
    g.SaveComd->click();
    g.NoFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.Tag(), QStringLiteral("GRAPH"));
    EXPECT_EQ(c.windowTitle(), QStringLiteral("moruvex2 グラフに名前を付けて保存"));
    // The chooser starts with an empty name and does not offer the telemetry file's, which a quick
    // confirmation would then overwrite.
    EXPECT_TRUE(c.NowFile->text().isEmpty());
    QTest::keyClicks(c.NowFile, QStringLiteral("bus"));
    c.OkFile->click();
  });
  Open();
  QStringEncoder sjis("Shift_JIS");
  // The file is Shift_JIS and has one more line break than the graph text. That text already ends
  // its last row with one, so the file ends in an empty line.
  const QByteArray expected = sjis.encode(QString::fromStdString(GphItemText(store, 6)) + QStringLiteral("\r\n"));
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("bus"))), expected);
  // The name was typed without an extension and none is added, neither to the file nor to the path
  // shown.
  EXPECT_EQ(context.ResultsPath(), Path(QStringLiteral("bus"))) << "the results window's path label names the saved file";
}

TEST_F(GraphWindowTest, AFailedSaveSaysSoAndKeepsTheChooserOpen) {
  // A plain file takes the place of the folder in "blocker/sun.txt", so the save fails whatever
  // rights the test runs with.
  WriteBytes(Path(QStringLiteral("blocker")), "not a folder");
  Scene([&](MrvGrph& g) {
    Entry(g, "Sun")->trigger();
    g.SaveComd->click();
    g.NoFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.NowFile->setText(QStringLiteral("blocker/sun.txt"));
    c.OkFile->click();
    EXPECT_TRUE(c.isVisible());
    // The failed save left the chooser open, so the scene has to cancel it before the graph window
    // can go on.
    c.NoFile->click();
  });
  Open();
  EXPECT_EQ(ui.Events(QString()),
            (std::vector<QString>{QStringLiteral("show:MrvGrph"), Message(kAsk), QStringLiteral("show:MrvOpSv"), kBeep,
                                  Message("ファイルを保存できませんでした。")}));
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("blocker"))), "not a folder");
}

TEST_F(GraphWindowTest, PrintSendsEveryLineOfTheGraphToThePrinter) {
  ui.pdfPath = Path(QStringLiteral("bars.pdf"));
  // The first print dialog is cancelled and the second accepted. A cancelled one must leave no PDF
  // behind, which is checked between the two clicks.
  ui.printAnswers = {false, true};
  Scene([&](MrvGrph& g) {
    Entry(g, "A")->trigger();
    g.PrntComd->click();  // cancelled
    EXPECT_FALSE(QFile::exists(ui.pdfPath));
    g.PrntComd->click();
    g.NoFile->click();
  });
  Open();
  EXPECT_EQ(ui.Events(QStringLiteral("print-dialog")).size(), 2u);
  EXPECT_TRUE(ui.messages.empty());
  // Blanks are compared as single spaces: the page lays the columns out anew.
  const QString printed = Words(PdfText(ui.pdfPath));
  qsizetype from = 0;
  for (const QString& line : QString::fromStdString(GphAllText(store)).split(QStringLiteral("\r\n"))) {
    const QString wanted = Words(line);
    // Empty lines, and the empty piece after the last line break, would be found anywhere and
    // prove nothing.
    if (wanted.isEmpty()) continue;
    const qsizetype at = printed.indexOf(wanted, from);
    ASSERT_GE(at, 0) << "not printed in order: " << wanted.toStdString();
    // The next search starts behind this match. Rows of different sections can read alike, and
    // from the beginning a later one would be satisfied by an earlier one.
    from = at + wanted.size();
  }
}

TEST_F(GraphWindowTest, EndEndsTheProgramAtOnce) {
  Scene([&](MrvGrph& g) {
    Entry(g, "Sun")->trigger();
    // No "戻る" follows: ending the program also closes the window, so Open returns and "end" is the
    // last event.
    g.EndComd->click();
  });
  Open();
  EXPECT_EQ(ui.Events(QString()).back(), QStringLiteral("end"));
  EXPECT_TRUE(ui.Ending());
}

TEST_F(GraphWindowTest, TheResultsWindowsGraphButtonOpensTheOneBarGraphWindow) {
  QWidget owner;
  InstallGraphWindows(context, &owner);
  // Installing only prepares the button; the window is made at the first click and belongs to the
  // owner given here.
  EXPECT_TRUE(owner.findChildren<MrvGrph*>().isEmpty()) << "made before the first グラフ";
  MrvGrph* installed = nullptr;
  MrvDecd results(context, nullptr);
  results.SetPath(QStringLiteral("/data/first.txt"));
  results.SetReport(QStringLiteral("report\r\n"));
  script.Then<MrvGrph>([&](MrvGrph& g) {
    installed = &g;
    EXPECT_EQ(g.parent(), &owner);
    EXPECT_EQ(g.TlmFile->toolTip(), QStringLiteral("/data/first.txt"));
    Entry(g, "Spi")->trigger();
    g.SaveComd->click();
    // The close box is used, not "戻る", so that Title is still there for the second opening to
    // find.
    g.close();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.NowFile->setText(QStringLiteral("spin.txt"));
    c.OkFile->click();
  });
  script.Then<MrvGrph>([&](MrvGrph& g) {
    // The same object comes up again, so what it kept in Title is still there, while the text is
    // emptied for the new opening.
    EXPECT_EQ(&g, installed);
    EXPECT_EQ(g.TlmFile->toolTip(), Path(QStringLiteral("spin.txt"))) << "the results window's label, as saved";
    EXPECT_TRUE(g.Text1->toPlainText().isEmpty());
    EXPECT_EQ(g.Title(), QStringLiteral("スピン周期"));
    g.NoFile->click();
  });
  results.GraphComd->click();
  // Saving the graph changed the path of the results window during the first click. The second
  // click passes that path on to the graph window's label.
  EXPECT_EQ(results.Path(), Path(QStringLiteral("spin.txt")));
  results.GraphComd->click();
  EXPECT_TRUE(script.Done());
}

}  // namespace
}  // namespace mrv::testing
