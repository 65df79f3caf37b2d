// A recording chosen in the chooser: listened to with the progress indicator
// while the main window's "終了" stays usable, then decoded as the lines it
// heard; the received lines saved from the raw-data box's context menu.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "decode/decode_run.h"
#include "shell/mrv_cntr.h"
#include "shell/mrv_decd.h"
#include "shell/mrv_indi.h"
#include "shell/listen_run.h"
#include "shell/services/mrv_opsv.h"
#include "shell_test_support.h"
#include "tests/support/recordings.h"
#include "tests/support/utf16.h"

namespace mrv::testing {
namespace {

const char kRecordings[] = "*.wav;*.flac;*.ogg";

// The indicator and the main window as seen at every turn of the event loop.
class Watch {
 public:
  explicit Watch(MrvCntr& main, std::function<void(MrvIndi&)> act = {}) : main_(main), act_(std::move(act)) {
    connect();
  }
  std::set<QString> texts;      // Label1 of the indicator while shown
  std::set<QString> percents;   // Label2
  bool endUsable = true;        // the main window's "終了" took input whenever the indicator was up
  bool openHeld = true;         // and "データファイルの選択" did not

 private:
  void connect() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* indicator = qobject_cast<MrvIndi*>(window);
        if (!indicator || !indicator->isVisible()) continue;
        texts.insert(indicator->Label1->text());
        percents.insert(indicator->Label2->text());
        if (indicator->Label1->text() != QStringLiteral("録音を読み取っています…")) continue;
        endUsable = endUsable && main_.EndComd->isEnabled();
        openHeld = openHeld && !main_.OpenComd->isEnabled() && !main_.Combo1->isEnabled();
        if (act_) act_(*indicator);
      }
    });
    timer_.start();
  }
  MrvCntr& main_;
  std::function<void(MrvIndi&)> act_;
  QTimer timer_;
};

class ListenRoadTest : public ShellFixture {
 protected:
  ListenRoadTest() {
    lines = synth::RandomFrames(2, 41);
    for (const std::string& line : lines) received += QString::fromStdString(line) + QStringLiteral("\r\n");
    test::WriteRecordingFile(Path(QStringLiteral("pass.flac")).toStdString(), lines, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    test::WriteRecordingFile(Path(QStringLiteral("quiet.wav")).toStdString(), {});
    WriteBytes(Path(QStringLiteral("typed.txt")), received.toLatin1());
    main = std::make_unique<MrvCntr>(context);
    main->show();
  }

  QString TypedReport() {
    TelemetryStore own;
    NoProgress progress;
    return QString::fromStdString(DecodeTlmFile(own, Path(QStringLiteral("typed.txt")).toStdString(), progress).report);
  }

  // Chooses the recordings' file type and picks `file` in the chooser.
  void PickRecording(Script& script, const QString& file) {
    main->Combo1->setCurrentIndex(main->Combo1->findText(QString::fromLatin1(kRecordings)));
    ASSERT_EQ(main->Combo1->currentText(), QString::fromLatin1(kRecordings));
    script.Then<MrvOpSv>([file](MrvOpSv& c) {
      EXPECT_EQ(Entries(c.File1), (QStringList{"pass.flac", "quiet.wav"}));
      ClickEntry(c.File1, file);
      c.OkFile->click();
    });
  }

  static QAction* SaveReceivedAction(QMenu& menu) {
    for (QAction* action : menu.actions()) {
      if (action->text() == QStringLiteral("受信した行を保存…")) return action;
    }
    return nullptr;
  }

  std::vector<std::string> lines;
  QString received;
  std::unique_ptr<MrvCntr> main;
};

TEST_F(ListenRoadTest, ARecordingIsListenedToThenDecodedAsTheLinesItHeard) {
  const QString report = TypedReport();
  ASSERT_FALSE(report.isEmpty());
  Watch watch(*main);
  Script script(ui);
  PickRecording(script, QStringLiteral("pass.flac"));
  script.Then<MrvDecd>([&](MrvDecd& r) {
    EXPECT_EQ(r.Path(), Path(QStringLiteral("pass.flac")));
    EXPECT_EQ(r.RawText(), received);
    EXPECT_EQ(r.Text2->toPlainText() + QStringLiteral("\n"), QString(received).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(r.Report(), report);
    EXPECT_EQ(store.DataLast, 1);
    // What was heard stands beside "元データ：".
    EXPECT_FALSE(r.Label4->isHidden());
    EXPECT_TRUE(r.Label4->text().startsWith(QStringLiteral("受信：2 フレーム、不明 0 字、"))) << r.Label4->text().toStdString();
    EXPECT_TRUE(r.Label4->text().endsWith(QStringLiteral(" dB")));  // whole in its place
    EXPECT_TRUE(r.Label4->toolTip().startsWith(r.Label4->text() + QLatin1Char('\n')));
    r.Command2->click();
  });
  main->OpenComd->click();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(ui.beeps, 0);
  EXPECT_TRUE(watch.texts.count(QStringLiteral("録音を読み取っています…"))) << watch.texts.size();
  EXPECT_TRUE(watch.percents.count(QStringLiteral("0 %")));
  EXPECT_TRUE(watch.endUsable);
  EXPECT_TRUE(watch.openHeld);
}

TEST_F(ListenRoadTest, EndWhileListeningEndsTheProgramWithNothingAfterIt) {
  Watch watch(*main, [&](MrvIndi&) {
    if (!ui.Ending()) main->EndComd->click();
  });
  Script script(ui);
  PickRecording(script, QStringLiteral("pass.flac"));
  main->OpenComd->click();
  EXPECT_TRUE(ui.Ending());
  EXPECT_EQ(ui.events, (std::vector<QString>{QStringLiteral("show:MrvOpSv"), QStringLiteral("end")}));
  EXPECT_TRUE(store.TlmByte[0][0].empty());  // nothing decoded
  ui.Restart();
}

// Whether a progress indicator is on the screen.
bool IndicatorShown() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<MrvIndi*>(window) && window->isVisible()) return true;
  }
  return false;
}

