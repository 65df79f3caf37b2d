// The Qt user-interface services: message boxes, the print dialog, ending
// the program, the current directory, the drives and the busy pointer.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStorageInfo>
#include <QTimer>

#include "render/fonts.h"
#include "shell/ui/drive_roots.h"
#include "shell/ui/qt_translations.h"
#include "shell/ui/qt_ui.h"
#include "shell/ui/recording_ui.h"
#include "shell_test_support.h"

namespace mrv::ui {
namespace {

// The real services, with a way back after EndProgram.
class TestQtUi : public QtUi {
 public:
  TestQtUi() { RecordingUi::ResetEventLoops(); }
  ~TestQtUi() override {
    ClearEnding();
    RecordingUi::ResetEventLoops();
  }
};

// Runs `act` on the topmost modal window once it is up.
void WhenShown(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act = std::move(act)] { act(QApplication::activeModalWidget()); });
}

TEST(QtUiTest, MessageBoxHasNoIconAndTellsYesFromNo) {
  struct Case {
    const char* label;
    Buttons buttons;
    QMessageBox::StandardButtons offered;
    int press;  // button to press, or 0 for Esc
    Answer answer;
  };
  const Case cases[] = {
      {"OK", Buttons::Ok, QMessageBox::Ok, QMessageBox::Ok, Answer::Ok},
      {"Yes", Buttons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Answer::Yes},
      {"No", Buttons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Answer::No},
      {"Esc", Buttons::YesNo, QMessageBox::Yes | QMessageBox::No, 0, Answer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestQtUi ui;
    bool seen = false;
    WhenShown([&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      // The Japanese face of the program, and the text fits the box.
      EXPECT_EQ(box->font().family(), render::UiFontFamily());
      EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text()));
      EXPECT_EQ(box->windowTitle(), QStringLiteral("moruvex2"));
      EXPECT_EQ(box->text(), QStringLiteral("上書き保存しますか？"));
      EXPECT_EQ(box->standardButtons(), c.offered);
      if (c.press) {
        box->button(static_cast<QMessageBox::StandardButton>(c.press))->click();
      } else {
        QTest::keyClick(box, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(ui.MessageBox(QStringLiteral("moruvex2"), QStringLiteral("上書き保存しますか？"), c.buttons), c.answer);
    EXPECT_TRUE(seen);
    EXPECT_EQ(ui.ModalDepth(), 0);
  }
}

// Qt's own texts are Japanese once its translations are in: the buttons of a
// question, the raw-data box's context menu, the print dialog.
TEST(QtTranslationsTest, QtsOwnTextsSpeakJapanese) {
  ASSERT_TRUE(InstallQtTranslations());
  TestQtUi ui;
  QStringList buttons;
  WhenShown([&](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr);
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No}) buttons << box->button(b)->text();
    box->button(QMessageBox::No)->click();
  });
  ui.MessageBox(QStringLiteral("moruvex2"), QStringLiteral("上書き保存しますか？"), Buttons::YesNo);
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}));

  QPlainTextEdit box;
  box.setReadOnly(true);
  box.setPlainText(QStringLiteral("HI HI"));
  std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
  QStringList entries;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) entries << action->text();
  }
  ASSERT_EQ(entries.size(), 2) << entries.join('|').toStdString();
  EXPECT_TRUE(entries[0].startsWith(QStringLiteral("コピー"))) << entries[0].toStdString();
  EXPECT_TRUE(entries[1].startsWith(QStringLiteral("すべてを選択"))) << entries[1].toStdString();

  QPrinter printer;
  QPrintDialog dialog(&printer);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("印刷"));
}

TEST(QtUiTest, PrintDialogOffersOneCopyNoSelectionAndNoPrintingToAFile) {
  QPrinter printer;
  printer.setCopyCount(3);
  QPrintDialog dialog(&printer);
  ApplyPrintDialogSetup(dialog, PrintDialogSetup{});
  EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
  EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
  EXPECT_EQ(printer.copyCount(), 1);
  EXPECT_EQ(printer.printRange(), QPrinter::AllPages);
  EXPECT_EQ(dialog.font().family(), render::UiFontFamily());
}

TEST(QtUiTest, ACancelledOrUnshowablePrintDialogIsFalse) {
  TestQtUi ui;
  bool shown = false;
  WhenShown([&](QWidget* window) {
    if (auto* dialog = qobject_cast<QPrintDialog*>(window)) {
      shown = true;
      dialog->reject();
    }
  });
  EXPECT_FALSE(ui.ShowPrintDialog(ui.Printer(), PrintDialogSetup{}));
  // Without any printer, and with printing to a file ruled out, there is no
  // dialog to show.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    EXPECT_FALSE(shown);
  }
  QApplication::processEvents();
}

