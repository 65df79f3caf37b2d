// The archive window on real archives in temporary folders: telemetry files
// and recordings added through its button (each failure named, the rest
// added), the passes in time order, a pass opened in the results window as
// the file it came from would be, the switch that adds every decoded file,
// the trend zoomed by a drag and shown whole by a double click, and an
// archive that is no archive.
#include "archive/window/archive_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

#include "archive/window/trend_widget.h"
#include "shell/mrv_cntr.h"
#include "shell/mrv_decd.h"
#include "shell/mrv_indi.h"
#include "shell/services/mrv_opsv.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/recordings.h"
#include "tests/support/sample_lines.h"

namespace mrv::archive {
namespace {

using testing::Script;
using testing::WriteBytes;


// What the results window shows, as the user sees it.
struct ResultsContent {
  QString path, raw, report, received, heard;
  bool heardShown = false;
};

ResultsContent Seen(const MrvDecd& r) {
  return {r.Path(), r.RawText(), r.Report(), r.ReceivedLines(), r.Label4->text(), !r.Label4->isHidden()};
}

void ExpectSameContent(const ResultsContent& a, const ResultsContent& b) {
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.raw, b.raw);
  EXPECT_EQ(a.report, b.report);
  EXPECT_EQ(a.received, b.received);
  EXPECT_EQ(a.heard, b.heard);
  EXPECT_EQ(a.heardShown, b.heardShown);
}

class ArchiveWindowTest : public testing::ShellFixture {
 protected:
  QString ArchivePath() const { return Path(QStringLiteral("a.sqlite")); }
  ArchiveSettings Settings() const { return ArchiveSettings(Path(QStringLiteral("settings.ini"))); }
  std::unique_ptr<ArchiveWindow> Window(QStringList files = {}) {
    auto window = std::make_unique<ArchiveWindow>(context, ArchivePath(), Settings(),
                                                  [files](QWidget&) { return files; });
    window->show();
    return window;
  }
  QString Write(const QString& name, const std::string& bytes) {
    WriteBytes(Path(name), QByteArray::fromStdString(bytes));
    return Path(name);
  }
  QString Recording(const QString& name, const std::vector<std::string>& lines) {
    test::WriteRecordingFile(Path(name).toStdString(), lines);
    return Path(name);
  }
  // The results window's content when the main window's chooser decodes
  // `file` (the results window then left with "戻る", the chooser with its own).
  ResultsContent DecodedFromChooser(const QString& file) {
    MrvCntr main(context);
    main.show();
    ResultsContent seen;
    Script script(ui);
    script.Then<MrvOpSv>([&](MrvOpSv& c) {
      c.NowFile->setText(file);
      c.OkFile->click();
    });
    script.Then<MrvDecd>([&](MrvDecd& r) {
      seen = Seen(r);
      r.NoFile->click();
    });
    script.Then<MrvOpSv>([](MrvOpSv& c) { c.NoFile->click(); });
    main.OpenComd->click();
    EXPECT_TRUE(script.Done());
    return seen;
  }
};

TEST_F(ArchiveWindowTest, FilesAddedShowAsPassesAndTheirTrend) {
  const QStringList files = {
      Write("SDRSharp_20230716_120000Z_435795000Hz_AF.txt", test::kSampleLine2 + "\r\n" + test::kSampleLine3 + "\r\n"),
      Write("SDRSharp_20230115_093012Z_435795000Hz_AF.txt", test::kSampleLine1 + "\r\n"),
      Write("SDRSharp_20240301_000000Z_435795000Hz_AF.txt", test::kThreeSampleLines),
      Write("notes.txt", "not telemetry\r\n"),
  };
  auto window = Window(files);
  QTest::mouseClick(window->findChild<QPushButton*>("add"), Qt::LeftButton);

  auto* passes = window->findChild<QTableWidget*>("passes");
  ASSERT_EQ(passes->rowCount(), 3);
  EXPECT_EQ(passes->item(0, 0)->text(), "2023-01-15 09:30:12Z");  // oldest first
  EXPECT_EQ(passes->item(1, 1)->text(), "2");
  EXPECT_EQ(passes->item(1, 3)->text(), "テキスト");
  EXPECT_NE(passes->item(0, 0)->toolTip().indexOf("SDR#"), -1);
  auto* status = window->findChild<QLabel*>("status");
  EXPECT_TRUE(status->text().startsWith("3 パスを追加しました")) << status->text().toStdString();
  EXPECT_NE(status->text().indexOf("notes.txt"), -1) << status->text().toStdString();
  // The same files again add nothing.
  EXPECT_EQ(window->AddFiles(files), 0);
  EXPECT_EQ(passes->rowCount(), 3);
  EXPECT_NE(status->text().indexOf("3 パスは追加済み"), -1) << status->text().toStdString();

  auto* trend = window->findChild<TrendWidget*>("trend");
  trend->resize(800, 300);
  QSignalSpy hovered(trend, &TrendWidget::hovered);
  QTest::mouseMove(trend, QPoint(75, 150));
  ASSERT_FALSE(hovered.isEmpty());
  EXPECT_NE(hovered.last().at(0).toString().indexOf("2023-01-15"), -1) << hovered.last().at(0).toString().toStdString();
  // A drag over the middle zooms to the span it covers.
  QTest::mousePress(trend, Qt::LeftButton, {}, QPoint(300, 150));
  QTest::mouseMove(trend, QPoint(500, 150));
  QTest::mouseRelease(trend, Qt::LeftButton, {}, QPoint(500, 150));
  EXPECT_GT(trend->From(), 1673775012);
  EXPECT_LT(trend->To(), 1709251200);
  EXPECT_LT(trend->From(), trend->To());
  QTest::mouseDClick(trend, Qt::LeftButton, {}, QPoint(400, 150));
  EXPECT_EQ(trend->From(), 0);
  EXPECT_EQ(trend->To(), 0);

  window->findChild<QComboBox*>("item")->setCurrentIndex(8);
  if (const char* shot = std::getenv("MRV_ARCHIVE_SHOT")) {
    window->resize(820, 660);
    QTest::qWait(100);
    window->grab().save(QString::fromLocal8Bit(shot));
  }
}

// Recordings go through the listening with the progress indicator, each frame
// kept at the time it begins; a recording without a beacon, one that cannot be
// read and a file that is no telemetry are each named, and the files between
// them are added all the same.
TEST_F(ArchiveWindowTest, RecordingsAreListenedToAndKeptWithTheTimeOfEachFrame) {
  const std::vector<std::string> lines = synth::RandomFrames(2, 5);
  const QString quiet = Recording(QStringLiteral("quiet.wav"), {});
  WriteBytes(Path(QStringLiteral("cut.wav")), testing::ReadBytes(quiet).left(30));
  const QStringList files = {
      Path(QStringLiteral("cut.wav")),
      Recording(QStringLiteral("SDRSharp_20230716_120000Z_435795000Hz_AF.wav"), lines),
      quiet,
      Write("typed.txt", test::kSampleLine1 + "\r\n"),
      Write("notes.txt", "not telemetry\r\n"),
  };
  auto window = Window(files);
  QTest::mouseClick(window->findChild<QPushButton*>("add"), Qt::LeftButton);

  auto* status = window->findChild<QLabel*>("status");
  const QStringList said = status->text().split('\n');
  ASSERT_EQ(said.size(), 4) << status->text().toStdString();
  EXPECT_EQ(said[0], "2 パスを追加しました");
  EXPECT_TRUE(said[1].startsWith(Path("cut.wav") + ": 録音を最後まで読めませんでした（Error in WAV file"))
      << said[1].toStdString();
  EXPECT_EQ(said[2], quiet + ": 録音からビーコンのフレームを聞き取れませんでした。");
  EXPECT_TRUE(said[3].startsWith(Path("notes.txt") + ": ")) << said[3].toStdString();
  EXPECT_TRUE(window->isEnabled());
  EXPECT_TRUE(window->findChild<QPushButton*>("add")->isEnabled());

  Archive archive = Archive::Open(ArchivePath().toStdString(), false);
  const std::vector<Pass> passes = archive.List();
  ASSERT_EQ(passes.size(), 2u);
  const Pass& heard = passes[0].kind == SourceKind::Recording ? passes[0] : passes[1];
  auto* table = window->findChild<QTableWidget*>("passes");
  EXPECT_EQ(table->item(0, 3)->text(), "録音");  // the recording's 2023 before the typed file's time of today
  ASSERT_EQ(heard.kind, SourceKind::Recording);
  EXPECT_EQ(heard.time.utcSeconds, 1689508800);  // 2023-07-16 12:00:00Z, from the name
  ASSERT_TRUE(heard.listening);
  EXPECT_EQ(heard.listening->frames, 2);
  const std::optional<Pass> full = archive.Get(heard.id);
  ASSERT_EQ(full->frames.size(), 2u);
  EXPECT_EQ(TelemetryTextOf(full->frames), test::TelemetryText(lines));
  // The first "HI HI" a second in (the recording's lead), the next one a
  // frame's length (some 900 dits at 20 WPM, and the gap) later.
  ASSERT_TRUE(full->frames[0].offsetSeconds && full->frames[1].offsetSeconds);
  EXPECT_NEAR(*full->frames[0].offsetSeconds, 1.0, 0.3);
  EXPECT_GT(*full->frames[1].offsetSeconds - *full->frames[0].offsetSeconds, 40);
  EXPECT_LT(*full->frames[1].offsetSeconds - *full->frames[0].offsetSeconds, 70);
  // A typed file's frames have no time of their own.
  const Pass& typed = &heard == &passes[0] ? passes[1] : passes[0];
  EXPECT_FALSE(archive.Get(typed.id)->frames[0].offsetSeconds);

  if (const char* shot = std::getenv("MRV_ARCHIVE_RECORDING_SHOT")) {
    window->resize(820, 660);
    QTest::qWait(100);
    window->grab().save(QString::fromLocal8Bit(shot));
  }
}

// "中止" on the indicator while a recording is listened to stops there: that
// recording and the files after it are not added, and the window is usable.
TEST_F(ArchiveWindowTest, StopWhileListeningAddsNothingFromThereOn) {
  const QStringList files = {
      Write("typed.txt", test::kSampleLine1 + "\r\n"),
      Recording(QStringLiteral("pass.wav"), synth::RandomFrames(2, 23)),
      Write("later.txt", test::kSampleLine2 + "\r\n"),
  };
  auto window = Window(files);
  bool held = true;  // the window's controls took no input while the indicator was up
  QTimer stopper;
  stopper.setInterval(0);
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    for (QWidget* shown : QApplication::topLevelWidgets()) {
      auto* indicator = qobject_cast<MrvIndi*>(shown);
      if (indicator && indicator->isVisible() && !indicator->StopAsked() &&
          indicator->Label1->text() == QStringLiteral("録音を読み取っています…")) {
        held = held && !window->findChild<QPushButton*>("add")->isEnabled() &&
               !window->findChild<QTableWidget*>("passes")->isEnabled();
        EXPECT_TRUE(indicator->StopComd->isEnabled());
        indicator->StopComd->click();
      }
    }
  });
  stopper.start();
  QTest::mouseClick(window->findChild<QPushButton*>("add"), Qt::LeftButton);
  stopper.stop();

  EXPECT_EQ(window->findChild<QLabel*>("status")->text(),
            "1 パスを追加しました\n中止しました: pass.wav から後の 2 ファイルは追加していません");
  EXPECT_EQ(window->findChild<QTableWidget*>("passes")->rowCount(), 1);
  EXPECT_TRUE(held);
  EXPECT_TRUE(window->findChild<QPushButton*>("add")->isEnabled());
  EXPECT_TRUE(window->findChild<QTableWidget*>("passes")->isEnabled());
}

