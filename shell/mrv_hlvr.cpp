#include "shell/mrv_hlvr.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>

#include <algorithm>

#include "shell/ui/window_setup.h"

namespace mrv {

namespace {
struct VersionLine {
  const char* name;
  int index;  // place in the label array Label11, -1 outside it
  int top;    // twips within the frame
  const char* text;
};

// Oldest first; the two newest lines form the label array Label11.
constexpr VersionLine kHistory[] = {
    {"Label1", -1, 300, "Ver1.00 (10/ 4 '98)  ＣＷテレメトリ解析用に開発"},
    {"Label2", -1, 480, "Ver2.00 ( 6/ 9 '99)  グラフ処理改良"},
    {"Label3", -1, 660, "Ver2.01 ( 6/17 '99)  折れ線グラフ表示の追加"},
    {"Label4", -1, 840, "Ver2.02 ( 6/24 '99)  グラフ保存の修正"},
    {"Label5", -1, 1020, "Ver2.03 ( 6/26 '99)  英語版の開発"},
    {"Label6", -1, 1200, "Ver2.42 ( 7/ 4 '99)  グラフ表示の修正"},
    {"Label7", -1, 1380, "Ver2.43 (11/25 '01)  表示全体を修正"},
    {"Label11", 0, 1560, "Ver2.60 (11/ 5 '02)  小文字テレメトリにも対応"},
    {"Label11", 1, 1740, "Ver3.00 (12/27 '06)  Windows Vista に対応"},
};
constexpr int kLineLeft = 276;
constexpr int kLineWidth = 5895;
constexpr int kLineHeight = 180;  // the lines' spacing
}  // namespace

MrvHlvr::MrvHlvr(QWidget* parent)
    : HelpDialog(parent, QStringLiteral("moruvex バージョン情報"), 6825, 3150, 9) {
  setObjectName(QStringLiteral("MrvHlvr"));
  QFrame* frame = AddFrame(180, 180, 6450, 2310);

  for (const VersionLine& line : kHistory) {
    QLabel* label = AddLabel(frame, {line.name, QString::fromUtf8(line.text), kLineLeft, line.top, kLineWidth,
                                     kLineHeight, 0});
    if (line.index >= 0) label->setProperty("Index", line.index);
    // The lines stand closer than the face is high; the labels are transparent,
    // so each may reach into the next without cutting its own descenders off.
    label->resize(label->width(), std::max(label->height(), label->fontMetrics().height()));
  }

  AddOkButton(5760, 2640, 855, 375, 9.75);
  FinishLayout();
}

}  // namespace mrv
