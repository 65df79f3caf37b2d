/*
 * Sends a text or a picture to the printer that the UI services hold, the same one the print
 * dialog sets up. PrintText splits the text into lines, cuts each to the page width with
 * FittingLength and starts a new page when the next piece would not fit. PrintPicture scales one
 * image onto one page. Both return without printing when the painter cannot begin.
 */
#include "shell/services/print_service.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include "render/fonts.h"

namespace mrv {

bool ShowPrintDialog(ui::UiServices& ui) { return ui.ShowPrintDialog(ui.Printer(), ui::PrintDialogSetup{}); }

namespace {
// The longest start of `line` that fits into `width`, at least one character.
qsizetype FittingLength(const QFontMetrics& metrics, const QString& line, int width) {
  // With width 100 and characters 30 wide the result is 3, as a fourth would reach 120. Taking at
  // least one character is what lets PrintText's loop end on a very narrow page.
  qsizetype length = 0;
  int advance = 0;
  while (length < line.size()) {
    const qsizetype next = line.at(length).isHighSurrogate() && length + 1 < line.size() ? 2 : 1;
    advance += metrics.horizontalAdvance(line.mid(length, next));
    if (advance > width && length > 0) break;
    length += next;
  }
  return length;
}
}  // namespace

void PrintText(ui::UiServices& ui, const QString& text) {
  QPrinter& printer = ui.Printer();
  QPainter painter;
  if (!painter.begin(&printer)) return;
  painter.setFont(render::UiFont(kPrintPoints));
  const QFontMetrics metrics = painter.fontMetrics();
  const int width = printer.width();
  const int height = printer.height();
  const int step = metrics.lineSpacing();
  int y = 0;
  auto printLine = [&](const QString& piece) {
    // With height 250 and step 100, pieces go to 0 and 100 and the third opens a new page. The
    // test on y avoids an empty page before a line taller than the page.
    if (y > 0 && y + step > height) {
      printer.newPage();
      y = 0;
    }
    painter.drawText(0, y + metrics.ascent(), piece);
    y += step;
  };
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = text.split(lineEnd);
  // The text's last line end closes its last line; it starts no further one.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  for (const QString& line : lines) {
    QString rest = line;
    // The body runs once even for an empty line, which has to take up its height.
    do {
      const qsizetype length = FittingLength(metrics, rest, width);
      printLine(rest.left(length));
      rest.remove(0, length);
    } while (!rest.isEmpty());
  }
  painter.end();
}

void PrintPicture(ui::UiServices& ui, const QImage& picture) {
  QPrinter& printer = ui.Printer();
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // Smaller pictures are enlarged too: 400 by 300 on a page of 1000 by 1500 becomes 1000 by 750.
  const QSize size = picture.size().scaled(printer.width(), printer.height(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(QPoint(0, 0), size), picture);
  painter.end();
}

}  // namespace mrv
