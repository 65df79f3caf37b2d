// Pictures kept unpacked in the program's resources, so that showing one
// costs no decoding: a small header (width, height, pixel format, bytes per
// line, palette size), the palette, then the rows as QImage holds them. Made
// at build time from the PNG files (resources/unpack_picture.cpp), for the
// machine the program is built for.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace mrv::render {

// The picture's bytes; empty for a null picture.
QByteArray PackPicture(const QImage& image);

// The picture that PackPicture packed; a null picture when `bytes` are not
// one (too short, another format, sizes that do not add up).
QImage UnpackPicture(QByteArrayView bytes);

}  // namespace mrv::render
