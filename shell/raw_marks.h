// The marks of the results window's raw-data box Text2: what the reading of
// the file passed over. The text itself stays the file's lines (selecting and
// copying give exactly them); the marks are painted over it:
// - a group that is not two hexadecimal digits: a red wavy underline on a
//   pink ground;
// - a decoded line that is too short for its 23 groups: the whole line on a
//   pale pink ground;
// - the lines that were not decoded: grey text.
// Resting the pointer on a line tells in a tooltip what its mark means.
#pragma once

#include <QColor>
#include <QString>

#include "decode/read_notes.h"

class QPlainTextEdit;

namespace mrv {

inline const QColor kBadGroupInk{210, 0, 0};
inline const QColor kBadGroupGround{255, 214, 214};
inline const QColor kShortLineGround{255, 236, 236};
inline const QColor kNotDecodedInk{140, 140, 140};

// Paints the notes over the box's text, which holds the raw text the notes
// were made of; replaces the marks of an earlier file. Empty notes clear them.
void MarkRawText(QPlainTextEdit& box, const ReadNotes& notes);

// What the mark of line `index` (from 0) means, empty for an unmarked line.
QString RawLineNote(const ReadNotes& notes, int index);

}  // namespace mrv
