// The file chooser: its lists, its modes, the refusals and questions of
// "ＯＫ", the text files it writes, and the current directory.
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStringDecoder>

#include <unistd.h>

#include "shell/services/mrv_opsv.h"
#include "shell/ui/controls.h"
#include "shell_test_support.h"

namespace mrv::testing {
namespace {

using ui::Answer;
using ui::Buttons;

// Drives the file chooser through its real widgets, in a small directory tree that the fixture
// makes anew for each test, and checks what it lists, names and writes. A test that shows a
// chooser first queues a step in a Script; the step clicks and types while Show runs, and has to
// close the chooser so that Show returns its result. Results are then read from three places: the
// return value of Show, the path kept in the shared context, and the files on disk. The shared ui
// records beeps, messages and events and hands out prepared answers, so its counts add up over a
// test.
class ChooserTest : public ShellFixture {
 protected:
  ChooserTest() {
    // The names cover the cases a pattern has to tell apart: an extension in either case, another
    // extension, none at all, and a hidden file that no list may show.
    for (const char* name : {"a.txt", "b.TXT", "c.dat", "noext", ".hidden"}) WriteBytes(Path(name), "x");
    // "sub" stays the one subdirectory of the test directory and "deeper" the one of "sub".
    // Several tests take the last row of Dir1 for it, so another directory here would change what
    // they open.
    QDir(dir).mkpath(QStringLiteral("sub/deeper"));
    WriteBytes(Path(QStringLiteral("sub/inner.txt")), "x");
  }

  // A chooser prepared in `tag` mode, with `text` to write.
  std::unique_ptr<MrvOpSv> Chooser(const char* tag) {
    // The text is handed over here, so a test that wants other text has to set `text` before it
    // calls this.
    auto chooser = std::make_unique<MrvOpSv>(context, nullptr);
    chooser->Prepare(QString::fromLatin1(tag));
    chooser->SetTextToWrite(text);
    return chooser;
  }

