// The archive window on real archives in temporary folders: files added
// through its button, the passes in time order, the trend zoomed by a drag
// and shown whole by a double click, and an archive that is no archive.
#include "archive/window/archive_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

#include "archive/window/trend_widget.h"
#include "tests/support/sample_lines.h"
#include "tests/support/temp_dir.h"

namespace mrv::archive {
namespace {

using test::TempDir;

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(ArchiveWindow, FilesAddedShowAsPassesAndTheirTrend) {
  TempDir dir;
  const QStringList files = {
      Q(dir.Write("SDRSharp_20230716_120000Z_435795000Hz_AF.txt", test::kSampleLine2 + "\r\n" + test::kSampleLine3 + "\r\n")),
      Q(dir.Write("SDRSharp_20230115_093012Z_435795000Hz_AF.txt", test::kSampleLine1 + "\r\n")),
      Q(dir.Write("SDRSharp_20240301_000000Z_435795000Hz_AF.txt", test::kThreeSampleLines)),
      Q(dir.Write("notes.txt", "not telemetry\r\n")),
  };
  ArchiveWindow window(Q(dir.File("a.sqlite")), [&](QWidget&) { return files; });
  window.show();
  QTest::mouseClick(window.findChild<QPushButton*>("add"), Qt::LeftButton);

  auto* passes = window.findChild<QTableWidget*>("passes");
  ASSERT_EQ(passes->rowCount(), 3);
  EXPECT_EQ(passes->item(0, 0)->text(), "2023-01-15 09:30:12Z");  // oldest first
  EXPECT_EQ(passes->item(1, 1)->text(), "2");
  EXPECT_NE(passes->item(0, 0)->toolTip().indexOf("SDR#"), -1);
  auto* status = window.findChild<QLabel*>("status");
  EXPECT_NE(status->text().indexOf("notes.txt"), -1) << status->text().toStdString();
  // The same files again add nothing.
  EXPECT_EQ(window.AddFiles(files), 0);
  EXPECT_EQ(passes->rowCount(), 3);

  auto* trend = window.findChild<TrendWidget*>("trend");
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

  window.findChild<QComboBox*>("item")->setCurrentIndex(8);
  if (const char* shot = std::getenv("MRV_ARCHIVE_SHOT")) {
    window.resize(820, 640);
    QTest::qWait(100);
    window.grab().save(QString::fromLocal8Bit(shot));
  }
}

TEST(ArchiveWindow, AFileThatIsNoArchiveIsLeftAloneAndNothingCanBeAdded) {
  TempDir dir;
  const std::string path = dir.Write("a.sqlite", "my notes\n");
  ArchiveWindow window(Q(path), [](QWidget&) { return QStringList(); });
  EXPECT_FALSE(window.findChild<QPushButton*>("add")->isEnabled());
  EXPECT_NE(window.findChild<QLabel*>("status")->text().indexOf("not an archive"), -1);
  EXPECT_EQ(window.findChild<QTableWidget*>("passes")->rowCount(), 0);
  EXPECT_EQ(test::ReadAll(path), "my notes\n");
}

}  // namespace
}  // namespace mrv::archive
