/*
 * Stores a QImage as one block of bytes and rebuilds it without decoding. PackPicture writes
 * header, palette and rows back to back, and UnpackPicture reads them in that order after checking
 * that the header and the total length agree with the image it describes. Numbers and pixels are
 * in the machine's own byte order.
 */
#include "render/picture_file.h"

#include <QList>
#include <QRgb>

#include <cstdint>
#include <cstring>

namespace mrv::render {

namespace {

constexpr char kMagic[8] = {'M', 'R', 'V', 'P', 'I', 'X', '1', '\0'};

// Copied to and from the bytes as it lies in memory, so the order and width of the fields are the
// file layout: 8 bytes and five 4-byte numbers, 28 in all.
struct Header {
  char magic[8];
  std::int32_t width, height, format, bytesPerLine, colours;
};

}  // namespace

QByteArray PackPicture(const QImage& image) {
  if (image.isNull()) return {};
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.width = image.width();
  header.height = image.height();
  header.format = static_cast<std::int32_t>(image.format());
  header.bytesPerLine = static_cast<std::int32_t>(image.bytesPerLine());
  const QList<QRgb> palette = image.colorTable();
  header.colours = static_cast<std::int32_t>(palette.size());
  QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(palette.constData()), palette.size() * qsizetype(sizeof(QRgb)));
  // The rows go out with the padding QImage puts at their ends, which is why the header records
  // the bytes per line.
  bytes.append(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
  return bytes;
}

QImage UnpackPicture(QByteArrayView bytes) {
  Header header{};
  if (bytes.size() < qsizetype(sizeof header)) return {};
  // Copied instead of cast, because the bytes need not be aligned for a Header.
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.width <= 0 || header.height <= 0 ||
      header.format <= QImage::Format_Invalid || header.format >= QImage::NImageFormats || header.colours < 0 ||
      header.colours > 256) {
    return {};
  }
  QImage image(header.width, header.height, static_cast<QImage::Format>(header.format));
  // The rows are copied in one piece below, which works only if this QImage lays them out with the
  // same length.
  if (image.isNull() || image.bytesPerLine() != header.bytesPerLine) return {};
  const qsizetype paletteBytes = header.colours * qsizetype(sizeof(QRgb));
  // The length must match exactly: a 2 by 2 picture of 32 bits without a palette takes 28 + 0 + 16
  // = 44 bytes. This also bounds both copies below.
  if (bytes.size() != qsizetype(sizeof header) + paletteBytes + image.sizeInBytes()) return {};
  const char* at = bytes.data() + sizeof header;
  if (header.colours > 0) {
    QList<QRgb> palette(header.colours);
    std::memcpy(palette.data(), at, paletteBytes);
    image.setColorTable(palette);
  }
  std::memcpy(image.bits(), at + paletteBytes, image.sizeInBytes());
  return image;
}

}  // namespace mrv::render
