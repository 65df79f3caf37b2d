// Saving a picture as an uncompressed 24-bit BMP file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace mrv::render {

// The bytes of `image` as a BMP file; nothing, and `reason` set when given,
// for an empty picture or a failed encoding.
std::optional<QByteArray> BmpBytes(const QImage& image, QString* reason = nullptr);

// Writes `image` as a BMP file at `path`. The file is written beside the
// target and put in its place only when complete, so a failed write leaves an
// existing file as it was. On failure returns false and, when `reason` is
// given, sets it to why.
bool WriteBmpFile(const QImage& image, const QString& path, QString* reason = nullptr);

}  // namespace mrv::render