  // The results window's path, as the chooser's "ＯＫ" leaves it.
  const QString& pathLabel() const { return context.ResultsPath(); }
  // One line end inside and none at the end: the save test can see that the inner one is kept and
  // one more is added.
  QString text = QStringLiteral("解析結果\r\nデータ 1");
};

// The neutral caption is checked before Prepare and the mode's caption after it, so both states
// are pinned.
TEST_F(ChooserTest, EveryModeHasItsCaptionColoursAndAnEmptyNameBox) {
  struct Case {
    const char* tag;
    const char* caption;
    // True gives the name box the button face and the file list the window colour; false swaps the
    // two. The directory list and the drive box keep the window colour in either case.
    bool nameBoxButtonFace;
  };
  // Captions are compared exactly, the capital V in that of ORES included.
  const Case cases[] = {
      {"OPEN", "moruvex2 データ加工ファイルの選択", true},
      {"SAVE", "moruvex2 解析ファイルに名前を付けて保存", false},
      {"GRAPH", "moruvex2 グラフに名前を付けて保存", false},
      {"ORES", "moruVex2 グラフに名前を付けて保存", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    MrvOpSv chooser(context, nullptr);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("moruvex2 ファイル OPEN / SAVE"));
    // Text put in before Prepare shows that Prepare empties the box, and not merely that a new box
    // is empty.
    chooser.NowFile->setText(QStringLiteral("left over"));
    chooser.Prepare(QString::fromLatin1(c.tag));
    EXPECT_EQ(chooser.Tag(), QString::fromLatin1(c.tag));
    EXPECT_EQ(chooser.windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_TRUE(chooser.NowFile->text().isEmpty());
    const QColor buttonFace = ui::ButtonFaceColour();
    const QColor window = ui::WindowBackgroundColour();
    EXPECT_EQ(chooser.NowFile->palette().color(QPalette::Base), c.nameBoxButtonFace ? buttonFace : window);
    EXPECT_EQ(chooser.File1->palette().color(QPalette::Base), c.nameBoxButtonFace ? window : buttonFace);
    EXPECT_EQ(chooser.Dir1->palette().color(QPalette::Base), window);
    EXPECT_EQ(chooser.Drive1->palette().color(QPalette::Base), window);
  }
}

// The pattern reaches the chooser through the filePattern callback of the context, which is set
// before each chooser is made.
TEST_F(ChooserTest, FileListFollowsThePatternOfTheFileTypeBox) {
  struct Case {
    const char* pattern;
    QStringList files;
  };
  // "*.*" takes "noext" too, though it has no dot, and "*.txt" takes "b.TXT", so case does not
  // count. Patterns joined by a semicolon add up, and the list stays in order of name, not of
  // pattern. No match gives an empty list.
  const Case cases[] = {
      {"*.*", {"a.txt", "b.TXT", "c.dat", "noext"}},
      {"*.txt", {"a.txt", "b.TXT"}},
      {"*.dat;*.txt", {"a.txt", "b.TXT", "c.dat"}},
      {"c*", {"c.dat"}},
      {"*.bmp", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The callback holds `c` by reference, so it may be called during this pass of the loop but
    // not later.
    context.filePattern = [&] { return QString::fromLatin1(c.pattern); };
    auto chooser = Chooser(chooser::kOpen);
    EXPECT_EQ(chooser->Pattern(), QString::fromLatin1(c.pattern));
    EXPECT_EQ(Entries(chooser->File1), c.files);
  }
}

// Each entry of Dir1 carries its full path in Qt::UserRole. The checks pin the two ends of the
// list and the highlighted entry, which is the open directory and not the last row.
TEST_F(ChooserTest, OpensInTheCurrentDirectoryAndShowsTheWayDownAndTheSubdirectories) {
  auto chooser = Chooser(chooser::kOpen);
  EXPECT_EQ(chooser->Directory(), dir);
  EXPECT_EQ(chooser->Drive1->currentText(), QStringLiteral("/"));
  QStringList paths;
  for (int i = 0; i < chooser->Dir1->count(); ++i) paths << chooser->Dir1->item(i)->data(Qt::UserRole).toString();
  // front() and back() may not be called on an empty list, so the test stops here if there are too
  // few entries.
  ASSERT_GE(paths.size(), 2);
  EXPECT_EQ(paths.front(), QStringLiteral("/"));
  EXPECT_EQ(paths.back(), Path(QStringLiteral("sub")));
  EXPECT_EQ(chooser->Dir1->currentItem()->data(Qt::UserRole).toString(), dir);
}

// The way goes down two levels, first by double click and then by Enter, each time through the
// last row of a list filled anew.
TEST_F(ChooserTest, DoubleClickOrEnterInTheDirectoryListOpensThatDirectory) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    // The text is a copy, so it does not depend on the list entry once the double click has
    // changed the list.
    const QString entry = c.Dir1->item(c.Dir1->count() - 1)->text();
    ClickEntry(c.Dir1, entry, /*twice=*/true);
    EXPECT_EQ(c.Directory(), Path(QStringLiteral("sub")));
    EXPECT_EQ(Entries(c.File1), QStringList{QStringLiteral("inner.txt")});
    // Enter on the highlighted subdirectory goes one further, and does not
    // press "ＯＫ".
    c.Dir1->setFocus();
    // The list now belongs to "sub", so its last row is "deeper".
    c.Dir1->setCurrentRow(c.Dir1->count() - 1);
    QTest::keyClick(c.Dir1, Qt::Key_Return);
    EXPECT_EQ(c.Directory(), Path(QStringLiteral("sub/deeper")));
    EXPECT_TRUE(c.isVisible());
    // The name box is empty, and "ＯＫ" with an empty name beeps; no beep shows that Enter did not
    // reach it.
    EXPECT_EQ(ui.beeps, 0);
    c.NoFile->click();
  });
  auto chooser = Chooser(chooser::kOpen);
  EXPECT_EQ(chooser->Show(), MrvOpSv::Back);
  // Browsing and leaving with "戻る" changes no current directory.
  EXPECT_EQ(QDir::currentPath(), dir);
}

// Three drives are offered: the root, a path that does not exist, and a plain directory standing
// in for a second drive.
TEST_F(ChooserTest, ADriveThatCannotBeReadLeavesThePreviousOneSelected) {
  const QString other = Path(QStringLiteral("sub"));
  // The list is set before the chooser is made, since the test counts on the drive box holding it
  // from the start.
  ui.drives = QStringList{QStringLiteral("/"), QStringLiteral("/no-such-drive-here"), other};
  auto chooser = Chooser(chooser::kOpen);
  ASSERT_EQ(chooser->Drive1->count(), 3);
  ASSERT_EQ(chooser->Drive1->currentIndex(), 0);

  // Qt emits activated for a user's choice, not for setCurrentIndex, so the test does both to act
  // as a user would.
  chooser->Drive1->setCurrentIndex(1);
  emit chooser->Drive1->activated(1);
  // The refusal beeps once, puts the box back to entry 0 and leaves the directory as it was.
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_EQ(chooser->Drive1->currentIndex(), 0);
  EXPECT_EQ(chooser->Directory(), dir);

  chooser->Drive1->setCurrentIndex(2);
  emit chooser->Drive1->activated(2);
  // The count is still 1 from the refused drive: the readable one adds no beep.
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_EQ(chooser->Directory(), other);
  EXPECT_EQ(Entries(chooser->File1), QStringList{QStringLiteral("inner.txt")});
}

// The root already ends in a separator, so none is added to it. A name with a folder in it is
// appended whole, and an absolute name replaces the directory.
TEST_F(ChooserTest, FullPathHasExactlyOneSeparator) {
  EXPECT_EQ(ComposeFullPath(QStringLiteral("/"), QStringLiteral("x.txt")), QStringLiteral("/x.txt"));
  EXPECT_EQ(ComposeFullPath(QStringLiteral("/data"), QStringLiteral("x.txt")), QStringLiteral("/data/x.txt"));
  EXPECT_EQ(ComposeFullPath(QStringLiteral("/data"), QStringLiteral("sub/x")), QStringLiteral("/data/sub/x"));
  EXPECT_EQ(ComposeFullPath(QStringLiteral("/data"), QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x"));
}

// Opening a directory in the list does not make it current, as the browsing test shows; the click
// on a file in it does, and this outlasts leaving with "戻る".
TEST_F(ChooserTest, AClickOnAFileNamesItAndMakesItsDirectoryCurrent) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    ClickEntry(c.Dir1, c.Dir1->item(c.Dir1->count() - 1)->text(), true);
    ClickEntry(c.File1, QStringLiteral("inner.txt"));
    EXPECT_EQ(c.NowFile->text(), QStringLiteral("inner.txt"));
    EXPECT_EQ(QDir::currentPath(), Path(QStringLiteral("sub")));
    c.NoFile->click();
  });
  auto chooser = Chooser(chooser::kOpen);
  chooser->Show();
  EXPECT_EQ(QDir::currentPath(), Path(QStringLiteral("sub")));
  // A new chooser opens there.
  EXPECT_EQ(Chooser(chooser::kOpen)->Directory(), Path(QStringLiteral("sub")));
}

