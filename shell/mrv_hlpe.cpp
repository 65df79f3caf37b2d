/*
 * Shows how received data must be laid out, as sample lines on a coloured panel with the OK button
 * below it. The labels, outline and rules are children of the panel and measured from its corner;
 * the button belongs to the dialog. The figures in the texts depend on each other: 23 numbers a
 * line make 46 for two lines and 1150 for fifty, so change them together.
 */
#include "shell/mrv_hlpe.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "shell/ui/window_setup.h"

namespace mrv {

namespace {
const QColor kLightYellow(255, 255, 192);

// The panel's lines, in twips within the panel.
constexpr HelpDialog::LineRow kLines[] = {
    {"Line1", 300, 7500, 1170},
    {"Line2", 300, 7500, 1500},
    {"Line3", 300, 7440, 2160},
    {"Line4", 300, 7500, 2640},
};
}  // namespace

MrvHlpe::MrvHlpe(QWidget* parent) : HelpDialog(parent, QStringLiteral("moruvex2 ヘルプ"), 8430, 4695, 9) {
  setObjectName(QStringLiteral("MrvHlpe"));
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Picture1"));
  FillBackground(panel, kLightYellow);
  ui::PlaceTwips(panel, 240, 240, 7935, 3795);

  // name, text, left, top, width, height (twips within the panel), points, bold, alignment, wrap
  const LabelRow labels[] = {
      {"Label1", QStringLiteral("受信データの加工例"), 2880, 360, 2055, 255, 0, false, Align::Centre},
      {"Label2", QStringLiteral("１行(23個の二桁の16進数)の場合  (sample0.txt)"), 300, 900, 4815, 255, 0},
      {"Label3", QStringLiteral("HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF"),
       360, 1260, 7170, 255, 0},
      {"Label4", QStringLiteral("２行(46個の二桁の16進数)の場合\u3000(sample1.txt)"), 300, 1920, 4815, 255, 0},
      {"Label5", QStringLiteral("HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F"),
       360, 2220, 7170, 255, 0},
      {"Label6", QStringLiteral("HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F"),
       360, 2400, 7170, 255, 0},
      {"Label7",
       QStringLiteral("\u3000衛星から得られたデータを、このように空白行のないように編集加工して下さい。"
                      "データ解析は、50行（1150個の二桁の16進数）まで処理が可能です。"
                      "詳細については  moruvex2.txt を参照して下さい。"),
       360, 3000, 6975, 630, 0, false, Align::Left, true},
  };
  // Each label gets the panel's own colour, so its rectangle does not stand out.
  for (const LabelRow& row : labels) FillBackground(AddLabel(panel, row), kLightYellow);

  AddOutline(panel, "Shape1", 2880, 300, 2175, 285);
  // The rules go in pairs: 1170 and 1500 for the one-line sample Label3, 2160 and 2640 for the two
  // lines Label5 and Label6.
  for (const LineRow& line : kLines) AddHorizontalLine(panel, line);

  // Measured from the window: the panel ends at 240 + 3795 = 4035, so a top of 4200 clears it.
  AddOkButton(7320, 4200, 855, 375, 9.75);
  FinishLayout();
}

}  // namespace mrv
