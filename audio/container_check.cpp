/*
 * Reads a recording's raw bytes through RecordingBytes and describes its container without
 * decoding audio. InspectContainer starts from one stream covering the whole file, then lets the
 * leading magic choose a WAV or an Ogg walk, which fills in the same ContainerShape: ranges,
 * header patches, a warning or damage. The file itself is not altered; patches are only listed for
 * whoever reads it. FLAC takes a separate path, a backward search of the file's tail for a frame
 * header whose checksum holds.
 */
#include "audio/container_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace mrv::audio {
namespace {

constexpr std::size_t kMaxOggStreams = 10000;  // chained streams read one after another
constexpr int kMaxWavChunks = 1000;            // chunks looked at before the data

// Each byte is widened before its shift, since a plain int could overflow when the top byte is
// 0x80 or more.
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::string Le32Bytes(uint32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
  return s;
}

// A short read and a failed one both count as false, so callers can use the whole buffer whenever
// this is true.
bool ReadExactly(const RecordingBytes& bytes, int64_t at, void* to, int64_t n) {
  return bytes.ReadAt(at, to, n) == n;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

// ---- WAV ----

// A recorder writes the RIFF and data lengths when it closes the file; until
// then they stand at 0 (or at 0xFFFFFFFF, "unknown"). libsndfile reads no
// sample of a data chunk whose length is 0, so the length is patched to what
// the file holds.
void InspectWav(const RecordingBytes& bytes, ContainerShape& shape) {
  unsigned char head[12];
  if (!ReadExactly(bytes, 0, head, 12)) return;
  // Both stay 0 when no "fmt " chunk comes before the data; the length is then not rounded to
  // whole frames and no durations are given.
  uint32_t byteRate = 0, blockAlign = 0;
  int64_t at = 12;
  for (int chunk = 0; chunk < kMaxWavChunks && at + 8 <= bytes.Size(); ++chunk) {
    unsigned char h[8];
    if (!ReadExactly(bytes, at, h, 8)) return;
    const uint32_t size = Le32(h + 4);
    if (std::memcmp(h, "fmt ", 4) == 0 && size >= 16) {
      unsigned char fmt[16];
      if (!ReadExactly(bytes, at + 8, fmt, 16)) return;
      byteRate = Le32(fmt + 8);
      blockAlign = static_cast<uint32_t>(fmt[12]) | static_cast<uint32_t>(fmt[13]) << 8;
    }
    if (std::memcmp(h, "data", 4) != 0) {
      // RIFF chunks are padded to an even length and the pad byte is not counted in the size: a
      // chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
      at += 8 + static_cast<int64_t>(size) + (size & 1);
      continue;
    }
    const int64_t data = at + 8;
    const int64_t held = bytes.Size() - data;
    if ((size == 0 && held > 0) || size == 0xFFFFFFFFu) {
      shape.warning =
          "its header gives no length, as a recorder leaves it while still writing; read as far as the file goes";
      if (size == 0) {
        // Held below 32 bits and cut to whole sample frames: 1003 bytes held with a blockAlign of
        // 4 give 1000.
        int64_t length = std::min<int64_t>(held, 0xFFFFFFF0);
        if (blockAlign > 0) length -= length % blockAlign;
        shape.patches.push_back({at + 4, Le32Bytes(static_cast<uint32_t>(length))});
        // The RIFF length counts everything after its own 8-byte header: data at byte 44 and 1000
        // bytes of samples give 36 + 1000 = 1036. A length already filled in is left as it stands.
        if (Le32(head + 4) == 0) {
          shape.patches.push_back({4, Le32Bytes(static_cast<uint32_t>(std::min<int64_t>(data - 8 + length, 0xFFFFFFF8)))});
        }
      }
    } else if (static_cast<int64_t>(size) > held) {
      shape.warning = "the recording ends early";
      if (byteRate > 0) {
        shape.warning += ": its header promises " + Seconds(static_cast<double>(size) / byteRate) + ", the file holds " +
                         Seconds(static_cast<double>(std::max<int64_t>(held, 0)) / byteRate);
      }
    }
    return;
  }
}

// ---- Ogg ----

uint32_t OggCrc(const unsigned char* p, std::size_t n) {
  // Built once, on the first call. Ogg's CRC runs from the high bit down, starts at 0 and has no
  // final inversion, so the common reflected CRC-32 would not match.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
  return crc;
}

// Walks the pages: a page that begins a stream after pages of another
// stream begins the next stream of the chain. Every page's checksum is
// checked, for libsndfile stops at a damaged page as at the end of the file.
void InspectOgg(const RecordingBytes& bytes, ContainerShape& shape) {
  // The largest page possible: 27 header bytes, 255 segment lengths and 255 segments of 255 bytes.
  std::vector<unsigned char> page(27 + 255 + 255 * 255);
  int64_t at = 0;
  ByteRange current{0, 0};
  bool seenData = false, ended = false;
  shape.streams.clear();
  while (at < bytes.Size()) {
    const int64_t got = bytes.ReadAt(at, page.data(), 27);
    if (got < 0) return;  // the reader reports the read error
    if (got < 27 || std::memcmp(page.data(), "OggS", 4) != 0) {
      // A fragment that still matches the start of "OggS", as far as it goes, is a page cut short;
      // other bytes here are damage.
      if (got < 27 && std::memcmp(page.data(), "OggS", static_cast<std::size_t>(std::min<int64_t>(got, 4))) == 0) {
        shape.warning = "the recording ends early: its last Ogg page is cut off";
        break;
      }
      shape.damage = "damaged Ogg data at byte " + std::to_string(at);
      return;
    }
    const unsigned segments = page[26];
    if (bytes.ReadAt(at + 27, page.data() + 27, segments) != segments) {
      shape.warning = "the recording ends early: its last Ogg page is cut off";
      break;
    }
    std::size_t body = 0;
    for (unsigned s = 0; s < segments; ++s) body += page[27 + s];
    const std::size_t length = 27 + segments + body;
    const int64_t rest = bytes.ReadAt(at + 27 + segments, page.data() + 27 + segments, static_cast<int64_t>(body));
    if (rest < 0) return;
    if (static_cast<std::size_t>(rest) < body) {
      shape.warning = "the recording ends early: its last Ogg page is cut off";
      break;
    }
    const uint32_t stated = Le32(page.data() + 22);
    // The checksum was computed with its own field at zero, so the stated value is saved and the
    // field cleared first.
    std::memset(page.data() + 22, 0, 4);
    if (OggCrc(page.data(), length) != stated) {
      shape.damage = "a damaged Ogg page at byte " + std::to_string(at);
      return;
    }
    const unsigned char flags = page[5];
    // Streams multiplexed together put all their first pages ahead of any data, so a first page
    // splits the chain only once another kind of page has been seen.
    if ((flags & 0x02) != 0 && seenData) {
      current.end = at;
      shape.streams.push_back(current);
      if (shape.streams.size() >= kMaxOggStreams) {
        shape.damage = "more than " + std::to_string(kMaxOggStreams) + " Ogg streams one after another";
        return;
      }
      current = ByteRange{at, at};
      seenData = false;
      ended = false;
    }
    if ((flags & 0x02) == 0) seenData = true;
    if ((flags & 0x04) != 0) ended = true;
    at += static_cast<int64_t>(length);
  }
  // After a cut-off page `at` still points at that page's start, so the last range ends with the
  // last whole page.
  current.end = at;
  shape.streams.push_back(current);
  if (!shape.warned() && !ended) {
    shape.warning = "the recording ends without the end of its Ogg stream, as one still being written does";
  }
}

// ---- FLAC ----

uint8_t Crc8(const unsigned char* p, std::size_t n) {
  uint8_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

// The frame header at p (up to `n` bytes): its frame or sample number, or
// none when it is not a whole header whose checksum holds.
std::optional<uint64_t> FlacFrameNumber(const unsigned char* p, std::size_t n, bool& variable) {
  // The sync code with its reserved bit at zero; the lowest bit tells sample numbers (variable
  // block size) from frame numbers.
  if (n < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return std::nullopt;
  variable = (p[1] & 1) != 0;
  const unsigned blockCode = p[2] >> 4, rateCode = p[2] & 0x0F;
  // Reserved codes are refused, which weeds out audio bytes that merely look like a sync code.
  if (rateCode == 15 || (p[3] & 1) != 0 || (p[3] >> 4) > 10 || blockCode == 0) return std::nullopt;
  std::size_t at = 4;
  // The number in the extended UTF-8 coding of FLAC: 1 to 7 bytes.
  const unsigned first = p[at++];
  int extra = 0;
  uint64_t number = 0;
  if (first < 0x80) {
    number = first;
  } else {
    // The leading ones give the length of the coding: 0xC3 0xA9 has two, so one byte follows, and
    // 3 << 6 | 0x29 is 233.
    int ones = 0;
    while (ones < 8 && (first & (0x80u >> ones)) != 0) ++ones;
    if (ones < 2 || ones > 7) return std::nullopt;
    extra = ones - 1;
    number = first & (0x7Fu >> ones);
  }
  for (int k = 0; k < extra; ++k) {
    if (at >= n || (p[at] & 0xC0) != 0x80) return std::nullopt;
    number = number << 6 | (p[at++] & 0x3F);
  }
  // These codes put the block size or sample rate itself after the number, in one or two bytes,
  // which the checksum also covers.
  if (blockCode == 6) at += 1;
  if (blockCode == 7) at += 2;
  if (rateCode == 12) at += 1;
  if (rateCode == 13 || rateCode == 14) at += 2;
  if (at >= n || Crc8(p, at) != p[at]) return std::nullopt;
  return number;
}

}  // namespace

ContainerShape InspectContainer(const RecordingBytes& bytes) {
  ContainerShape shape;
  shape.streams.push_back({0, bytes.Size()});
  unsigned char magic[12] = {};
  const int64_t got = bytes.ReadAt(0, magic, 12);
  if (got == 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0) {
    InspectWav(bytes, shape);
  } else if (got >= 4 && std::memcmp(magic, "OggS", 4) == 0) {
    InspectOgg(bytes, shape);
  }
  return shape;
}

std::optional<int64_t> FlacLastFrameSample(const RecordingBytes& bytes, int64_t* maxBlock) {
  unsigned char info[42];
  // The marker, a 4-byte block header and the 34 bytes of STREAMINFO; the mask drops the
  // last-block flag, leaving type 0.
  if (!ReadExactly(bytes, 0, info, 42) || std::memcmp(info, "fLaC", 4) != 0 || (info[4] & 0x7F) != 0) {
    return std::nullopt;
  }
  const int64_t minBlock = info[8] << 8 | info[9];
  const int64_t maxBlockSize = info[10] << 8 | info[11];
  // Zero means unknown, and the search then covers 1 MiB; a largest frame of 10000 bytes gives
  // 20064.
  const int64_t maxFrame = info[15] << 16 | info[16] << 8 | info[17];
  if (maxBlock != nullptr) *maxBlock = maxBlockSize;
  // The last whole frame begins within two of the largest frames from the end.
  const int64_t span = std::clamp<int64_t>(maxFrame > 0 ? 2 * maxFrame + 64 : 1 << 20, 1 << 12, 1 << 22);
  const int64_t from = std::max<int64_t>(42, bytes.Size() - span);
  std::vector<unsigned char> tail(static_cast<std::size_t>(bytes.Size() - from));
  if (tail.empty() || bytes.ReadAt(from, tail.data(), static_cast<int64_t>(tail.size())) !=
                          static_cast<int64_t>(tail.size())) {
    return std::nullopt;
  }
  // Going backwards, the first header that holds is the last in the file. 16 bytes are the longest
  // a header can be, checksum included.
  for (std::size_t i = tail.size(); i-- > 0;) {
    bool variable = false;
    const auto number = FlacFrameNumber(tail.data() + i, std::min<std::size_t>(tail.size() - i, 16), variable);
    if (!number) continue;
    // With a fixed block size the header counts frames, not samples: frame 100 of 4096-sample
    // blocks starts at sample 409600.
    return static_cast<int64_t>(variable ? *number : *number * static_cast<uint64_t>(minBlock));
  }
  return std::nullopt;
}

}  // namespace mrv::audio
