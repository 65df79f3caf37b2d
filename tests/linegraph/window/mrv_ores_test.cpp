// The line graph window on real widgets: what it draws on opening, from its
// menu, after a resize and when opened again from the bar graph window; Save
// with its notice, the chooser in mode "ORES" and the BMP file read back;
// a picture that cannot be written; printing as one page; "終了".
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <unistd.h>

#include "bargraph/window/mrv_grph.h"
#include "linegraph/window/mrv_ores.h"
#include "render/fonts.h"
#include "shell/services/mrv_opsv.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/graph_windows.h"

namespace mrv::testing {
namespace {

using ui::Answer;
using ui::Buttons;

// Drives a real line graph window through scripted scenes. A test first queues what is to happen
// in each window and sets the answers, then opens a window with Show or graph.Open, and the scenes
// act while that call is still running. A trigger that opens another window returns after that
// window's own scene has run, so scenes nest and can check results on their next line. Pictures
// are compared with ReferenceGraph over the same store, and messages and dialogs with the events
// the ui recorded.
constexpr char kNotice[] = "BMP画像形式で保存します。ファイル名の拡張子を BMPにして下さい。";
constexpr char kSaveFailed[] = "ファイルを保存できませんでした。";

// The format is given here and not taken from the name, so a file without an extension, such as
// "sun" below, is still read as a BMP.
QImage ReadBmp(const QString& path) { return Rgb32(QImage(path, "BMP")); }

class LineGraphWindowTest : public ShellFixture {
 protected:
  // Runs before every test body, so the window and ReferenceGraph draw from the same frames.
  LineGraphWindowTest() { FillFrames(store, 6); }

  // Shows a line graph window opened for `title`; the queued scenes act in it.
  void Show(const QString& title) {
    // The window lives only as long as this call. Scenes must do their checks inside it, and what
    // a test needs afterwards has to be copied out, as `shown` is in the save test.
    MrvOres window(context, title, nullptr);
    window.Show();
  }
  Script& Scene(std::function<void(MrvOres&)> scene) { return script.Then<MrvOres>(std::move(scene)); }
  // The chooser of a Save: names `name` and confirms.
  Script& SaveAs(const QString& name) {
    // `name` is captured by value: the chooser opens long after SaveAs has returned, when the
    // caller's temporary string is gone.
    return script.Then<MrvOpSv>([name](MrvOpSv& c) {
      EXPECT_EQ(c.Tag(), QStringLiteral("ORES"));
      EXPECT_EQ(c.windowTitle(), QStringLiteral("moruVex2 グラフに名前を付けて保存"));
      // Holds for a second save in the same test too, so no earlier name is carried over and the
      // typed keys make up the whole name.
      EXPECT_TRUE(c.NowFile->text().isEmpty());
      QTest::keyClicks(c.NowFile, name);
      c.OkFile->click();
    });
  }

