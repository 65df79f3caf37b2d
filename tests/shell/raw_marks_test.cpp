// The marks of the raw-data box: groups that are not two hexadecimal digits,
// short lines and lines not decoded, painted over the unchanged text.
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>

#include "decode/decode_run.h"
#include "shell/raw_marks.h"
#include "shell/ui/controls.h"
#include "shell_test_support.h"

namespace mrv::testing {
namespace {

// One mark as the box holds it: line, first column and length (UTF-16 units
// within the line, -1 to the end of the text), and what kind.
struct Mark {
  int line, column, length;
  char kind;  // 'b' bad group, 's' short line, 'g' grey (not decoded)
  friend bool operator==(const Mark&, const Mark&) = default;
};
void PrintTo(const Mark& m, std::ostream* out) {
  *out << "{" << m.line << "," << m.column << "," << m.length << ",'" << m.kind << "'}";
}

// A box showing `bytes` as the results window shows a decoded file, marked.
struct MarkedBox {
  explicit MarkedBox(const QByteArray& bytes) {
    NoProgress progress;
    const DecodeResult result = DecodeTlmBytes(store, bytes.toStdString(), progress);
    EXPECT_TRUE(result.accepted);
    raw = QString::fromStdString(result.rawText);
    box.setPlainText(ui::ShownText(raw));
    notes = MakeReadNotes(result.rawText, result.frames, store.DataLines);
    MarkRawText(box, notes);
  }

  std::vector<Mark> Marks() const {
    std::vector<Mark> marks;
    for (const QTextEdit::ExtraSelection& s : box.extraSelections()) {
      const QTextBlock block = box.document()->findBlock(s.cursor.selectionStart());
      const int column = s.cursor.selectionStart() - block.position();
      char kind = '?';
      int length = s.cursor.selectionEnd() - s.cursor.selectionStart();
      if (s.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
        kind = 'b';
        EXPECT_EQ(s.format.background().color(), kBadGroupGround);
        EXPECT_EQ(s.format.underlineColor(), kBadGroupInk);
      } else if (s.format.boolProperty(QTextFormat::FullWidthSelection)) {
        kind = 's';
        EXPECT_EQ(length, 0);
      } else if (s.format.foreground().color() == kNotDecodedInk) {
        kind = 'g';
        EXPECT_EQ(s.cursor.selectionEnd(), box.document()->characterCount() - 1);
        length = -1;
      }
      marks.push_back({block.blockNumber(), column, length, kind});
    }
    return marks;
  }

  TelemetryStore store;
  QString raw;
  ReadNotes notes;
  QPlainTextEdit box;
};

QByteArray Lines(const std::vector<QByteArray>& lines) {
  QByteArray bytes;
  for (const QByteArray& line : lines) bytes += line + "\r\n";
  return bytes;
}

TEST(RawMarks, EachFileGetsTheMarksOfWhatWasNotRead) {
  std::vector<QByteArray> sixty(60, kLine1);
  const QByteArray lower = QByteArray(kLine1).toLower();
  // A received frame with groups that were not heard, and a wide letter.
  const QByteArray received = "HI HI A6 ?? 81 7? 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF";
  const QByteArray wide = QString::fromUtf8("HI HI 𝐀6 Ａ7 81").toUtf8();
  struct Case {
    const char* what;
    QByteArray bytes;
    std::vector<Mark> marks;
    const char* secondNote;  // the tooltip of the second line
  };
  const Case cases[] = {
      {"clean, lower case", Lines({kLine0, lower}), {}, ""},
      {"junk line", Lines({kLine0, "wxyz", kLine2}), {{1, 0, 0, 's'}},
       "23 個の数のうち 23 個が足りません。足りない数は 0 として解析しました。"},
      {"received frame", Lines({kLine0, received}), {{1, 9, 2, 'b'}, {1, 15, 2, 'b'}},
       "16進数２桁でない数が 2 個あります。16進数でない文字は 0 として解析しました。"},
      // 𝐀 is one character of two UTF-16 units; the short line gets its ground too.
      {"wide letters", Lines({kLine0, wide}), {{1, 0, 0, 's'}, {1, 6, 3, 'b'}, {1, 10, 2, 'b'}},
       "16進数２桁でない数が 2 個あり、23 個の数のうち 20 個が足りません。16進数でない文字と足りない数は 0 "
       "として解析しました。"},
      {"empty third line", Lines({kLine0, kLine1, "", kLine2}), {{2, 0, -1, 'g'}}, ""},
      {"sixty lines", Lines(sixty), {{50, 0, -1, 'g'}}, ""},
  };
  for (const Case& c : cases) {
    MarkedBox marked(c.bytes);
    EXPECT_EQ(marked.Marks(), c.marks) << c.what;
    EXPECT_EQ(RawLineNote(marked.notes, 1), QString::fromUtf8(c.secondNote)) << c.what;
    // The text stays the file's lines: selecting all and copying gives them.
    EXPECT_EQ(marked.box.toPlainText(), ui::ShownText(marked.raw)) << c.what;
    marked.box.selectAll();
    marked.box.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), ui::ShownText(marked.raw)) << c.what;
  }
}

TEST(RawMarks, ANewFileReplacesTheMarksAndTheLineTellsWhatItsMarkMeans) {
  MarkedBox marked(Lines({kLine0, "wxyz", "", kLine2}));
  EXPECT_EQ(marked.Marks(), (std::vector<Mark>{{1, 0, 0, 's'}, {2, 0, -1, 'g'}}));
  EXPECT_EQ(RawLineNote(marked.notes, 0), QString());
  EXPECT_EQ(RawLineNote(marked.notes, 1),
            QStringLiteral("23 個の数のうち 23 個が足りません。足りない数は 0 として解析しました。"));
  EXPECT_EQ(RawLineNote(marked.notes, 2),
            QStringLiteral("空白行です。ここで解析が終わり、これより後の行は解析されません。"));
  EXPECT_EQ(RawLineNote(marked.notes, 3), QStringLiteral("空白行より後の行なので、解析されません。"));
  EXPECT_EQ(RawLineNote(marked.notes, 4), QString());

  // The tooltip of the line under the pointer.
  marked.box.resize(600, 200);
  marked.box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&marked.box));
  const QRect second = marked.box.cursorRect(QTextCursor(marked.box.document()->findBlockByNumber(1)));
  QHelpEvent help(QEvent::ToolTip, second.center(), marked.box.viewport()->mapToGlobal(second.center()));
  QApplication::sendEvent(marked.box.viewport(), &help);
  EXPECT_EQ(QToolTip::text(), RawLineNote(marked.notes, 1));
  QToolTip::hideText();

  // A clean file in the same box: no marks, no tooltips.
  marked.box.setPlainText(QString::fromLatin1(kLine0));
  MarkRawText(marked.box, MakeReadNotes(std::string(kLine0) + "\r\n", 1, 1));
  EXPECT_TRUE(marked.box.extraSelections().isEmpty());
  EXPECT_EQ(marked.box.findChildren<QObject*>(QStringLiteral("RawLineTips")).size(), 0);
}

}  // namespace
}  // namespace mrv::testing
