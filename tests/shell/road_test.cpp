// The desktop program's road: main window → chooser → decode → results →
// save, print, back → chooser → main window; its refusals, "終了" from every
// window, the file type pattern, the current directory, captions and
// centring, and going round many times.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QStringEncoder>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "decode/decode_run.h"
#include "mrv_version.h"
#include "shell/mrv_cntr.h"
#include "shell/mrv_decd.h"
#include "shell/mrv_indi.h"
#include "shell/services/mrv_opsv.h"
#include "shell/ui/window_setup.h"
#include "shell_test_support.h"
#include "tests/support/layout.h"

namespace mrv::testing {
namespace {

// The fixture for walks through the real windows. A test queues scenes in a Script, one for each
// window it expects, then clicks a button of the main window. That click returns when the walk is
// over, so the checks after it see the final state of the store, the events and the windows.
class RoadTest : public ShellFixture {
 protected:
  RoadTest() {
    // Three frames, one frame and a file that is no telemetry. The last has another extension, so
    // that a pattern such as *.txt can leave it out.
    WriteBytes(Path(QStringLiteral("three.txt")), TelemetryText({kLine0, kLine1, kLine2}));
    WriteBytes(Path(QStringLiteral("one.txt")), TelemetryText({kLine0}));
    WriteBytes(Path(QStringLiteral("notes.dat")), "not telemetry\r\n");
    main = std::make_unique<MrvCntr>(context);
    main->show();
  }

  // The report that the decode run makes of `file`, on a store of its own.
  QString ExpectedReport(const QString& file) {
    // The expected report is decoded into a separate store, so that computing it leaves the
    // fixture's `store`, which the tests inspect, untouched.
    TelemetryStore own;
    NoProgress progress;
    return QString::fromStdString(DecodeTlmFile(own, Path(file).toStdString(), progress).report);
  }

  // Checks the two tables cell by cell and leaves DataLast alone, which "戻る" does not reset. A
  // failing ASSERT leaves this helper but not the calling test.
  void ExpectStoreCleared() {
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        ASSERT_TRUE(store.TlmByte[row][col].empty()) << row << "," << col;
        ASSERT_EQ(store.TlmValue[row][col], kBlankValue) << row << "," << col;
      }
    }
  }

  // Picks `file` in the chooser and presses "ＯＫ".
  static void Pick(MrvOpSv& chooser, const QString& file) {
    // The click on "ＯＫ" may run the decode and the windows after it before it returns, so a scene
    // should do nothing with the chooser after Pick.
    ClickEntry(chooser.File1, file);
    chooser.OkFile->click();
  }

  // Keeps the "show:" events in their order. Beeps, messages and the end are left out, so tests
  // that care about those compare ui.events itself.
  std::vector<QString> Shown() const { return ui.Events(QStringLiteral("show:")); }

  // Built from the base fixture's `context`. As a member of the derived class it is destroyed
  // before the base, so the window does not outlive what it refers to.
  std::unique_ptr<MrvCntr> main;
};

QString Show(const char* window) { return QStringLiteral("show:") + QLatin1String(window); }