  Script script{ui};
};

TEST_F(LineGraphWindowTest, OpenedFromAnItemItDrawsThatItemAndItsMenuDrawsAnother) {
  ui.answers = {Answer::Yes};
  MrvGrph graph(context, nullptr);
  // This scene spans both line graph scenes below: the first runs inside trigger(), the second
  // inside the click on OresenComd, and NoFile is reached after both have closed.
  script.Then<MrvGrph>([&](MrvGrph& g) {
    Entry(g, "KouTemp3")->trigger();
    g.OresenComd->click();
    g.NoFile->click();
  });
  Scene([&](MrvOres& o) {
    EXPECT_EQ(o.windowTitle(), QStringLiteral("moruvex2 折れ線グラフ表示"));
    EXPECT_EQ(o.Picture().size(), o.Picture1->size()) << "the picture fills the client area";
    // The list names every item drawn in this window so far, in order. It grows to {10, 3} and
    // {10, 3, 12} with the next choices, so the expected picture is that of the whole sequence.
    EXPECT_EQ(Rgb32(o.Picture()), ReferenceGraph(store, o.Picture().size(), {10}));
    Entry(o, "BatAmp")->trigger();  // the caption with the long-vowel mark draws item 3
    EXPECT_EQ(Rgb32(o.Picture()), ReferenceGraph(store, o.Picture().size(), {10, 3}));
    Entry(o, "ButTemp")->trigger();
    EXPECT_EQ(Rgb32(o.Picture()), ReferenceGraph(store, o.Picture().size(), {10, 3, 12}));
    o.Back->trigger();
  });
  Scene([&](MrvOres& o) {
    // Items 3 and 12 of the first opening leave no trace: a new window starts again from {10}.
    EXPECT_EQ(Rgb32(o.Picture()), ReferenceGraph(store, o.Picture().size(), {10}))
        << "opened again, it draws the bar graph window's item";
    o.close();
  });
  context.SetResultsPath(QStringLiteral("/data/fo29.txt"));
  graph.Open();
  EXPECT_EQ(graph.Title(), QString()) << "戻る of the bar graph window";
  // A scene that never ran would also never have checked anything, and the test would pass without
  // this line.
  EXPECT_TRUE(script.Done());
}

TEST_F(LineGraphWindowTest, TheMenuCarriesItsCaptionsAndAccessKeys) {
  Scene([&](MrvOres& o) {
    QStringList bar;
    for (QAction* action : o.Menu->actions()) bar << action->text();
    EXPECT_EQ(bar, (QStringList{QStringLiteral("折れ線項目選択(&L)"), QStringLiteral("保存(&S)"),
                                QStringLiteral("印刷(&P)"), QStringLiteral("戻る(&C)"), QStringLiteral("終了(&E)")}));
    // The bar and every menu of it in the program's Japanese face.
    for (QWidget* menu : std::initializer_list<QWidget*>{o.Menu, o.Oresen}) {
      EXPECT_EQ(menu->font().family(), render::UiFontFamily());
    }
    QStringList entries;
    // Flattens the menu into one list: an entry of a submenu becomes "Amp>SunAmp ...", one that
    // hangs directly in the menu stays without a prefix, as "Spin ...".
    for (QAction* action : o.Oresen->actions()) {
      if (QMenu* sub = action->menu()) {
        for (QAction* entry : sub->actions()) entries << sub->objectName() + QLatin1Char('>') + entry->objectName() + QLatin1Char(' ') + entry->text();
      } else {
        entries << action->objectName() + QLatin1Char(' ') + action->text();
      }
    }
    EXPECT_EQ(entries, (QStringList{
                           QStringLiteral("Amp>SunAmp 太陽電池発生電流"), QStringLiteral("Amp>BatAmp バッテリー充放電電流"),
                           QStringLiteral("Vol>BatAVol バッテリ端子電圧"), QStringLiteral("Vol>BatBVol バッテリ中間端子電圧"),
                           QStringLiteral("Vol>BusVol バス電圧"), QStringLiteral("Watt>AnalWatt アナログ送信電力"),
                           QStringLiteral("Temp>ButTemp バッテリセル温度"), QStringLiteral("Temp>KouTemp1 構体温度１"),
                           QStringLiteral("Temp>KouTemp2 構体温度２"), QStringLiteral("Temp>KouTemp3 構体温度３"),
                           QStringLiteral("Temp>KouTemp4 構体温度４"), QStringLiteral("Spin スピン周期"),
                           QStringLiteral("SunAngle 太陽角")}));
    o.Back->trigger();
  });
  Show(QStringLiteral("太陽角"));
}

TEST_F(LineGraphWindowTest, AnUnknownTitleShowsTheFrameAlone) {
  Scene([&](MrvOres& o) {
    // The expected picture is a bare frame at the window's own picture size, with no item drawn
    // into it.
    render::ImageCanvas frame(o.Picture().size());
    DrawGraphFrame(frame, store.DataLast);
    EXPECT_EQ(Rgb32(o.Picture()), Rgb32(frame.Picture()));
    o.Back->trigger();
  });
  // The same words as the caption of BatAmp, whose menu entry draws item 3 in the first test.
  // Given as a title they select no item.
  Show(QStringLiteral("バッテリー充放電電流"));
}

TEST_F(LineGraphWindowTest, AfterAResizeThePictureStaysUntilTheNextItemDrawsIntoTheNewSize) {
  Scene([&](MrvOres& o) {
    const QSize before = o.Picture().size();
    o.resize(o.width() + 120, o.height() + 80);
    // Delivers the pending resize first; otherwise the unchanged size below could simply mean that
    // the event had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(o.Picture().size(), before);
    Entry(o, "Spin")->trigger();
    EXPECT_EQ(o.Picture().size(), o.Picture1->size());
    EXPECT_EQ(o.Picture().size(), before + QSize(120, 80));
    EXPECT_EQ(Rgb32(o.Picture()), ReferenceGraph(store, o.Picture().size(), {1, 0}));
    o.Back->trigger();
  });
  Show(QStringLiteral("太陽角"));
}

TEST_F(LineGraphWindowTest, SaveWritesThePictureAsABmpUnderTheNameAsTyped) {
  QImage shown;
  Scene([&](MrvOres& o) {
    o.Save->trigger();
    // Kept after the first save and before the next item is drawn, so it is the picture that went
    // into "sun".
    shown = Rgb32(o.Picture());
    Entry(o, "AnalWatt")->trigger();
    o.Save->trigger();
    EXPECT_EQ(ReadBmp(Path(QStringLiteral("power.bmp"))), Rgb32(o.Picture()));
    o.Back->trigger();
  });
  SaveAs(QStringLiteral("sun"));
  SaveAs(QStringLiteral("power.bmp"));
  Show(QStringLiteral("太陽角"));
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(ReadBytes(Path(QStringLiteral("sun"))).startsWith("BM"));
  EXPECT_EQ(ReadBmp(Path(QStringLiteral("sun"))), shown);
  // The exact list shows that "sun" got no extension added and that no other file was left behind.
  // It is sorted by name, not by the order of saving.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), (QStringList{QStringLiteral("power.bmp"), QStringLiteral("sun")}));
  // The notice comes before the chooser at each save, and a save that succeeds adds no further
  // message.
  EXPECT_EQ(ui.Events(QString()),
            (std::vector<QString>{QStringLiteral("show:MrvOres"), Message(kNotice), QStringLiteral("show:MrvOpSv"),
                                  Message(kNotice), QStringLiteral("show:MrvOpSv")}));
  for (const auto& message : ui.messages) {
    EXPECT_EQ(message.title, QStringLiteral("moruVex2"));
    EXPECT_EQ(message.buttons, Buttons::Ok);
  }
  EXPECT_EQ(context.ResultsPath(), Path(QStringLiteral("power.bmp")));
}

TEST_F(LineGraphWindowTest, BackInTheChooserWritesNothing) {
  Scene([&](MrvOres& o) {
    o.Save->trigger();
    o.Back->trigger();
  });
  script.Then<MrvOpSv>([](MrvOpSv& c) {
    // A name is filled in, so that it is Back that prevents the file and not an empty field.
    c.NowFile->setText(QStringLiteral("never.bmp"));
    c.NoFile->click();
  });
  Show(QStringLiteral("太陽角"));
  EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(ui.messages.size(), 1u) << "the notice alone";
}

TEST_F(LineGraphWindowTest, APictureThatCannotBeWrittenIsReportedAndTheWindowGoesOn) {
  const QString locked = Path(QStringLiteral("locked"));
  WriteBytes(locked + QStringLiteral("/old.bmp"), "old picture");
  // Without the folder's write bits no entry can be created, renamed or removed in it, while it
  // can still be entered and listed.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
  // The other user set below has to pass through `dir` to reach `locked`.
  QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther | QFileDevice::ReadOther);
  // Root writes anywhere: the window runs as an unprivileged user meanwhile.
  const bool switched = geteuid() == 0 && seteuid(65534) == 0;
  Scene([&](MrvOres& o) {
    o.Save->trigger();
    EXPECT_TRUE(o.isVisible());
    Entry(o, "SunAmp")->trigger();
    EXPECT_EQ(Rgb32(o.Picture()), ReferenceGraph(store, o.Picture().size(), {1, 2}));
    o.Back->trigger();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.SetDirectory(locked);
    c.NowFile->setText(QStringLiteral("old.bmp"));
    c.OkFile->click();
  });
  Show(QStringLiteral("太陽角"));
  // Root comes back before the permissions are restored and the files are read; an ordinary user
  // never switched and skips this.
  if (switched) {
    EXPECT_EQ(seteuid(0), 0);
  }
  QFile::setPermissions(locked, QFile::permissions(locked) | QFileDevice::WriteOwner);
  EXPECT_EQ(ui.Events(QString()), (std::vector<QString>{QStringLiteral("show:MrvOres"), Message(kNotice),
                                                       QStringLiteral("show:MrvOpSv"), QStringLiteral("beep"),
                                                       Message(kSaveFailed)}));
  // Fatal, because messages[1] is read next.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].title, QStringLiteral("moruVex2"));
  EXPECT_EQ(ui.messages[1].buttons, Buttons::Ok);
  EXPECT_EQ(ReadBytes(locked + QStringLiteral("/old.bmp")), "old picture");
  // Hidden files are listed too, so a leftover temporary file with a leading dot would show up
  // here.
  EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.bmp")});
}

TEST_F(LineGraphWindowTest, PrintPutsThePictureOnOnePage) {
  ui.pdfPath = Path(QStringLiteral("graph.pdf"));
  // One answer for each print dialog: the first cancels and must leave no file, the second prints.
  ui.printAnswers = {false, true};
  Scene([&](MrvOres& o) {
    o.Print->trigger();  // cancelled
    EXPECT_FALSE(QFile::exists(ui.pdfPath));
    o.Print->trigger();
    o.Back->trigger();
  });
  Show(QStringLiteral("バス電圧"));
  EXPECT_EQ(ui.Events(QStringLiteral("print-dialog")).size(), 2u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ReadBytes(ui.pdfPath).startsWith("%PDF"));
  EXPECT_EQ(PdfPages(ui.pdfPath), 1);
}

TEST_F(LineGraphWindowTest, EndEndsTheProgramFromAboveTheBarGraphWindow) {
  ui.answers = {Answer::Yes};
  MrvGrph graph(context, nullptr);
  script.Then<MrvGrph>([&](MrvGrph& g) {
    // Returns once the line graph scene below has triggered End, so the bar graph window can be
    // checked here while the program is already ending.
    Entry(g, "Sun")->trigger();
    EXPECT_TRUE(ui.Ending());
    EXPECT_FALSE(g.isVisible()) << "終了 closes every window";
  });
  Scene([&](MrvOres& o) { o.End->trigger(); });
  context.SetResultsPath(QStringLiteral("/data/fo29.txt"));
  graph.Open();
  EXPECT_EQ(ui.Events(QString()).back(), QStringLiteral("end"));
}

}  // namespace
}  // namespace mrv::testing
