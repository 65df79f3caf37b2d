/*
 * Appends CR LF before encoding, so even an empty text yields a line end.
 */
#include "render/sjis_text.h"

#include <QStringEncoder>

namespace mrv::render {

std::optional<QByteArray> SjisFileBytes(const QString& text) {
  QStringEncoder encoder("windows-31j");
  if (!encoder.isValid()) return std::nullopt;
  return QByteArray(encoder.encode(text + QStringLiteral("\r\n")));
}

}  // namespace mrv::render