// A recording that gives no frame is refused with the reason, the indicator
// gone from the screen before the message.
TEST_F(ListenRoadTest, ARecordingWithoutBeaconOrUnreadableIsRefusedSayingWhy) {
  // A WAV header and nothing after it: a recording by its first bytes that
  // libsndfile cannot read.
  WriteBytes(Path(QStringLiteral("cut.wav")), ReadBytes(Path(QStringLiteral("quiet.wav"))).left(30));
  struct Case {
    const char* file;
    const char* message;   // how the message begins
    const char* mentions;  // and what it names further on
  };
  const Case cases[] = {
      {"quiet.wav", "データが正しくありません。\n録音からビーコンのフレームを聞き取れませんでした。", ""},
      {"cut.wav", "データが正しくありません。\n録音を最後まで読めませんでした。\n", "cut.wav: Error in WAV file. No 'data' chunk marker"},
  };
  bool indicatorUnderMessage = false;
  ui.onMessage = [&] { indicatorUnderMessage = indicatorUnderMessage || IndicatorShown(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ui.events.clear();
    ui.messages.clear();
    Script script(ui);
    script.Then<MrvOpSv>([&](MrvOpSv& chooser) {
      chooser.NowFile->setText(QString::fromLatin1(c.file));
      chooser.OkFile->click();
    });
    main->OpenComd->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QString::fromUtf8(c.message))) << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains(QString::fromLatin1(c.mentions)));
    EXPECT_EQ(ui.beeps, 1);
    ui.beeps = 0;
    EXPECT_EQ(ui.Events(QStringLiteral("show:")).size(), 1u);  // the chooser, no results
    EXPECT_FALSE(indicatorUnderMessage);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(main->OpenComd->isEnabled());
  }
}

// "中止" and Esc on the indicator stop the listening and lead back to the
// chooser with nothing decoded; the windows take input again.
TEST_F(ListenRoadTest, StoppingTheListeningLeadsBackToTheChooserWithNothingDecoded) {
  const std::function<void(MrvIndi&)> stops[] = {
      [](MrvIndi& indicator) { indicator.StopComd->click(); },
      [](MrvIndi& indicator) { QTest::keyClick(&indicator, Qt::Key_Escape); },
  };
  for (const auto& stop : stops) {
    ui.events.clear();
    bool stopButtonShown = false;
    Watch watch(*main, [&](MrvIndi& indicator) {
      stopButtonShown = stopButtonShown || indicator.StopComd->isVisible();
      if (!indicator.StopAsked()) stop(indicator);
    });
    Script script(ui);
    PickRecording(script, QStringLiteral("pass.flac"));
    script.Then<MrvOpSv>([&](MrvOpSv& chooser) {
      EXPECT_EQ(chooser.Tag(), QStringLiteral("OPEN"));
      EXPECT_FALSE(IndicatorShown());
      chooser.NoFile->click();
    });
    main->OpenComd->click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(stopButtonShown);
    EXPECT_EQ(ui.events, (std::vector<QString>{QStringLiteral("show:MrvOpSv"), QStringLiteral("show:MrvOpSv")}));
    EXPECT_TRUE(store.TlmByte[0][0].empty());  // nothing decoded
    EXPECT_TRUE(main->OpenComd->isEnabled());
    EXPECT_FALSE(IndicatorShown());
  }
}

// Closed by the user while a recording is read, the indicator comes back at
// once, though the percentage does not move (as it sits while frames follow
// each other): the listening here reports 50 % and waits.
TEST_F(ListenRoadTest, TheIndicatorClosedDuringTheListeningComesBackAtOnce) {
  struct Stall {
    std::atomic<bool> release{false};
  };
  auto stall = std::make_shared<Stall>();
  const ListenFunction listen = [stall](const std::string&, const audio::ListenProgress& progress) {
    progress(50);
    for (int i = 0; i < 500 && !stall->release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio::ListenResult heard;
    heard.readable = true;
    return heard;
  };
  MrvIndi indicator(ui, main.get());
  int closes = 0;
  bool back = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!indicator.isVisible() || indicator.Label2->text() != QStringLiteral("50 %")) return;
    if (closes == 0) {
      ++closes;
      indicator.close();
    } else if (!back) {
      back = true;
      stall->release = true;
    }
  });
  watch.start();
  const std::optional<audio::ListenResult> heard =
      ListenWithIndicator(ui, indicator, Path(QStringLiteral("pass.flac")), listen);
  stall->release = true;
  ASSERT_TRUE(heard.has_value());
  EXPECT_TRUE(heard->readable);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(back);
}