TEST_F(RoadTest, TheWholeRoadFromStartToReportSavedPrintedAndBack) {
  const QString report = ExpectedReport(QStringLiteral("three.txt"));
  // Makes sure that there is a real report to compare with. Two empty reports would also be equal
  // and prove nothing.
  ASSERT_EQ(report.count(QStringLiteral("\r\n")), 87);
  ui.printAnswers = {true};
  ui.pdfPath = Path(QStringLiteral("printed.pdf"));
  Script script(ui);
  // Scenes are taken in the order in which windows appear, not in the order in which they finish:
  // the save chooser's scene below runs inside the results scene's click on "保存".
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.Tag(), QStringLiteral("OPEN"));
    EXPECT_EQ(c.windowTitle(), QStringLiteral("moruvex2 データ加工ファイルの選択"));
    EXPECT_EQ(Entries(c.File1), (QStringList{"notes.dat", "one.txt", "three.txt"}));
    Pick(c, QStringLiteral("three.txt"));
  });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    EXPECT_EQ(r.windowTitle(), QStringLiteral("moruvex2 ＣＷテレメトリ解析"));
    EXPECT_EQ(r.Path(), Path(QStringLiteral("three.txt")));
    // RawText() keeps the file's CR LF line ends, while the box below gives its lines back with a
    // bare LF, as toPlainText() does.
    EXPECT_EQ(r.RawText(), QString::fromLatin1(TelemetryText({kLine0, kLine1, kLine2})));
    EXPECT_EQ(r.Report(), report);
    EXPECT_TRUE(r.Text1->toPlainText().startsWith(QStringLiteral("-----------\n データ 1\n-----------\n")));
    EXPECT_EQ(r.Text2->toPlainText(), QString::fromLatin1(kLine0) + "\n" + kLine1 + "\n" + kLine2);
    // DataLast counts from 0: three frames give 2, and the file of two frames in a later test
    // gives 1.
    EXPECT_EQ(store.DataLast, 2);

    // The click returns after the save chooser has closed, so the next scene has already typed
    // "saved.txt" and the file can be read at once.
    r.SaveComd->click();
    const QByteArray saved = ReadBytes(Path(QStringLiteral("saved.txt")));
    QStringEncoder sjis("windows-31j");
    // Saving adds one CR LF to the report and encodes the whole as Windows Shift_JIS.
    EXPECT_EQ(saved, QByteArray(sjis.encode(report + QStringLiteral("\r\n"))));
    EXPECT_TRUE(saved.startsWith("-----------\r\n \x83\x66\x81\x5B\x83\x5E 1\r\n"));  // " データ 1"
    // One of the three line ends is the one added by saving, so the report itself ends with two.
    EXPECT_TRUE(saved.endsWith("\r\n\r\n\r\n"));
    // After saving, the results window names the saved file instead of the one that was decoded.
    EXPECT_EQ(r.Path(), Path(QStringLiteral("saved.txt")));

    r.PrntComd->click();
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ui.pdfPath, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(20000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression blanks(QStringLiteral("[\\s\u3000]+"));
    QStringList printedLines;
    // The page layout changes the width of gaps and may drop empty lines. So blanks are removed
    // from both sides and empty lines skipped; what remains must agree line by line and in order.
    for (const QString& line : printed.split(QLatin1Char('\n'))) {
      const QString squeezed = QString(line).remove(blanks);
      if (!squeezed.isEmpty()) printedLines << squeezed;
    }
    QStringList reportLines;
    for (const QString& line : report.split(QStringLiteral("\r\n"))) {
      const QString squeezed = QString(line).remove(blanks);
      if (!squeezed.isEmpty()) reportLines << squeezed;
    }
    EXPECT_EQ(printedLines, reportLines);

    r.NoFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.windowTitle(), QStringLiteral("moruvex2 解析ファイルに名前を付けて保存"));
    EXPECT_EQ(c.Tag(), QStringLiteral("SAVE"));
    QTest::keyClicks(c.NowFile, QStringLiteral("saved.txt"));
    c.OkFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.Tag(), QStringLiteral("OPEN"));
    EXPECT_EQ(c.windowTitle(), QStringLiteral("moruvex2 データ加工ファイルの選択"));
    // The tables must already be empty when the chooser comes back, before a new file can be
    // picked.
    ExpectStoreCleared();
    c.NoFile->click();
  });
  main->OpenComd->click();
  EXPECT_TRUE(script.Done());
  // The chooser comes up three times: to open, to save and again after "戻る". The results window is
  // shown once, since closing the save chooser returns to it.
  EXPECT_EQ(Shown(), (std::vector<QString>{Show("MrvOpSv"), Show("MrvDecd"), Show("MrvOpSv"), Show("MrvOpSv")}));
  EXPECT_EQ(ui.beeps, 0);
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(ui.printDialogs.size(), 1u);
  ExpectStoreCleared();
  EXPECT_EQ(store.DataLast, 2);  // only the tables are emptied
  EXPECT_FALSE(ui.Ending());
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(main->isEnabled());
}

TEST_F(RoadTest, ARefusedFileShowsNoResults) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) { Pick(c, QStringLiteral("notes.dat")); });
  main->OpenComd->click();
  // The whole event list is compared, so the test also shows that the beep comes before the
  // message, and that neither the results window nor a second chooser follows the refusal.
  EXPECT_EQ(ui.events, (std::vector<QString>{Show("MrvOpSv"), QStringLiteral("beep"),
                                             QStringLiteral("message:データが正しくありません。")}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, QStringLiteral("moruvex2"));
  EXPECT_EQ(ui.messages[0].buttons, ui::Buttons::Ok);
  ExpectStoreCleared();
}

