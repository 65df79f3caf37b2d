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
#include <memory>
#include <set>

#include "decode/decode_run.h"
#include "shell/mrv_cntr.h"
#include "shell/mrv_decd.h"
#include "shell/mrv_indi.h"
#include "shell/mrv_opsv.h"
#include "shell_test_support.h"
#include "tests/support/recordings.h"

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

// A recording without a beacon is refused as any file that is not telemetry;
// one that cannot be read is refused with its name and the reason.
TEST_F(ListenRoadTest, ARecordingWithoutBeaconOrUnreadableIsRefused) {
  // A WAV header and nothing after it: a recording by its first bytes that
  // libsndfile cannot read.
  WriteBytes(Path(QStringLiteral("cut.wav")), ReadBytes(Path(QStringLiteral("quiet.wav"))).left(30));
  const struct {
    QString file;
    QString message;
  } cases[] = {
      {QStringLiteral("quiet.wav"), QStringLiteral("データが正しくありません。")},
      {QStringLiteral("cut.wav"), QStringLiteral("録音を最後まで読めませんでした。\n") + Path(QStringLiteral("cut.wav")) +
                                      QStringLiteral(": Error in WAV file. No 'data' chunk marker")},
  };
  for (const auto& c : cases) {
    ui.events.clear();
    Script script(ui);
    script.Then<MrvOpSv>([&c](MrvOpSv& chooser) {
      chooser.NowFile->setText(c.file);
      chooser.OkFile->click();
    });
    main->OpenComd->click();
    EXPECT_EQ(ui.events, (std::vector<QString>{QStringLiteral("show:MrvOpSv"), QStringLiteral("beep"),
                                               QStringLiteral("message:") + c.message}))
        << c.file.toStdString();
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(main->OpenComd->isEnabled());
  }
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
    r.Command2->click();
  });
  main->OpenComd->click();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("frames.txt"))), received.toLatin1());
  ui.Restart();
}

}  // namespace
}  // namespace mrv::testing
