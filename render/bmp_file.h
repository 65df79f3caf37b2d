// Saving a picture as an uncompressed 24-bit BMP file.
#pragma once

#include <QImage>
#include <QString>

namespace mrv::render {

// Writes `image` as a BMP file at `path`. The file is written beside the
// target and put in its place only when complete, so a failed write leaves an
// existing file as it was. On failure returns false and, when `reason` is
// given, sets it to why.
bool WriteBmpFile(const QImage& image, const QString& path, QString* reason = nullptr);

}  // namespace mrv::render