// Opening a FIFO for reading normally blocks until a writer opens it. The decode runs behind a
// modal window, so such a wait would freeze the whole program.
TEST_F(RoadTest, AFifoWithoutAWriterIsRefusedAndTheWindowsRespond) {
  const QString fifo = Path(QStringLiteral("frames.fifo"));
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // Should the decode wait for a writer, a writer comes after 5 s, so that
  // the test fails instead of hanging.
  std::atomic<bool> returned{false}, released{false};
  // Polls 50 times at 100 ms. Once `returned` is set, the thread ends at its next look, so a
  // passing test waits about 100 ms at most in join().
  std::thread rescue([&] {
    for (int i = 0; i < 50 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (returned) return;
    // With O_NONBLOCK, opening for writing fails at once when nobody has the FIFO open for
    // reading. `released` therefore becomes true just when a reader was there; the open lets that
    // reader go on, and the close gives it the end of the file.
    const int fd = open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      released = true;
      close(fd);
    }
  });
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.NowFile->setText(QStringLiteral("frames.fifo"));
    c.OkFile->click();
  });
  main->OpenComd->click();
  // Must be set before join(), otherwise the thread would run out its full 5 s.
  returned = true;
  rescue.join();
  EXPECT_FALSE(released) << "the decode waited in open() for a writer";
  EXPECT_EQ(ui.events, (std::vector<QString>{Show("MrvOpSv"), QStringLiteral("beep"),
                                             QStringLiteral("message:データが正しくありません。")}));
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(main->isEnabled());
  // The main window must still take a click after the refusal.
  main->EndComd->click();
  EXPECT_TRUE(ui.Ending());
}

// The program started with a file: that file takes the road from the
// chooser's "ＯＫ" on, once the main window has been painted.
TEST_F(RoadTest, AFileNamedAtStartIsDecodedAsTheChoosersOkWouldAndBackLeadsToTheChooser) {
  WriteBytes(Path(QStringLiteral("pass/two.txt")), TelemetryText({kLine0, kLine1}));
  // A folder whose name looks like a telemetry file, for the case that tells a folder from a file.
  QDir(dir).mkdir(QStringLiteral("folder.txt"));
  struct Case {
    const char* name;  // as given, relative to the folder of the test
    bool results;
    const char* refusal;  // the message otherwise; %1 the full path
  };
  const Case cases[] = {
      {"pass/two.txt", true, ""},
      {"notes.dat", false, "データが正しくありません。"},
      // What cannot be opened is named with the reason.
      {"pass/missing.txt", false, "ファイルを開けませんでした。\n%1\nファイルがありません。"},
      {"folder.txt", false, "ファイルを開けませんでした。\n%1\nフォルダです。ファイルを選んで下さい。"},
      {"notes.dat/inside.txt", false, "ファイルを開けませんでした。\n%1\n途中の名前がフォルダではありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.events.clear();
    ui.messages.clear();
    // The names are relative, and the chooser of the first case leaves the current directory in
    // "pass". Without this reset the later names would be looked up there.
    QDir::setCurrent(dir);
    const QString full = Path(QString::fromLatin1(c.name));
    // In the refusal cases the script stays empty, so no window is expected at all.
    Script script(ui);
    if (c.results) {
      script.Then<MrvDecd>([&](MrvDecd& r) {
        EXPECT_EQ(r.Path(), full);
        EXPECT_EQ(r.RawText(), QString::fromLatin1(TelemetryText({kLine0, kLine1})));
        EXPECT_FALSE(r.Report().isEmpty());
        EXPECT_EQ(store.DataLast, 1);
        r.NoFile->click();
      });
      script.Then<MrvOpSv>([&](MrvOpSv& chooser) {
        // The chooser opens in the file's folder, as after its own "ＯＫ".
        EXPECT_EQ(chooser.Tag(), QStringLiteral("OPEN"));
        EXPECT_EQ(chooser.Directory(), Path(QStringLiteral("pass")));
        EXPECT_EQ(Entries(chooser.File1), (QStringList{"two.txt"}));
        chooser.NoFile->click();
      });
    }
    main->OpenFileWhenShown(QString::fromLatin1(c.name));
    main->repaint();
    // The file is opened from the event loop after the painting, so the test has to wait. An empty
    // script counts as done from the start; the second condition makes the refusal cases wait for
    // their beep.
    QTRY_VERIFY(script.Done() && !ui.events.empty());
    const std::vector<QString> expected =
        c.results ? std::vector<QString>{Show("MrvDecd"), Show("MrvOpSv")}
                  : std::vector<QString>{QStringLiteral("beep"),
                                         QStringLiteral("message:") + QString::fromUtf8(c.refusal).arg(full)};
    EXPECT_EQ(ui.events, expected);
    // The path is kept as a full path, and for a refused file too.
    EXPECT_EQ(context.ResultsPath(), full);
    EXPECT_TRUE(main->isEnabled());
  }
}

TEST_F(RoadTest, ResultsWithoutAReportRefuseSavePrintAndGraph) {
  int graphs = 0;
  context.showGraph = [&] { ++graphs; };
  // Built directly, without the chooser and the decode, so it has no report. It stands on the
  // stack and is gone before its parent, the main window.
  MrvDecd results(context, main.get());
  for (QPushButton* button : {results.SaveComd, results.PrntComd, results.GraphComd}) {
    SCOPED_TRACE(button->objectName().toStdString());
    ui.events.clear();
    button->click();
    EXPECT_EQ(ui.events, (std::vector<QString>{QStringLiteral("beep"),
                                               QStringLiteral("message:開始ボタンを先に押して下さい。")}));
  }
  // The refusal comes before the hook: a graph window must not open without a report.
  EXPECT_EQ(graphs, 0);
  EXPECT_EQ(ui.messages.back().title, QStringLiteral("moruvex2"));
}

TEST_F(RoadTest, PrintCancelledPrintsNothingAndGraphGoesToItsHook) {
  ui.printAnswers = {false};
  ui.pdfPath = Path(QStringLiteral("never.pdf"));
  QString graphPath;
  // The hook reads the path at the moment of the click, which shows that the context already names
  // the decoded file when the graph opens.
  context.showGraph = [&] { graphPath = context.ResultsPath(); };
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) { Pick(c, QStringLiteral("one.txt")); });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    r.PrntComd->click();
    r.GraphComd->click();
    // The button must cope with an empty hook, since calling an empty std::function would throw.
    context.showGraph = nullptr;
    r.GraphComd->click();  // without the bar graph window: a beep
    r.close();             // the close box: back at the main window
  });
  main->OpenComd->click();
  EXPECT_EQ(ui.printDialogs.size(), 1u);
  EXPECT_FALSE(QFile::exists(ui.pdfPath));
  EXPECT_TRUE(ui.messages.empty());
  // The one beep comes from the click without a hook. Cancelling the print dialog makes neither a
  // beep nor a message.
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_EQ(graphPath, Path(QStringLiteral("one.txt")));
  // No second chooser appears: the close box ends the walk, whereas "戻る" leads to the chooser.
  EXPECT_EQ(Shown(), (std::vector<QString>{Show("MrvOpSv"), Show("MrvDecd")}));
  // The close box leaves the store as the run left it.
  EXPECT_FALSE(store.TlmByte[0][1].empty());
}