TEST(QtUiTest, EndProgramReturnsEveryModalShowingAndShowsNothingAfterwards) {
  TestQtUi ui;
  QWidget main;
  main.show();
  QDialog outer;
  QDialog inner;
  bool afterInner = false;
  WhenShown([&](QWidget*) {
    WhenShown([&](QWidget*) { ui.EndProgram(); });
    EXPECT_EQ(ui.ShowModal(inner), QDialog::Rejected);
    afterInner = true;
    EXPECT_TRUE(ui.Ending());
  });
  EXPECT_EQ(ui.ShowModal(outer), QDialog::Rejected);
  EXPECT_TRUE(afterInner);
  EXPECT_EQ(ui.ModalDepth(), 0);
  EXPECT_FALSE(main.isVisible());
  EXPECT_FALSE(outer.isVisible());
  // Nothing more is shown, nothing waits for the user.
  QDialog later;
  EXPECT_EQ(ui.ShowModal(later), QDialog::Rejected);
  EXPECT_FALSE(later.isVisible());
  EXPECT_EQ(ui.MessageBox(QStringLiteral("moruvex2"), QStringLiteral("?"), Buttons::YesNo), Answer::No);
  EXPECT_FALSE(ui.ShowPrintDialog(ui.Printer(), PrintDialogSetup{}));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtUiTest, CurrentDirectoryIsProcessWide) {
  TestQtUi ui;
  const QString home = QDir::currentPath();
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).canonicalPath();
  mrv::testing::WriteBytes(path + QStringLiteral("/f.txt"), "here");
  ASSERT_TRUE(ui.SetCurrentDirectory(path));
  EXPECT_EQ(ui.CurrentDirectory(), path);
  EXPECT_EQ(mrv::testing::ReadBytes(QStringLiteral("f.txt")), "here");
  EXPECT_FALSE(ui.SetCurrentDirectory(path + QStringLiteral("/missing")));
  EXPECT_EQ(ui.CurrentDirectory(), path);
  QDir::setCurrent(home);
}

// The drive list shows what a file manager shows: of a machine's mounts,
// the root, the home folder and the mounts a user makes or plugs in.
TEST(DriveRootsTest, TheRootHomeRemovableMediaAndUserMountsButNoPseudoOrBindMounts) {
  const QString mountinfo = QStringLiteral(
      "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
      "27 32 0:25 / /sys rw,relatime - sysfs sysfs rw\n"
      "28 32 0:9 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
      "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "33 32 0:29 / /tmp rw,nosuid shared:5 - tmpfs tmpfs rw\n"
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n"
      // another program's sandbox: its own /proc and a folder bound again
      "50 32 0:44 / /tmp/sandbox/root/proc rw,relatime - proc proc rw\n"
      "51 32 254:0 /tmp/.X11-unix /tmp/sandbox/root/tmp/.X11-unix rw,relatime - ext4 /dev/vda rw\n"
      "52 32 254:0 /home/ann/work /mnt/work rw,relatime - ext4 /dev/vda rw\n"
      // the root file system mounted once more, whole
      "53 32 254:0 / /mnt/again rw,relatime - ext4 /dev/vda rw\n"
      // removable media, a network share, user mounts
      "60 32 8:17 / /media/ann/USB\\040STICK rw,nosuid shared:40 - vfat /dev/sdb1 rw\n"
      "61 32 8:33 / /run/media/ann/CARD rw,nosuid - exfat /dev/sdc1 rw\n"
      "62 32 8:49 / /run/media/bob/THEIRS rw,nosuid - exfat /dev/sdd1 rw\n"
      "63 32 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n"
      "64 32 0:51 / /home/ann/remote rw,nosuid - fuse.sshfs ann@host: rw\n"
      "65 32 0:52 / /home/ann/.cache/doc rw,nosuid - fuse.portal portal rw\n"
      "66 32 0:53 / /home/ann/.hidden/disk rw - ext4 /dev/sde1 rw\n"
      "67 32 0:54 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
      "68 32 8:2 / /boot rw,relatime - ext4 /dev/sda2 rw\n");
  EXPECT_EQ(ShownDriveRoots(mountinfo, QStringLiteral("/home/ann"), QStringLiteral("ann")),
            (QStringList{"/", "/home/ann", "/home/ann/remote", "/media/ann/USB STICK", "/mnt/nas",
                         "/run/media/ann/CARD"}));
  // Without a home folder or a mount table: the root alone.
  EXPECT_EQ(ShownDriveRoots(QString(), QString(), QString()), (QStringList{"/"}));
  EXPECT_EQ(ShownDriveRoots(QStringLiteral("not a mount table\n"), QStringLiteral("/"), QString()),
            (QStringList{"/"}));
}

TEST(QtUiTest, DrivesOfThisMachineBeginWithTheRootAndHome) {
  TestQtUi ui;
  const QStringList drives = ui.DriveRoots();
  ASSERT_GE(drives.size(), 1);
  EXPECT_EQ(drives.front(), QStringLiteral("/"));
  EXPECT_EQ(drives.count(QStringLiteral("/")), 1);
  if (QDir::homePath() != QLatin1String("/")) {
    EXPECT_EQ(drives.value(1), QDir::cleanPath(QDir::homePath()));
  }
  for (const QString& drive : drives) {
    EXPECT_FALSE(drive.startsWith(QLatin1String("/proc")) || drive.startsWith(QLatin1String("/sys"))) << drive.toStdString();
  }
}

TEST(QtUiTest, BusyPointerAndBack) {
  TestQtUi ui;
  QWidget window;
  ui.SetBusy(window, true);
  EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
  ui.SetBusy(window, false);
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace mrv::ui