// An archive that another program is writing: after the wait, the window says
// so and which files were not added; none of them is there in part, and they
// are added once the other program is done.
TEST_F(ArchiveWindowTest, AnArchiveInUseKeepsNothingOfTheFilesThatMetIt) {
  const QStringList files = {Write("one.txt", test::kSampleLine1 + "\r\n"), Write("two.txt", test::kSampleLine2 + "\r\n")};
  auto window = Window(files);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(ArchivePath().toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(window->AddFiles(files), 0);
  const QStringList said = window->findChild<QLabel*>("status")->text().split('\n');
  ASSERT_EQ(said.size(), 3) << said.join('\n').toStdString();
  EXPECT_EQ(said[0], "0 パスを追加しました");
  EXPECT_NE(said[1].indexOf("in use by another program"), -1) << said[1].toStdString();
  EXPECT_EQ(said[2], "残りの 1 ファイルは追加していません");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Archive::Open(ArchivePath().toStdString(), false).FrameCount(), 0);
  EXPECT_EQ(window->AddFiles(files), 2);
  EXPECT_EQ(window->findChild<QTableWidget*>("passes")->rowCount(), 2);
}

// A pass opened from the table (double click, Enter, the button, the context
// menu) shows in the results window what its file showed when decoded from
// the chooser: the raw lines, the report, for a recording what was heard and
// the lines to save. "戻る" leads back to the archive window.
TEST_F(ArchiveWindowTest, APassOpensInTheResultsWindowAsItsFileDecodedWould) {
  // A typed file written as the decoder gives its frames back, and a recording.
  const QString typed = Write("SDRSharp_20230115_093012Z_435795000Hz_AF.txt", test::kThreeSampleLines);
  const QString recording = Recording(QStringLiteral("SDRSharp_20240301_000000Z_435795000Hz_AF.wav"),
                                      synth::RandomFrames(2, 11));
  const ResultsContent fromTyped = DecodedFromChooser(typed);
  const ResultsContent fromRecording = DecodedFromChooser(recording);
  ASSERT_FALSE(fromTyped.report.isEmpty());
  ASSERT_TRUE(fromRecording.heardShown);

  auto window = Window({typed, recording});
  window->AddFiles({typed, recording});
  auto* passes = window->findChild<QTableWidget*>("passes");
  ASSERT_EQ(passes->rowCount(), 2);

  struct Way {
    const char* name;
    std::function<void(int row)> open;
  };
  const Way ways[] = {
      {"double click",
       [&](int row) {
         const QPoint at = passes->visualItemRect(passes->item(row, 1)).center();
         QTest::mouseClick(passes->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(passes->viewport(), Qt::LeftButton, {}, at);
       }},
      {"Enter",
       [&](int row) {
         passes->setFocus();
         passes->selectRow(row);
         QTest::keyClick(passes, Qt::Key_Return);
       }},
      {"Enter in the item box",
       [&](int row) {
         passes->selectRow(row);
         QTest::keyClick(window->findChild<QComboBox*>("item"), Qt::Key_Enter);
       }},
      {"the button",
       [&](int row) {
         passes->selectRow(row);
         window->findChild<QPushButton*>("open")->click();
       }},
      {"the context menu",
       [&](int row) {
         emit passes->customContextMenuRequested(passes->visualItemRect(passes->item(row, 0)).center());
         QPointer<QMenu> menu = passes->findChild<QMenu*>("passMenu");
         ASSERT_TRUE(menu);
         EXPECT_EQ(menu->actions().front()->text(), "結果ウィンドウで開く(&O)");
         menu->actions().front()->trigger();
         if (menu) menu->close();
         QTest::qWait(10);  // the entry opens the pass once the menu has closed
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    for (int row = 0; row < 2; ++row) {
      const ResultsContent& expected = row == 0 ? fromTyped : fromRecording;
      Script script(ui);
      ResultsContent seen;
      script.Then<MrvDecd>([&](MrvDecd& r) {
        seen = Seen(r);
        r.NoFile->click();
      });
      way.open(row);
      EXPECT_TRUE(script.Done());
      ExpectSameContent(seen, expected);
      if (row == 1 && std::string_view(way.name) == "the button") {
        if (const char* shot = std::getenv("MRV_ARCHIVE_OPENED_SHOT")) {
          Script again(ui);
          again.Then<MrvDecd>([&](MrvDecd& r) {
            QTest::qWait(100);
            r.grab().save(QString::fromLocal8Bit(shot));
            r.NoFile->click();
          });
          window->findChild<QPushButton*>("open")->click();
        }
      }
    }
  }
  EXPECT_EQ(ui.beeps, 0);
  EXPECT_FALSE(ui.Ending());
}

// The switch is off at first and kept in the settings file; while it is on,
// every file the main window decodes (typed or a recording) is added, and a
// failure is told in a message.
TEST_F(ArchiveWindowTest, TheSwitchAddsEveryDecodedFileWhileItIsOn) {
  context.decoded = [&](QWidget* owner, const DecodedFile& file) {
    AddDecodedFile(context, owner, ArchivePath(), Settings(), file);
  };
  const QString typed = Write("SDRSharp_20230115_093012Z_435795000Hz_AF.txt", test::kThreeSampleLines);
  const QString recording = Recording(QStringLiteral("pass.wav"), synth::RandomFrames(2, 17));
  auto passCount = [&] { return Archive::Open(ArchivePath().toStdString(), true).List().size(); };

  EXPECT_FALSE(Settings().AddEveryDecoded());
  DecodedFromChooser(typed);
  EXPECT_EQ(passCount(), 0u);  // off: nothing added

  {
    auto window = Window();
    auto* every = window->findChild<QCheckBox*>("everyDecoded");
    EXPECT_FALSE(every->isChecked());
    every->click();
    EXPECT_TRUE(window->findChild<QLabel*>("status")->text().startsWith("メインウィンドウで復号するファイルを"));
  }
  EXPECT_TRUE(Settings().AddEveryDecoded());
  EXPECT_TRUE(Window()->findChild<QCheckBox*>("everyDecoded")->isChecked());  // kept

  DecodedFromChooser(typed);
  DecodedFromChooser(recording);
  EXPECT_TRUE(ui.messages.empty());  // quietly
  {
    Archive archive = Archive::Open(ArchivePath().toStdString(), false);
    const std::vector<Pass> passes = archive.List();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].kind, SourceKind::Typed);
    EXPECT_EQ(passes[0].frameCount, 3);
    EXPECT_EQ(passes[1].kind, SourceKind::Recording);
    EXPECT_EQ(passes[1].sourceName, recording.toStdString());
    EXPECT_TRUE(archive.Get(passes[1].id)->frames[1].offsetSeconds);
  }
  if (const char* shot = std::getenv("MRV_ARCHIVE_SWITCH_SHOT")) {
    auto window = Window();
    window->findChild<QTableWidget*>("passes")->selectRow(1);
    window->resize(820, 660);
    QTest::qWait(100);
    window->grab().save(QString::fromLocal8Bit(shot));
  }
  // Decoded again: still the same two passes, and nothing said.
  DecodedFromChooser(typed);
  EXPECT_EQ(passCount(), 2u);
  EXPECT_TRUE(ui.messages.empty());

  // An archive that cannot be written to: the results still show, and a message says why.
  WriteBytes(ArchivePath() + QStringLiteral(".other"), "my notes\n");
  context.decoded = [&](QWidget* owner, const DecodedFile& file) {
    AddDecodedFile(context, owner, ArchivePath() + QStringLiteral(".other"), Settings(), file);
  };
  const ResultsContent shown = DecodedFromChooser(typed);
  EXPECT_FALSE(shown.report.isEmpty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].text.startsWith("このファイルをアーカイブに追加できませんでした")) << ui.messages[0].text.toStdString();
  EXPECT_NE(ui.messages[0].text.indexOf("not an archive"), -1);
  EXPECT_EQ(testing::ReadBytes(ArchivePath() + QStringLiteral(".other")), "my notes\n");

  // Switched off again: nothing more is added.
  Settings().SetAddEveryDecoded(false);
  context.decoded = [&](QWidget* owner, const DecodedFile& file) {
    AddDecodedFile(context, owner, ArchivePath(), Settings(), file);
  };
  Write("other.txt", test::kSampleLine2 + "\r\n");
  DecodedFromChooser(Path("other.txt"));
  EXPECT_EQ(passCount(), 2u);
}

TEST_F(ArchiveWindowTest, AFileThatIsNoArchiveIsLeftAloneAndNothingCanBeAdded) {
  WriteBytes(ArchivePath(), "my notes\n");
  auto window = Window();
  EXPECT_FALSE(window->findChild<QPushButton*>("add")->isEnabled());
  EXPECT_FALSE(window->findChild<QPushButton*>("open")->isEnabled());
  EXPECT_NE(window->findChild<QLabel*>("status")->text().indexOf("not an archive"), -1);
  EXPECT_EQ(window->findChild<QTableWidget*>("passes")->rowCount(), 0);
  EXPECT_EQ(testing::ReadBytes(ArchivePath()), "my notes\n");
}

}  // namespace
}  // namespace mrv::archive