TEST_F(RoadTest, TheFileTypePatternReachesEveryLaterChooser) {
  WriteBytes(Path(QStringLiteral("more.txt")), TelemetryText({kLine1}));
  // Entry 1 is "*.txt", which hides notes.dat from the first chooser.
  main->Combo1->setCurrentIndex(1);
  ASSERT_EQ(main->Combo1->currentText(), QStringLiteral("*.txt"));
  const QStringList txt{"more.txt", "one.txt", "three.txt"};
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(Entries(c.File1), txt);
    Pick(c, QStringLiteral("one.txt"));
  });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    // The first chooser has already used "*.txt". The save chooser and the one after "戻る" must
    // show "m*", so the pattern is read from the box anew for them and not kept from the start of
    // the walk.
    main->Combo1->setEditText(QStringLiteral("m*"));  // typed while the results are up
    r.SaveComd->click();
    r.NoFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.Pattern(), QStringLiteral("m*"));
    EXPECT_EQ(Entries(c.File1), QStringList{"more.txt"});
    // Leaving the save chooser by "戻る" saves nothing and gives control back to the results scene,
    // whose next click opens the last chooser.
    c.NoFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(Entries(c.File1), QStringList{"more.txt"});
    c.NoFile->click();
  });
  main->OpenComd->click();
  EXPECT_TRUE(script.Done());
}

TEST_F(RoadTest, RightAfterStartTheFileTypeBoxListsEveryFile) {
  EXPECT_EQ(main->Combo1->currentText(), QStringLiteral("*.*"));
  EXPECT_EQ(main->Combo1->currentIndex(), 0);
  ASSERT_EQ(main->Combo1->count(), 3);
  EXPECT_EQ(main->Combo1->itemText(1), QStringLiteral("*.txt"));
  // One entry may hold several patterns, parted by semicolons.
  EXPECT_EQ(main->Combo1->itemText(2), QStringLiteral("*.wav;*.flac;*.ogg"));
  EXPECT_TRUE(main->Combo1->isEditable());
}