// A recording left unfinished by a recorder is read to its end; what is odd
// about it is told (no beep) before its results.
TEST_F(ListenRoadTest, ARecordingStillBeingWrittenIsToldThenDecoded) {
  test::WriteRecordingFile(Path(QStringLiteral("growing.wav")).toStdString(), lines);
  QByteArray wav = ReadBytes(Path(QStringLiteral("growing.wav")));
  wav.replace(wav.indexOf("data") + 4, 4, QByteArray(4, '\0'));
  WriteBytes(Path(QStringLiteral("growing.wav")), wav);
  const QString report = TypedReport();
  Script script(ui);
  script.Then<MrvOpSv>([](MrvOpSv& chooser) {
    chooser.NowFile->setText(QStringLiteral("growing.wav"));
    chooser.OkFile->click();
  });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    EXPECT_EQ(r.RawText(), received);
    EXPECT_EQ(r.Report(), report);
    r.Command2->click();
  });
  main->OpenComd->click();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(ui.beeps, 0);
  const QString told = QStringLiteral(
      "message:録音ファイルについて:\nits header gives no length, as a recorder leaves it while still writing; "
      "read as far as the file goes");
  EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), told), 1) << ui.events.size();
}

TEST_F(ListenRoadTest, TheReceivedLinesAreSavedFromTheRawDataMenuWithCrLf) {
  Script script(ui);
  PickRecording(script, QStringLiteral("pass.flac"));
  script.Then<MrvDecd>([&](MrvDecd& r) {
    std::unique_ptr<QMenu> menu(r.RawTextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_TRUE(texts.filter(QStringLiteral("Copy")).size() + texts.filter(QStringLiteral("コピー")).size() > 0) << texts.join('|').toStdString();
    QAction* save = SaveReceivedAction(*menu);
    ASSERT_NE(save, nullptr) << texts.join('|').toStdString();
    EXPECT_TRUE(save->isEnabled());
    save->trigger();
    r.NoFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    EXPECT_EQ(c.Tag(), QStringLiteral("SAVE"));
    EXPECT_EQ(c.windowTitle(), QStringLiteral("moruvex2 受信した行に名前を付けて保存"));
    // Among the telemetry files, whatever the main window's file type.
    EXPECT_EQ(c.Pattern(), QStringLiteral("*.txt"));
    EXPECT_EQ(Entries(c.File1), (QStringList{"typed.txt"}));
    QTest::keyClicks(c.NowFile, QStringLiteral("frames.txt"));
    c.OkFile->click();
  });
  // A typed file has no received lines to keep.
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.NowFile->setText(QStringLiteral("typed.txt"));
    c.OkFile->click();
  });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    std::unique_ptr<QMenu> menu(r.RawTextMenu());
    QAction* save = SaveReceivedAction(*menu);
    EXPECT_TRUE(save == nullptr || !save->isEnabled());
    EXPECT_TRUE(r.Label4->isHidden());  // nothing was heard
    r.Command2->click();
  });
  main->OpenComd->click();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("frames.txt"))), received.toLatin1());
  ui.Restart();
}

// A typed file that begins with a byte-order mark is telemetry, never taken
// for a recording (FF FE is also the frame sync of an MPEG audio stream).
TEST_F(ListenRoadTest, TypedFilesWithAByteOrderMarkAreDecodedNotListenedTo) {
  const QString report = TypedReport();
  const std::string typed = received.toStdString();
  const std::pair<QString, std::string> files[] = {
      {QStringLiteral("utf8.txt"), "\xEF\xBB\xBF" + typed},
      {QStringLiteral("utf16le.txt"), test::Utf16WithMark(typed, true)},
      {QStringLiteral("utf16be.txt"), test::Utf16WithMark(typed, false)},
  };
  Watch watch(*main);
  Script script(ui);
  // Each file in turn, "戻る" from its results back to the chooser.
  for (const auto& [name, bytes] : files) {
    WriteBytes(Path(name), QByteArray::fromStdString(bytes));
    script.Then<MrvOpSv>([&name](MrvOpSv& c) {
      c.NowFile->setText(name);
      c.OkFile->click();
    });
    script.Then<MrvDecd>([&](MrvDecd& r) {
      EXPECT_EQ(r.Report(), report) << name.toStdString();
      r.NoFile->click();
    });
  }
  script.Then<MrvOpSv>([](MrvOpSv& c) { c.NoFile->click(); });
  main->OpenComd->click();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(ui.beeps, 0);
  EXPECT_FALSE(watch.texts.count(QStringLiteral("録音を読み取っています…")));
}

}  // namespace
}  // namespace mrv::testing
