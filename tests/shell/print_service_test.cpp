// The print service: the dialog's settings, and text printed through the
// real printer path into a PDF that pdftotext reads back.
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include "shell/services/print_service.h"
#include "shell_test_support.h"

namespace mrv::testing {
namespace {

// The words of a text: what survives any layout of the printed page.
QStringList Words(const QString& text) {
  // Without Unicode properties, \s matches no wide blank, so U+3000 is listed as well. The form
  // feeds that pdftotext puts between pages count as \s.
  static const QRegularExpression blanks(QStringLiteral("[\\s\u3000]+"));
  return text.split(blanks, Qt::SkipEmptyParts);
}

class PrintTest : public ShellFixture {
 protected:
  // Prints `text` after a confirmed dialog; returns what pdftotext reads.
  QString PrintAndRead(const QString& text) {
    // The path and the answer must be set before the dialog is asked.
    ui.pdfPath = Path(QStringLiteral("out.pdf"));
    ui.printAnswers = {true};
    EXPECT_TRUE(ShowPrintDialog(ui));
    PrintText(ui, text);
    return PdfText(ui.pdfPath);
  }

  static int PdfPages(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(process.waitForFinished(20000));
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const QRegularExpressionMatch match = pages.match(QString::fromUtf8(process.readAllStandardOutput()));
    // -1 matches no expected page count, so output without a "Pages:" line fails the caller's
    // check.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }

  QString PdfText(const QString& pdf) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
      // The failure is recorded here because APictureFillsOnePage expects empty text and would
      // otherwise pass without the tool.
      ADD_FAILURE() << "pdftotext is missing (poppler-utils)";
      return {};
    }
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(20000));
    return QString::fromUtf8(process.readAllStandardOutput());
  }
};

TEST_F(PrintTest, TheDialogIsAskedForOneCopyWithoutSelectionOrFile) {
  ui.printAnswers = {false};
  EXPECT_FALSE(ShowPrintDialog(ui));
  ASSERT_EQ(ui.printDialogs.size(), 1u);
  EXPECT_TRUE(ui.printDialogs[0].noSelection);
  EXPECT_TRUE(ui.printDialogs[0].disablePrintToFile);
  EXPECT_EQ(ui.printDialogs[0].copies, 1);
}

TEST_F(PrintTest, EveryLineIsPrintedInOrderOverAsManyPagesAsItNeeds) {
  QString text;
  for (int i = 1; i <= 250; ++i) text += QStringLiteral("行%1\u3000ＣＷ テレメトリ line-%1\r\n").arg(i);
  const QString printed = PrintAndRead(text);
  EXPECT_EQ(Words(printed), Words(text));
  EXPECT_GE(PdfPages(ui.pdfPath), 3) << "250 lines fill more than two pages";
}

TEST_F(PrintTest, ALineWiderThanThePageGoesOnInTheNextLine) {
  QString line;
  // Forty groups of ten characters, "00-abcdef " to "39-abcdef ", make one line of 400.
  for (int i = 0; i < 40; ++i) line += QStringLiteral("%1-abcdef ").arg(i, 2, 10, QLatin1Char('0'));
  const QString printed = PrintAndRead(line + QStringLiteral("\r\nend\r\n"));
  QString joined = Words(printed).join(QString());
  // Wrapping may cut a group in two, so both sides are compared with their blanks taken out.
  EXPECT_EQ(joined, Words(line + QStringLiteral("end")).join(QString()));
}

TEST_F(PrintTest, APictureFillsOnePage) {
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // The temporary painter ends with this statement, so the picture is no longer being painted when
  // it is printed.
  QPainter(&picture).drawText(10, 50, QStringLiteral("GRAPH"));
  ui.pdfPath = Path(QStringLiteral("picture.pdf"));
  ui.printAnswers = {true};
  ASSERT_TRUE(ShowPrintDialog(ui));
  PrintPicture(ui, picture);
  EXPECT_TRUE(ReadBytes(ui.pdfPath).startsWith("%PDF"));
  EXPECT_EQ(PdfPages(ui.pdfPath), 1);
  // The letters of "GRAPH" reach the PDF as pixels, which pdftotext cannot read back as words.
  EXPECT_EQ(Words(PdfText(ui.pdfPath)), QStringList{});  // a picture, no text
}

}  // namespace
}  // namespace mrv::testing