TEST_F(RoadTest, TheCurrentDirectoryFollowsTheChooser) {
  WriteBytes(Path(QStringLiteral("passes/pass1.txt")), TelemetryText({kLine0, kLine1}));
  const QString passes = Path(QStringLiteral("passes"));
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.Directory(), dir);
    // The folder just made is the last entry of the list. A double click enters it, and the check
    // below confirms the move before a file is picked.
    ClickEntry(c.Dir1, c.Dir1->item(c.Dir1->count() - 1)->text(), /*twice=*/true);
    ASSERT_EQ(c.Directory(), passes);
    Pick(c, QStringLiteral("pass1.txt"));
  });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    EXPECT_EQ(r.Path(), passes + QStringLiteral("/pass1.txt"));
    r.NoFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.Directory(), passes);
    c.NoFile->click();
  });
  main->OpenComd->click();
  // The process's own current directory has moved too, and stays moved after the chooser has
  // closed.
  EXPECT_EQ(QDir::currentPath(), passes);
  // A second walk from the main window starts in the folder where the first one ended.
  Script again(ui);
  again.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.Directory(), passes);
    c.NoFile->click();
  });
  main->OpenComd->click();
}

TEST_F(RoadTest, EndFromEveryWindowEndsTheProgramWithNothingAfterIt) {
  // `scenes` fills the script up to the window whose "終了" is pressed; `shown` is the full list of
  // windows that may appear. An empty `shown` means that the main window's own button is pressed.
  struct Case {
    const char* label;
    std::function<void(Script&)> scenes;
    std::vector<QString> shown;
  };
  const Case cases[] = {
      {"main window", [](Script&) {}, {}},
      {"chooser",
       [](Script& s) {
         s.Then<MrvOpSv>([](MrvOpSv& c) {
           // The name of a good file stands in the box, yet "終了" must not open it: no results
           // window is in the expected list.
           c.NowFile->setText(QStringLiteral("one.txt"));
           c.EndComd->click();
         });
       },
       {Show("MrvOpSv")}},
      {"results",
       [](Script& s) {
         s.Then<MrvOpSv>([](MrvOpSv& c) { Pick(c, QStringLiteral("one.txt")); });
         s.Then<MrvDecd>([](MrvDecd& r) { r.Command2->click(); });
       },
       {Show("MrvOpSv"), Show("MrvDecd")}},
      {"save chooser above the results",
       [](Script& s) {
         s.Then<MrvOpSv>([](MrvOpSv& c) { Pick(c, QStringLiteral("one.txt")); });
         s.Then<MrvDecd>([](MrvDecd& r) {
           r.SaveComd->click();
           // This click does run, as the scene goes on once the save chooser has closed, but it
           // must have no effect. The last check of the test relies on that: the tables still hold
           // the decoded frame.
           r.NoFile->click();  // must not run: the program has ended
         });
         s.Then<MrvOpSv>([](MrvOpSv& c) {
           c.NowFile->setText(QStringLiteral("never.txt"));
           c.EndComd->click();
         });
       },
       {Show("MrvOpSv"), Show("MrvDecd"), Show("MrvOpSv")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case ends the program, which hides the main window. The next one needs the ending
    // state taken back, the old events dropped and the window shown again.
    ui.Restart();
    ui.events.clear();
    main->show();
    {
      Script script(ui);
      c.scenes(script);
      if (c.shown.empty()) {
        main->EndComd->click();
      } else {
        main->OpenComd->click();
      }
    }
    EXPECT_TRUE(ui.Ending());
    EXPECT_EQ(Shown(), c.shown);
    // Nothing may be shown or reported after the end, so "end" has to be the last event.
    EXPECT_EQ(ui.events.back(), QStringLiteral("end"));
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The name typed into the save chooser must not have become a file.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("never.txt"))));
  }
  // The store was not cleared by a "戻る" that never ran.
  EXPECT_FALSE(store.TlmByte[0][1].empty());
}

TEST_F(RoadTest, ClosingTheMainWindowEndsTheProgram) {
  main->close();
  EXPECT_TRUE(ui.Ending());
  EXPECT_EQ(ui.events, std::vector<QString>{QStringLiteral("end")});
}