// Tab into the file list points at its first file without choosing it; the
// first arrow key chooses that file, the next ones move on.
TEST_F(ChooserTest, AfterTabIntoTheFileListTheFirstArrowChoosesTheFirstFile) {
  Script script(ui);
  // Takes the content of the name box after the focus event and again after each key.
  QStringList names;
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    // What the list is told when Tab brings the focus to it.
    QFocusEvent tabIn(QEvent::FocusIn, Qt::TabFocusReason);
    // sendEvent returns after the list has handled the event, so the checks below see its effect.
    QApplication::sendEvent(c.File1, &tabIn);
    EXPECT_NE(c.File1->currentItem(), nullptr);
    names << c.NowFile->text();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}) {
      QTest::keyClick(c.File1, key);
      names << c.NowFile->text();
    }
    c.NoFile->click();
  });
  Chooser(chooser::kOpen)->Show();
  EXPECT_TRUE(script.Done());
  // Tab leaves the box empty. The first Down chooses "a.txt", where the list already points,
  // instead of skipping to "b.TXT"; the second moves on, Up comes back, and another Up stays at
  // the top.
  EXPECT_EQ(names, (QStringList{"", "a.txt", "b.TXT", "a.txt", "a.txt"}));
}

// Mode SAVE is used because there a pattern taken for a name would leave a file called "*.txt"
// behind, which the last check looks for.
TEST_F(ChooserTest, OkRefusesAnEmptyNameWithABeepAndIgnoresAPattern) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    // The name box is still empty here: one beep, no message, and the chooser stays open.
    c.OkFile->click();
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(c.isVisible());

    ClickEntry(c.Dir1, c.Dir1->item(c.Dir1->count() - 1)->text(), true);
    QTest::keyClicks(c.NowFile, QStringLiteral("*.txt"));
    c.OkFile->click();
    // Still the one beep of the empty name: the pattern is passed over in silence.
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(c.isVisible());
    EXPECT_TRUE(pathLabel().isEmpty());
    // It did make the chooser's directory the current one.
    EXPECT_EQ(QDir::currentPath(), Path(QStringLiteral("sub")));
    c.NoFile->click();
  });
  auto chooser = Chooser(chooser::kSave);
  EXPECT_EQ(chooser->Show(), MrvOpSv::Back);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("sub/*.txt"))));
}

