// The bytes of a saved text: what saving a report or a bar graph writes, and
// what moruvex2-cli report --sjis prints.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace mrv::render {

// `text` and one CR LF in Shift_JIS (Windows code page 932), without a
// byte-order mark; none where this Qt has no such encoder.
std::optional<QByteArray> SjisFileBytes(const QString& text);

}  // namespace mrv::render