// Checks that "戻る" really returns instead of opening the next chooser inside the last one: the
// stack must not get deeper, modal windows must not pile up, and the heap must stay about level.
TEST_F(RoadTest, GoingRoundTwoHundredTimesStaysFlat) {
  constexpr int kRounds = 200;
  constexpr int kWarmUp = 20;
  int rounds = 0;
  std::vector<std::uintptr_t> frames;
  std::size_t heapAfterWarmUp = 0;
  std::size_t heapAtEnd = 0;
  // One handler serves every window by its type, as the walk has far more windows than a list of
  // scenes could show clearly.
  ui.scene = [&](QDialog& window) {
    if (auto* chooser = qobject_cast<MrvOpSv*>(&window)) {
      // The address of this call's stack frame stands for the depth of the stack. Were the
      // choosers nested, it would move with each round.
      frames.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
      // A round is counted in the results window, so the chooser sees 0 at first and 200 at its
      // 201st showing, where the walk ends. That is why kRounds + 1 addresses are expected.
      if (rounds == kRounds) {
        heapAtEnd = mallinfo2().uordblks;
        chooser->NoFile->click();
      } else {
        Pick(*chooser, QStringLiteral("three.txt"));
      }
    } else if (auto* results = qobject_cast<MrvDecd*>(&window)) {
      // The first 20 rounds fill caches that stay for good, so the heap is first measured after
      // them.
      if (++rounds == kWarmUp) heapAfterWarmUp = mallinfo2().uordblks;
      results->NoFile->click();
    } else {
      ADD_FAILURE() << window.objectName().toStdString();
      // An unexpected window is closed, so that the test fails instead of waiting in it.
      window.reject();
    }
  };
  main->OpenComd->click();
  // The handler refers to local variables of this test and must not be left behind.
  ui.scene = nullptr;
  EXPECT_EQ(rounds, kRounds);
  ASSERT_EQ(frames.size(), kRounds + 1u);
  EXPECT_EQ(ui.deepestModal, 1);
  for (std::size_t i = 1; i < frames.size(); ++i) ASSERT_EQ(frames[i], frames[0]) << "round " << i;
  // The windows of a round are gone when the next begins.
  const auto grown = static_cast<long long>(heapAtEnd) - static_cast<long long>(heapAfterWarmUp);
  // Over the 180 measured rounds the limit allows about 2900 bytes a round, so a leaked window
  // should show while small changes of the heap do not.
  EXPECT_LT(grown, 512 * 1024) << "heap grew by " << grown << " bytes in " << kRounds - kWarmUp << " rounds";
  EXPECT_EQ(main->findChildren<QDialog*>().size(), 0);
  EXPECT_EQ(main->findChildren<MrvIndi*>().size(), 0);
}

TEST_F(RoadTest, WindowsCarryTheirCaptionsSizesAndIconAndAreCentred) {
  // Outer sizes in twips. Where the lowest control would stick out below the
  // usual title bar, the window is taller: that control's bottom, 120 twips
  // and the frame (results window: "終了" ends at 7245; indicator: the bar
  // frame Label3 ends at 1215).
  struct Case {
    QString caption;
    int width, height;
    // Each window is made in its own turn of the loop and destroyed at the end of it.
    std::function<std::unique_ptr<QWidget>()> make;
  };
  // A frame height of 27 pixels at 15 twips each is 405 twips. The results window is thus 7245 +
  // 120 + 405 = 7770 twips high, 518 pixels.
  constexpr int kFrameHeight = 27 * 15;
  const Case cases[] = {
      {QStringLiteral("衛星FO-29 ＣＷテレメトリ解析 Ver") + QString::fromUtf8(kVersionText), 6885, 4995, [&] { return std::make_unique<MrvCntr>(context); }},
      {"moruvex2 ファイル OPEN / SAVE", 7590, 5595, [&] { return std::make_unique<MrvOpSv>(context, main.get()); }},
      {"moruvex2 ＣＷテレメトリ解析", 9885, 7245 + 120 + kFrameHeight,
       [&] { return std::make_unique<MrvDecd>(context, main.get()); }},
      {"Indicator", 3480, 1215 + 120 + kFrameHeight, [&] { return std::make_unique<MrvIndi>(ui, main.get()); }},
  };
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    std::unique_ptr<QWidget> window = c.make();
    EXPECT_EQ(window->windowTitle(), c.caption);
    EXPECT_FALSE(window->windowIcon().isNull());
    // Before the first showing the frame is the usual one of a desktop window.
    const QSize outer = window->size() + QSize(8, 27);
    // The main window's 6885 by 4995 twips are 459 by 333 pixels outside, which leaves 451 by 306
    // inside the frame.
    EXPECT_EQ(outer, QSize(c.width / 15, c.height / 15));
    // Halved in twips and then cut to whole pixels. On a screen 800 pixels wide, the main window
    // gives (12000 - 6885) / 2 = 2557 twips, so it stands at pixel 170.
    const int left = (screen.width() * 15 - c.width) / 2 / 15;
    const int top = (screen.height() * 15 - c.height) / 2 / 15;
    EXPECT_EQ(window->pos(), QPoint(left, top));
  }
}