// The second click of the double click confirms; the step never presses "ＯＫ" itself. The chooser
// and the context both end up with the full path.
TEST_F(ChooserTest, OkInModeOpenNamesTheFileAndCloses) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) { ClickEntry(c.File1, QStringLiteral("c.dat"), /*twice=*/true); });
  auto chooser = Chooser(chooser::kOpen);
  EXPECT_EQ(chooser->Show(), MrvOpSv::Confirmed);
  EXPECT_EQ(chooser->FullPath(), Path(QStringLiteral("c.dat")));
  EXPECT_EQ(pathLabel(), Path(QStringLiteral("c.dat")));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ChooserTest, SaveWritesTheTextAndOneLineEndInShiftJis) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    QTest::keyClicks(c.NowFile, QStringLiteral("report"));
    QTest::keyClick(c.NowFile, Qt::Key_Return);  // Enter is "ＯＫ"
  });
  EXPECT_EQ(Chooser(chooser::kSave)->Show(), MrvOpSv::Confirmed);
  // No extension is added; the bytes are Shift_JIS without a byte-order mark.
  const QByteArray bytes = ReadBytes(Path(QStringLiteral("report")));
  // Eight bytes for the first four characters, 0D0A as it stood in the text, 8366815B835E for the
  // three kana, 2031 for the blank and the digit, then the added 0D0A.
  EXPECT_EQ(bytes, QByteArray::fromHex("89F090CD8C8B89CA0D0A8366815B835E20310D0A"));
  EXPECT_EQ(pathLabel(), Path(QStringLiteral("report")));
  EXPECT_TRUE(ui.messages.empty());
}

// The question hangs on the entry chosen in the list, not on whether the file exists: the same
// name typed by hand replaces the file unasked.
TEST_F(ChooserTest, OverwriteQuestionForTheSelectedFileOnly) {
  struct Case {
    const char* label;
    bool select;
    // Handed to ui as the replies to its questions. Empty where no question may come.
    std::deque<Answer> answers;
    bool asked;
    bool replaced;
  };
  const Case cases[] = {
      {"selected, No", true, {Answer::No}, true, false},
      {"selected, Yes", true, {Answer::Yes}, true, true},
      {"typed, not selected", false, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // All cases share one directory and one ui, so the file, the messages and the answers are set
    // back at the start of each.
    WriteBytes(Path(QStringLiteral("a.txt")), "old");
    ui.messages.clear();
    ui.answers = c.answers;
    Script script(ui);
    bool stayedOpen = false;
    script.Then<MrvOpSv>([&](MrvOpSv& chooser) {
      if (c.select) {
        ClickEntry(chooser.File1, QStringLiteral("a.txt"));
      } else {
        QTest::keyClicks(chooser.NowFile, QStringLiteral("a.txt"));
      }
      chooser.OkFile->click();
      // After No the chooser is still open with its name kept, and the step has to close it or
      // Show would not return.
      stayedOpen = chooser.isVisible();
      if (stayedOpen) {
        EXPECT_EQ(chooser.NowFile->text(), QStringLiteral("a.txt"));
        chooser.NoFile->click();
      }
    });
    Chooser(chooser::kSave)->Show();
    // The checks below read messages[0], so a wrong count has to end the test here.
    ASSERT_EQ(ui.messages.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(ui.messages[0].title, QStringLiteral("moruvex2"));
      EXPECT_EQ(ui.messages[0].text, QStringLiteral("上書き保存しますか？"));
      EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    }
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_EQ(stayedOpen, !c.replaced);
    // The content is compared with "old" and the outcome with the case: the old bytes are there
    // exactly when nothing was replaced.
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("a.txt"))) == "old", !c.replaced);
  }
}

// Two steps are queued and used up in order, the first by the GRAPH chooser and the second by the
// ORES chooser.
TEST_F(ChooserTest, GraphWritesItsTextAndOresHandsTheNameOn) {
  text = QStringLiteral("棒グラフ");
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    QTest::keyClicks(c.NowFile, QStringLiteral("bars.txt"));
    c.OkFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    // The entry is chosen first and the box changed afterwards: the name in the box counts, not
    // the selected file.
    ClickEntry(c.File1, QStringLiteral("c.dat"));
    c.NowFile->setText(QStringLiteral("graph"));
    c.OkFile->click();
  });
  EXPECT_EQ(Chooser(chooser::kGraph)->Show(), MrvOpSv::Confirmed);
  QStringDecoder sjis("Shift_JIS");
  EXPECT_EQ(QString(sjis.decode(ReadBytes(Path(QStringLiteral("bars.txt"))))), QStringLiteral("棒グラフ\r\n"));

  auto ores = Chooser(chooser::kOres);
  EXPECT_EQ(ores->Show(), MrvOpSv::Confirmed);
  EXPECT_EQ(ores->Name(), QStringLiteral("graph"));  // as typed, no extension added
  // Mode ORES writes nothing itself; it leaves the name and the full path to its caller.
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("graph"))));
  EXPECT_EQ(pathLabel(), Path(QStringLiteral("graph")));
}

