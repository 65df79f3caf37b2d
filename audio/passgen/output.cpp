/*
 * Writes a rendered recording as sound and as tab-separated text. The sound goes out in blocks
 * that are fetched channel by channel, interleaved and handed to libsndfile; an Ogg file is then
 * reopened and its pages patched in place. The truth is plain text, one record per line with its
 * kind as the first field.
 */
#include "audio/passgen/output.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mrv::passgen {

namespace {

int SndFormat(Container container) {
  switch (container) {
    case Container::kWav16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Container::kFlac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case Container::kOggVorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Container::kUlaw: return SF_FORMAT_WAV | SF_FORMAT_ULAW;
  }
  // Reached only by a value outside the enumerators; 0 names no format.
  return 0;
}

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string General(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The Ogg pages' stream serial number, which libsndfile draws at random, is
// set to one fixed by the seed (and each page's checksum renewed), so that a
// seed always gives the same bytes.
std::uint32_t OggCrc(const unsigned char* data, std::size_t size) {
  // Most significant bit first, starting from 0 and with no final inversion, as Ogg defines it;
  // the common zlib CRC-32 of the same bytes would differ.
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint32_t>(data[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

bool FixOggSerial(const std::string& path, std::uint32_t serial, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) {
    error = "cannot reopen " + path;
    return false;
  }
  // The whole file is held in memory. Patching keeps its length, so writing it back over itself
  // leaves no old tail behind.
  std::vector<unsigned char> bytes;
  unsigned char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + got);
  std::size_t at = 0;
  while (at + 27 <= bytes.size() && std::equal(bytes.begin() + at, bytes.begin() + at + 4, "OggS")) {
    unsigned char* page = bytes.data() + at;
    // Byte 26 counts the segments, whose sizes follow the 27-byte header one byte each. With two
    // segments of 255 and 10 bytes the page has 27 + 2 + 265 = 294 bytes.
    std::size_t size = 27 + page[26];
    // The segment table must lie inside the data before it is read; the second check covers the
    // page's body.
    if (at + size > bytes.size()) break;
    for (int s = 0; s < page[26]; ++s) size += page[27 + s];
    if (at + size > bytes.size()) break;
    // Serial and checksum are both stored low byte first.
    for (int i = 0; i < 4; ++i) page[14 + i] = static_cast<unsigned char>(serial >> (8 * i));
    // The checksum is defined over the page with its own field zeroed, and it covers the serial,
    // so the new serial has to be in place by now.
    for (int i = 0; i < 4; ++i) page[22 + i] = 0;
    const std::uint32_t crc = OggCrc(page, size);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    at += size;
  }
  // C requires a repositioning call between reading and writing on an update stream.
  std::rewind(file);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first in the condition so that it runs even after a short write; buffered data
  // may also fail only here.
  if (std::fclose(file) != 0 || !ok) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteSound(const Recording& recording, const std::string& path, std::string& error) {
  SF_INFO info{};
  info.samplerate = recording.rate;
  info.channels = recording.channelCount;
  info.format = SndFormat(recording.scene.container);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    // With no handle to ask, the null argument fetches the error of the failed open.
    error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Samples beyond full scale saturate when converted to integers; without this they could wrap
  // round to the opposite sign.
  int clipping = SF_TRUE;
  sf_command(file, SFC_SET_CLIPPING, &clipping, sizeof clipping);
  // The encoder takes its quality before the first samples are written.
  if (recording.scene.container == Container::kOggVorbis) {
    double quality = recording.scene.vorbisQuality;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  constexpr std::int64_t kBlock = 16384;
  std::vector<float> channel(kBlock);
  std::vector<float> frames(static_cast<std::size_t>(kBlock * recording.channelCount));
  bool ok = true;
  for (std::int64_t begin = 0; ok && begin < recording.samples; begin += kBlock) {
    // The last block may be short: 40000 samples go out as 16384, 16384 and 7232.
    const std::int64_t count = std::min(kBlock, recording.samples - begin);
    for (int c = 0; c < recording.channelCount; ++c) {
      recording.Channel(c, begin, count, channel.data());
      // Interleaves: in stereo, sample i of channel c lands at 2 * i + c.
      for (std::int64_t i = 0; i < count; ++i) frames[static_cast<std::size_t>(i * recording.channelCount + c)] = channel[static_cast<std::size_t>(i)];
    }
    ok = sf_writef_float(file, frames.data(), count) == count;
  }
  // The message must be read before sf_close, which invalidates the handle.
  if (!ok) error = path + ": " + sf_strerror(file);
  // The file is closed in either case, but a close error does not replace an earlier write error.
  if (sf_close(file) != 0 && ok) {
    error = path + ": cannot close the file";
    ok = false;
  }
  if (ok && recording.scene.container == Container::kOggVorbis) {
    // Needs the closed, complete file. The lowest bit is forced on, so the serial is never 0.
    ok = FixOggSerial(path, static_cast<std::uint32_t>(recording.scene.seed * 2654435761u) | 1u, error);
  }
  return ok;
}

// The field order of the frame, element and tone records must match the "#" lines above them.
void WriteTruth(const Recording& recording, std::ostream& out) {
  const Scene& scene = recording.scene;
  out << "# passgen truth 1\n";
  out << "# samples are indices of the recording as written; levels in its scale (full scale 1),\n"
         "# before the receiver's filter and AGC, of the reference channel\n";
  out << "family\t" << scene.family << '\n';
  out << "seed\t" << scene.seed << '\n';
  out << "snr_db\t" << General(scene.snrDb) << '\n';
  out << "rate\t" << recording.rate << '\n';
  out << "channels\t" << recording.channelCount << '\n';
  out << "samples\t" << recording.samples << '\n';
  out << "container\t" << ContainerName(scene.container) << '\n';
  out << "noise_sigma\t" << General(recording.noiseSigma) << '\n';
  for (const auto& [name, value] : recording.params) out << "param\t" << name << '\t' << value << '\n';
  out << "# frame I LINE_BEGIN LINE_END DATA_BEGIN DIT_SAMPLES COMPLETE TEXT\n";
  for (const TruthFrame& frame : recording.frames) {
    // The text comes last and keeps its blanks; tabs alone separate the fields.
    out << "frame\t" << frame.index << '\t' << frame.lineBegin << '\t' << frame.lineEnd << '\t' << frame.dataBegin << '\t'
        << Fixed(frame.ditSamples, 3) << '\t' << (frame.complete ? 1 : 0) << '\t' << frame.text << '\n';
  }
  out << "# element I BEGIN END (half-amplitude points)\n";
  for (const TruthElement& element : recording.elements) {
    out << "element\t" << element.frame << '\t' << element.begin << '\t' << element.end << '\n';
  }
  out << "# tone SAMPLE HZ AMPLITUDE\n";
  for (const TruthTone& tone : recording.tones) {
    out << "tone\t" << tone.sample << '\t' << Fixed(tone.hz, 2) << '\t' << General(tone.amplitude) << '\n';
  }
  for (const TruthSpan& span : recording.dropouts) out << "dropout\t" << span.begin << '\t' << span.end << '\n';
}

}  // namespace mrv::passgen