TEST_F(RoadTest, ControlsCarryTheirTextsInsideTheirWindowsWithoutOverlapping) {
  MrvOpSv chooser(context, main.get());
  MrvDecd results(context, main.get());
  struct Case {
    const QWidget* control;
    const char* text;
  };
  const Case cases[] = {
      {main->OpenComd, "データファイルの選択"},
      {main->EndComd, "終\u3000了"},
      {main->HelpComd, "Help"},
      {main->Image1, ""},
      {main->Label1, "ファイルの種類："},
      {main->Combo1, ""},
      {chooser.Drive1, ""},
      {chooser.Dir1, ""},
      {chooser.File1, ""},
      {chooser.OkFile, "ＯＫ"},
      {chooser.NoFile, "戻る"},
      {chooser.EndComd, "終了"},
      {chooser.Label1, "ファイル名："},
      {chooser.NowFile, ""},
      {results.Label1, "ファイル名："},
      {results.TlmFile, ""},
      {results.Label2, "元データ："},
      {results.Text2, ""},
      {results.Label3, "解析結果："},
      {results.Text1, ""},
      {results.SaveComd, "保存"},
      {results.PrntComd, "印刷"},
      {results.GraphComd, "グラフ"},
      {results.NoFile, "戻る"},
      {results.Command2, "終了"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    // Stays empty for controls that are neither buttons nor labels. For those, an expected "" says
    // nothing about what they hold.
    QString text;
    if (auto* button = qobject_cast<const QPushButton*>(c.control)) text = button->text();
    if (auto* label = qobject_cast<const QLabel*>(c.control)) text = label->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
  }
  test::ExpectInsideAndApart(main->centralWidget());
  test::ExpectInsideAndApart(&chooser);
  test::ExpectInsideAndApart(&results);
  // What a recording gave stands on the free line right of "元データ：" and
  // moves no control: whole for the figures of a hard pass, and for figures
  // past any pass cut short with "…", its tip holding it whole.
  struct Heard {
    audio::ListenSummary summary;
    const char* whole;
    bool fits;
  };
  // The figures lie near rounding edges: 2999.6 and 2999.4 Hz become 3000 and 2999, 40.04 becomes
  // 40.0 and -10.24 becomes -10.2. The second entry differs just in its count of unknown
  // characters, whose two extra digits make the line too long.
  const Heard heard[] = {
      {{50, 99, 2999.6, 2999.4, 40.04, -10.24}, "受信：50 フレーム、不明 99 字、3000→2999 Hz、40.0 WPM、SNR -10.2 dB", true},
      {{50, 1150, 2999.6, 2999.4, 40.04, -10.24}, "受信：50 フレーム、不明 1150 字、3000→2999 Hz、40.0 WPM、SNR -10.2 dB", false},
  };
  for (const Heard& h : heard) {
    results.SetListenSummary(h.summary);
    const QString whole = QString::fromUtf8(h.whole);
    const QString shown = results.Label4->text();
    EXPECT_FALSE(results.Label4->isHidden());
    if (h.fits) {
      EXPECT_EQ(shown, whole);
    } else {
      // Without its closing "…", the shortened text must be a true beginning of the whole one.
      EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1))) << shown.toStdString();
    }
    // The tip begins with the whole line, and more text follows after a line break.
    EXPECT_TRUE(results.Label4->toolTip().startsWith(whole + QLatin1Char('\n')));
    test::ExpectInsideAndApart(&results);
  }
  // Without a summary the label is hidden again, as for a file that did not come from a recording.
  results.SetListenSummary(std::nullopt);
  EXPECT_TRUE(results.Label4->isHidden());
  // The commands stand in a column, in the order of their use; the picture
  // right of the main window's buttons; every caption left of, or above, its box.
  test::ExpectColumn({main->OpenComd, main->EndComd, main->HelpComd});
  EXPECT_GT(main->Image1->x(), main->OpenComd->geometry().right());
  test::ExpectColumn({chooser.OkFile, chooser.NoFile, chooser.EndComd});
  test::ExpectColumn({results.SaveComd, results.PrntComd, results.GraphComd, results.NoFile, results.Command2});
  EXPECT_GT(results.SaveComd->x(), results.Text1->geometry().right());
  EXPECT_GT(chooser.NowFile->x(), test::InkRect(chooser.Label1).right());
  EXPECT_GT(results.TlmFile->x(), test::InkRect(results.Label1).right());
  EXPECT_GT(results.Text2->y(), results.Label2->geometry().bottom());
  EXPECT_GT(results.Text1->y(), results.Label3->geometry().bottom());
  EXPECT_GT(results.Text1->y(), results.Text2->geometry().bottom());
  // As the default button, "ＯＫ" is also pressed by Enter in the dialog.
  EXPECT_TRUE(chooser.OkFile->isDefault());
  EXPECT_EQ(results.Text1->palette().color(QPalette::Text), QColor(0, 0, 255));
  // Long report lines are scrolled sideways and not wrapped, which keeps their columns in line.
  EXPECT_EQ(results.Text1->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_TRUE(results.Text1->isReadOnly());
  EXPECT_TRUE(results.Text2->isReadOnly());
  EXPECT_FALSE(main->Image1->pixmap().isNull());
}

