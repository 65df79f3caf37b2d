// Window details as a new user meets them: the product entry of the menu bar
// after a decode, the indicator's first paint, Tab into the chooser's file
// list and the focus of a chooser that asks for a name, the path label of a
// long path, and the marks of the raw-data box after a real decode.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "decode/decode_run.h"
#include "render/fonts.h"
#include "shell/mrv_cntr.h"
#include "shell/mrv_decd.h"
#include "shell/mrv_indi.h"
#include "shell/services/mrv_opsv.h"
#include "shell_test_support.h"

namespace mrv::testing {
namespace {

class WindowDetails : public ShellFixture {
 protected:
  WindowDetails() {
    WriteBytes(Path(QStringLiteral("one.txt")), TelemetryText({kLine0}));
    WriteBytes(Path(QStringLiteral("two.txt")), TelemetryText({kLine0, kLine1}));
    WriteBytes(Path(QStringLiteral("marks.txt")), TelemetryText({kLine0, "wxyz", "", kLine2}));
  }
};

TEST_F(WindowDetails, TheProductEntryStaysDisabledAfterADecode) {
  MrvCntr main(context);
  main.show();
  bool disabledMeanwhile = false;
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    ClickEntry(c.File1, QStringLiteral("one.txt"));
    c.OkFile->click();
  });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    disabledMeanwhile = !main.S->menuAction()->isEnabled();
    r.close();
  });
  main.OpenComd->click();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(main.isEnabled());
  EXPECT_FALSE(main.S->menuAction()->isEnabled());
  EXPECT_FALSE(main.S->isEnabled());
  EXPECT_TRUE(main.H->menuAction()->isEnabled());
  // The menu bar speaks the program's Japanese face.
  EXPECT_EQ(main.menuBar()->font().family(), render::UiFontFamily());
  EXPECT_EQ(main.H->font().family(), render::UiFontFamily());
}

// Notes what Label2 held each time it was painted.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(QWidget* label) { label->installEventFilter(this); }
  QStringList painted;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted << static_cast<QLabel*>(object)->text();
    return false;
  }
};

// A window system that maps a new window a moment late: the first time the
// window lets events run, nothing has arrived yet.
class LateWindowSystemUi final : public ui::RecordingUi {
 public:
  void ProcessEvents() override {
    if (++calls_ > 1) RecordingUi::ProcessEvents();
  }

 private:
  int calls_ = 0;
};

TEST_F(WindowDetails, TheIndicatorPaintsItsFirstPercentageBeforeTheRunGoesOn) {
  LateWindowSystemUi late;
  MrvIndi indicator(late, nullptr);
  PaintWatch watch(indicator.Label2);
  indicator.ShowProgress(1, 1);
  EXPECT_TRUE(indicator.isVisible());
  EXPECT_TRUE(watch.painted.contains(QStringLiteral("100 %"))) << watch.painted.join(',').toStdString();
  // Never painted empty: the percentage is there when the window first shows.
  EXPECT_FALSE(watch.painted.contains(QString()));
  indicator.CloseProgress();
}

TEST_F(WindowDetails, TheIndicatorOfADisabledOwnerDoesNotLookDisabled) {
  QWidget owner;
  MrvIndi indicator(ui, &owner);
  owner.setEnabled(false);  // as the decode run holds the window below
  ASSERT_FALSE(indicator.Label1->isEnabled());
  for (QLabel* label : {indicator.Label1, indicator.Label2}) {
    const QPalette& look = label->palette();
    EXPECT_EQ(look.color(QPalette::Disabled, QPalette::WindowText), look.color(QPalette::Active, QPalette::WindowText));
  }
}

TEST_F(WindowDetails, TabIntoTheFileListChoosesNoFileTheArrowKeysDo) {
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    c.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&c));
    c.Dir1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c.Dir1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.File1);
    EXPECT_EQ(c.NowFile->text(), QString());
    for (int press = 0; press < 2; ++press) {
      QTest::keyClick(c.File1, Qt::Key_Down);
      const QListWidgetItem* current = c.File1->currentItem();
      EXPECT_FALSE(c.NowFile->text().isEmpty());
      EXPECT_EQ(c.NowFile->text(), current ? current->text() : QString());
    }
    c.NoFile->click();
  });
  MrvOpSv chooser(context, nullptr);
  chooser.Prepare(QString::fromLatin1(chooser::kOpen));
  chooser.Show();
  EXPECT_TRUE(script.Done());
}

TEST_F(WindowDetails, AChooserThatAsksForANameStartsInTheNameBox) {
  for (const char* tag : {chooser::kSave, chooser::kGraph, chooser::kOres}) {
    SCOPED_TRACE(tag);
    QWidget* focused = nullptr;
    Script script(ui);
    script.Then<MrvOpSv>([&](MrvOpSv& c) {
      c.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&c));
      focused = QApplication::focusWidget();
      c.NoFile->click();
    });
    MrvOpSv chooser(context, nullptr);
    chooser.Prepare(QString::fromLatin1(tag));
    chooser.Show();
    EXPECT_EQ(focused, chooser.NowFile);
  }
}

TEST_F(WindowDetails, ALongPathKeepsItsFileNameInSight) {
  MrvDecd results(context, nullptr);
  const QString shortPath = QStringLiteral("/tmp/one.txt");
  results.SetPath(shortPath);
  EXPECT_EQ(results.TlmFile->text(), shortPath);
  EXPECT_EQ(results.TlmFile->toolTip(), shortPath);

  const QString longPath = QStringLiteral("/home/user/受信記録/2026年/12月/fo29/pass/very/deep/folder/of/passes/") +
                           QStringLiteral("fo29-2026-12-22-pass-0815.txt");
  results.SetPath(longPath);
  EXPECT_EQ(results.Path(), longPath);
  EXPECT_EQ(results.TlmFile->toolTip(), longPath);
  const QString shown = results.TlmFile->text();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/fo29-2026-12-22-pass-0815.txt"))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LE(results.TlmFile->fontMetrics().horizontalAdvance(shown), results.TlmFile->contentsRect().width());
}

TEST_F(WindowDetails, TheRawDataBoxOfADecodedFileIsMarked) {
  MrvCntr main(context);
  main.show();
  QString shown;
  Script script(ui);
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    ClickEntry(c.File1, QStringLiteral("marks.txt"));
    c.OkFile->click();
  });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    shown = r.Text2->toPlainText();
    const QList<QTextEdit::ExtraSelection> marks = r.Text2->extraSelections();
    EXPECT_EQ(marks.size(), 2);  // the short line "wxyz", and the grey stretch from the empty line
    if (marks.size() == 2) {
      EXPECT_EQ(marks[0].cursor.block().blockNumber(), 1);
      EXPECT_EQ(marks[1].cursor.selectionStart(), static_cast<int>(std::strlen(kLine0)) + 6);
    }
    r.NoFile->click();
  });
  script.Then<MrvOpSv>([&](MrvOpSv& c) {
    ClickEntry(c.File1, QStringLiteral("two.txt"));
    c.OkFile->click();
  });
  script.Then<MrvDecd>([&](MrvDecd& r) {
    EXPECT_TRUE(r.Text2->extraSelections().isEmpty());  // a clean file: no marks
    r.close();
  });
  main.OpenComd->click();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(shown, QString::fromLatin1(kLine0) + "\nwxyz\n\n" + kLine2);
}

}  // namespace
}  // namespace mrv::testing
