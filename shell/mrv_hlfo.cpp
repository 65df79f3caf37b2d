/*
 * Builds a fixed page of text from tables of coordinates in twips. The base class receives the
 * title, size and point size, then a framed heading, the body labels, two rules and the OK button
 * are added. FinishLayout comes last, when all of these exist. The version shown is taken from
 * kVersionText, so it needs no edit here.
 */
#include "shell/mrv_hlfo.h"

#include <QFrame>

#include "mrv_version.h"
#include "shell/ui/messages.h"
#include "shell/ui/window_setup.h"

namespace mrv {

namespace {
// The last figure is the height in the window: 4020 and 5160 enclose Label5 to Label8, which run
// from 4140 to 4860 + 255 = 5115.
constexpr HelpDialog::LineRow kLines[] = {
    {"Line1", 1440, 5880, 4020},
    {"Line2", 1440, 5880, 5160},
};
}  // namespace

MrvHlfo::MrvHlfo(QWidget* parent) : HelpDialog(parent, QStringLiteral("moruvex2"), 7380, 6105, 9.75) {
  setObjectName(QStringLiteral("MrvHlfo"));
  QFrame* frame = AddFrame(1140, 240, 5055, 555);
  // Placed within the frame, not the window: 240 + 4575 + 240 gives the frame's width of 5055, so
  // the centred heading has equal margins.
  AddLabel(frame, {"Label1", QStringLiteral("衛星FO-29 ＣＷテレメトリ解析プログラム"), 240, 240, 4575, 285, 9.75,
                   true, Align::Centre});

  // name, text, left, top, width, height (twips), points, bold, alignment, wrap
  const LabelRow labels[] = {
      {"Label2", QStringLiteral("moruvex2"), 2220, 1200, 2895, 255, 10.5, true, Align::Centre},
      {"Label3", QStringLiteral("Version ") + ui::FromUtf8(kVersionText) + QStringLiteral("  moruvex2 project"), 1500, 1860, 4095, 255, 9, false, Align::Centre},
      {"Label4",
       QStringLiteral("1996年(平成8年)8月17日に打ち上げられた、日本の人工衛星FO-29 から送信されるＣＷテレメトリ"
                      "（太陽電池パネルの温度、発生電流、送信電力、姿勢などの、衛星の状態を表すデータ)"
                      "を自動的に解析するプログラムです｡ "),
       1440, 2640, 4575, 975, 9, false, Align::Left, true},
      // Where to read more: the accompanying document, the source and the
      // command-line companion. Colons line up in the fixed-pitch face.
      {"Label5", QStringLiteral("制作\u3000\u3000\u3000：moruvex2 project"), 1680, 4140, 4335, 255, 9},
      {"Label6", QStringLiteral("説明書\u3000\u3000：moruvex2.txt"), 1680, 4380, 4335, 255, 9},
      {"Label7", QStringLiteral("ソース\u3000\u3000：同梱の README を参照"), 1680, 4620, 4335, 255, 9},
      {"Label8", QStringLiteral("コマンド版：moruvex2-cli --help"), 1680, 4860, 4335, 255, 9},
  };
  for (const LabelRow& row : labels) AddLabel(this, row);
  for (const LineRow& line : kLines) AddHorizontalLine(this, line);

  AddOkButton(6240, 5460, 855, 375, 9.75);
  FinishLayout();
}

}  // namespace mrv