// The box holds a name both times, so an empty Name and an empty path show that leaving does not
// take it over.
TEST_F(ChooserTest, BackAndTheCloseBoxNameNothing) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.NowFile->setText(QStringLiteral("x"));
    QTest::keyClick(&c, Qt::Key_Escape);  // Esc is "戻る"
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.NowFile->setText(QStringLiteral("x"));
    c.close();
  });
  auto ores = Chooser(chooser::kOres);
  EXPECT_EQ(ores->Show(), MrvOpSv::Back);
  EXPECT_EQ(Chooser(chooser::kSave)->Show(), MrvOpSv::Back);
  EXPECT_TRUE(ores->Name().isEmpty());
  EXPECT_TRUE(pathLabel().isEmpty());
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x"))));
}

// Runs the body as an unprivileged user where the tests run as root, so that
// a folder without write permission refuses writing.
class Unprivileged {
 public:
  Unprivileged() {
    // Changing the effective user alone leaves the real user as root, which is what lets the
    // destructor change back.
    if (geteuid() == 0) switched_ = seteuid(65534) == 0;
  }
  ~Unprivileged() {
    if (switched_) {
      // Checked because every later test in this process would otherwise go on without root's
      // rights.
      EXPECT_EQ(seteuid(0), 0);
    }
  }

 private:
  // Stays false for an ordinary user and after a failed switch; the destructor then has nothing to
  // undo.
  bool switched_ = false;
};

// Neither the file nor its folder may be written by anyone, so the save can neither change the
// file in place nor put a new one beside it.
TEST_F(ChooserTest, AFailedSaveSaysSoAndKeepsTheChooserAndTheOldFile) {
  const QString locked = Path(QStringLiteral("locked"));
  QDir().mkpath(locked);
  WriteBytes(locked + QStringLiteral("/old.txt"), "old contents");
  QFile::setPermissions(locked + QStringLiteral("/old.txt"), QFileDevice::ReadOwner | QFileDevice::ReadOther |
                                                                  QFileDevice::ReadGroup);
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
  // The other user has to get through the test directory to reach the locked folder.
  QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther | QFileDevice::ReadOther);
  {
    // Lives to the end of this block, so that the permissions are set back below with the original
    // rights.
    Unprivileged unprivileged;
    Script script(ui);
    script.Then<MrvOpSv>([&](MrvOpSv& c) {
      c.SetDirectory(locked);
      // Typed and not selected, so no overwrite question comes before the failure.
      QTest::keyClicks(c.NowFile, QStringLiteral("old.txt"));
      c.OkFile->click();
      EXPECT_TRUE(c.isVisible());
      EXPECT_EQ(c.NowFile->text(), QStringLiteral("old.txt"));
      c.NoFile->click();
    });
    EXPECT_EQ(Chooser(chooser::kSave)->Show(), MrvOpSv::Back);
  }
  // The whole list is compared: one beep, then one message, and nothing else.
  EXPECT_EQ(ui.Events(QString()), (std::vector<QString>{QStringLiteral("show:MrvOpSv"), QStringLiteral("beep"),
                                                       QStringLiteral("message:ファイルを保存できませんでした。")}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, QStringLiteral("moruvex2"));
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(ReadBytes(locked + QStringLiteral("/old.txt")), "old contents");
  // Hidden files are listed too, so that a leftover temporary file would show.
  EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.txt")});
  // An ordinary user cannot remove files from a folder without write permission, so it is given
  // back for clearing up.
  QFile::setPermissions(locked, QFile::permissions(locked) | QFileDevice::WriteOwner);
}

// Show answers Back although a name was given, so a caller goes on as after "戻る" and learns of the
// end from ui.
TEST_F(ChooserTest, EndInTheChooserEndsTheProgram) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.NowFile->setText(QStringLiteral("never.txt"));
    c.EndComd->click();
  });
  EXPECT_EQ(Chooser(chooser::kSave)->Show(), MrvOpSv::Back);
  EXPECT_TRUE(ui.Ending());
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("never.txt"))));
  // "end" has to be the last event: nothing is shown or asked after it.
  EXPECT_EQ(ui.events.back(), QStringLiteral("end"));
}

}  // namespace
}  // namespace mrv::testing