TEST_F(RoadTest, EscInTheResultsWindowIsBack) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) { Pick(c, QStringLiteral("one.txt")); });
  // Esc must act as "戻る" does, with the tables emptied and the chooser shown again, and not as the
  // close box, which leaves the store as it is.
  script.Then<MrvDecd>([&](MrvDecd& r) { QTest::keyClick(&r, Qt::Key_Escape); });
  script.Then<MrvOpSv>([&](MrvOpSv& c) { QTest::keyClick(&c, Qt::Key_Escape); });
  main->OpenComd->click();
  EXPECT_TRUE(script.Done());
  ExpectStoreCleared();
}

TEST_F(RoadTest, MenuBarHasTheDisabledProductEntryThenHelp) {
  QMenuBar* bar = main->menuBar();
  // The size is asserted first because the lines below index into the list.
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0], main->S->menuAction());
  EXPECT_EQ(bar->actions()[1], main->H->menuAction());
  EXPECT_FALSE(main->S->menuAction()->isEnabled());
  // Disabled and without entries, the product entry serves purely as a caption in the bar.
  EXPECT_TRUE(main->S->actions().isEmpty());
  EXPECT_TRUE(main->S->title().startsWith(QStringLiteral("    moruvex2 Ver") + QString::fromUtf8(kVersionText) + QStringLiteral("  ")));
  // A title that is too long would push "Help" out of the bar, which the geometry checks below
  // also guard.
  EXPECT_LE(main->S->title().size(), 80);
  // "Help" stands in the bar, right of the product entry, not in an overflow.
  const QRect help = bar->actionGeometry(main->H->menuAction());
  EXPECT_GT(help.left(), bar->actionGeometry(main->S->menuAction()).right());
  EXPECT_LE(help.right(), bar->width());
  EXPECT_EQ(main->H->title(), QStringLiteral("Help"));
  const QList<QAction*> items = main->H->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0], main->Hlpe);
  EXPECT_EQ(main->Hlpe->text(), QStringLiteral("How to use"));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[1], main->L);
  EXPECT_EQ(main->Info->text(), QStringLiteral("Information"));
  EXPECT_EQ(main->Ver->text(), QStringLiteral("Version"));
}

TEST_F(RoadTest, HelpButtonPopsUpTheHelpMenuAtThePointer) {
  // The menu opens at the pointer, so the pointer is put on the button first.
  QCursor::setPos(main->HelpComd->mapToGlobal(QPoint(20, 10)));
  main->HelpComd->click();
  // The click has returned while the menu is still up, so the menu does not hold up its caller.
  EXPECT_TRUE(main->H->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), main->H);
  // An open popup would take the mouse and keys of whatever comes next.
  main->H->hide();
}

TEST_F(RoadTest, TheHelpEntriesOpenTheirWindowsModally) {
  Script script(ui);
  // These scenes name no window type; which window came up is checked by the event list at the
  // end. Each trigger returns once its window has been accepted, so the three never overlap.
  for (int i = 0; i < 3; ++i) script.Then([](QDialog& window) { window.accept(); });
  main->Hlpe->trigger();
  main->Info->trigger();
  main->Ver->trigger();
  EXPECT_EQ(Shown(), (std::vector<QString>{Show("MrvHlpe"), Show("MrvHlfo"), Show("MrvHlvr")}));
}

}  // namespace
}  // namespace mrv::testing
