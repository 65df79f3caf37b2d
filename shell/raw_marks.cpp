/*
 * Turns the reading notes of a file into painted marks and tooltips over a plain text box, leaving
 * the text itself unchanged. MarkRawText walks the notes and the text blocks in step, so note n
 * has to describe block n. It hands the collected marks to the box in one call and, when there are
 * any, leaves a LineTips object on the box with its own copy of the notes. From then on a tooltip
 * request goes through LineTips to RawLineNote, which looks the line up by its block number.
 */
#include "shell/raw_marks.h"

#include <QEvent>
#include <QHelpEvent>
#include <QList>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

#include "decode/telemetry_store.h"

namespace mrv {

namespace {

// The telemetry groups of a line, after "HI HI".
constexpr int kGroupsALine = kCols - 2;

// The UTF-16 offset in `text` of character (code point) `chars`.
int Utf16Offset(const QString& text, int chars) {
  // Walks by code point and counts a surrogate pair as two units: with one pair at the start of
  // the text, chars 2 gives offset 3. Past the end it stops at text.size().
  int offset = 0;
  for (int i = 0; i < chars && offset < text.size(); ++i) {
    offset += text.at(offset).isHighSurrogate() && offset + 1 < text.size() ? 2 : 1;
  }
  return offset;
}

QTextEdit::ExtraSelection Selection(const QTextCursor& cursor, const QTextCharFormat& format) {
  QTextEdit::ExtraSelection selection;
  selection.cursor = cursor;
  selection.format = format;
  return selection;
}

QTextCharFormat BadGroupFormat() {
  QTextCharFormat format;
  format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  format.setUnderlineColor(kBadGroupInk);
  format.setBackground(kBadGroupGround);
  return format;
}

// Keeps the notes of the box for the tooltip of the line under the pointer.
class LineTips final : public QObject {
 public:
  LineTips(QPlainTextEdit& box, ReadNotes notes) : QObject(&box), box_(box), notes_(std::move(notes)) {
    setObjectName(QStringLiteral("RawLineTips"));
    box.viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = RawLineNote(notes_, box_.cursorForPosition(help->pos()).blockNumber());
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, box_.viewport());
    }
    return true;
  }

 private:
  QPlainTextEdit& box_;
  ReadNotes notes_;
};

// A decoded line's note: the groups present but not two hexadecimal digits,
// and the groups missing at the end of a short line, each told as what it is.
QString BadGroupsNote(int bad, int missing) {
  const QString groups = QString::number(kGroupsALine);
  // With bad 2 and missing 3 the note tells of 2 malformed groups and of 3 missing out of 23; the
  // cases below tell only the one that applies.
  if (bad > 0 && missing > 0) {
    return QStringLiteral("16進数２桁でない数が %1 個あり、%2 個の数のうち %3 個が足りません。"
                          "16進数でない文字と足りない数は 0 として解析しました。")
        .arg(bad)
        .arg(groups)
        .arg(missing);
  }
  if (bad > 0) {
    return QStringLiteral("16進数２桁でない数が %1 個あります。16進数でない文字は 0 として解析しました。").arg(bad);
  }
  if (missing > 0) {
    return QStringLiteral("%1 個の数のうち %2 個が足りません。足りない数は 0 として解析しました。").arg(groups).arg(missing);
  }
  return {};
}

}  // namespace

QString RawLineNote(const ReadNotes& notes, int index) {
  // A block that has no note gets an empty text, and LineTips then hides the tooltip.
  if (index < 0 || index >= static_cast<int>(notes.lines.size())) return {};
  const LineNote& line = notes.lines[static_cast<std::size_t>(index)];
  switch (line.state) {
    case LineState::Decoded:
      return BadGroupsNote(static_cast<int>(line.badGroups.size()), line.missingGroups);
    case LineState::StopLine:
      return line.empty ? QStringLiteral("空白行です。ここで解析が終わり、これより後の行は解析されません。")
                        : QStringLiteral("４文字に満たない行です。ここで解析が終わり、これより後の行は解析されません。");
    case LineState::AfterStop:
      return notes.stopEmpty ? QStringLiteral("空白行より後の行なので、解析されません。")
                             : QStringLiteral("４文字に満たない行より後の行なので、解析されません。");
    case LineState::Beyond50:
      return QStringLiteral("51行目から後の行は解析されません（解析は50行まで）。");
  }
  return {};
}

void MarkRawText(QPlainTextEdit& box, const ReadNotes& notes) {
  // An earlier file's LineTips would go on answering from its old notes. The class has no
  // Q_OBJECT, so the object name set in its constructor is what finds it.
  delete box.findChild<LineTips*>(QStringLiteral("RawLineTips"), Qt::FindDirectChildrenOnly);
  QList<QTextEdit::ExtraSelection> marks;
  const QTextCharFormat bad = BadGroupFormat();
  QTextCharFormat shortLine;
  shortLine.setBackground(kShortLineGround);
  shortLine.setProperty(QTextFormat::FullWidthSelection, true);

  QTextBlock block = box.document()->begin();
  for (const LineNote& line : notes.lines) {
    if (!block.isValid()) break;
    if (line.state != LineState::Decoded) {
      // The lines not decoded are the last ones: one grey stretch to the end.
      QTextCursor rest(block);
      rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      QTextCharFormat grey;
      grey.setForeground(kNotDecodedInk);
      marks << Selection(rest, grey);
      break;
    }
    // A cursor without a selection is enough, as FullWidthSelection paints the whole line. It goes
    // into the list before the line's group marks, which are to show on top of it.
    if (line.missingGroups > 0) marks << Selection(QTextCursor(block), shortLine);
    const QString text = block.text();
    for (const CharRange& group : line.badGroups) {
      // The notes count characters while QTextCursor counts UTF-16 units, so both ends are
      // converted before block.position() is added.
      const int start = Utf16Offset(text, group.start);
      const int end = Utf16Offset(text, group.start + group.length);
      QTextCursor cursor(block);
      cursor.setPosition(block.position() + start);
      cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
      marks << Selection(cursor, bad);
    }
    block = block.next();
  }
  box.setExtraSelections(marks);
  if (!marks.isEmpty()) new LineTips(box, notes);
}

}  // namespace mrv
