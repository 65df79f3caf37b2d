#include "archive/pass.h"

#include "archive/sha256.h"
#include "decode/tlm_file.h"

namespace mrv::archive {

namespace {

bool TwoHexDigits(std::string_view token) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
  return token.size() == 2 && hex(token[0]) && hex(token[1]);
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

namespace {

std::vector<Frame> FramesOfRead(const TelemetryStore& store, const TlmReadResult& read) {
  std::vector<Frame> frames;
  if (read.headRefused || !CheckTlmHead(read.rawText)) return frames;
  for (int row = 0; row < kRows && store.RowPresent(row); ++row) {
    Frame frame;
    frame.number = row + 1;
    for (int g = 0; g < kFrameBytes; ++g) {
      const std::string& token = store.TlmByte[static_cast<std::size_t>(row)][static_cast<std::size_t>(g + 2)];
      frame.bytes[static_cast<std::size_t>(g)] = static_cast<std::uint8_t>(TokenValue(token) & 0xFF);
      if (!TwoHexDigits(token)) frame.badGroups |= 1u << g;
    }
    frames.push_back(frame);
  }
  return frames;
}

}  // namespace

std::vector<Frame> FramesOfText(std::string_view text) {
  TelemetryStore store;
  const TlmReadResult read = ReadTlmBytes(store, text);
  return FramesOfRead(store, read);
}

std::vector<Frame> FramesOfFile(const std::string& path, bool& opened, int& readError) {
  TelemetryStore store;
  const TlmReadResult read = ReadTlmFile(store, path);
  opened = read.opened;
  readError = read.readError;
  return FramesOfRead(store, read);
}

std::string TextOfFrames(const std::vector<Frame>& frames) {
  std::string text;
  text.reserve(frames.size() * 80);
  for (const Frame& frame : frames) {
    text += "HI HI";
    for (int g = 0; g < kFrameBytes; ++g) {
      const unsigned v = frame.bytes[static_cast<std::size_t>(g)];
      text += ' ';
      if (frame.badGroups & (1u << g)) {
        // Not two hexadecimal digits, yet read as the same byte: the decoder
        // weighs a group's first and last characters.
        if (v == 0) {
          text += "??";
        } else {
          text += kHexDigits[v >> 4];
          text += '?';
          text += kHexDigits[v & 0xF];
        }
      } else {
        text += kHexDigits[v >> 4];
        text += kHexDigits[v & 0xF];
      }
    }
    text += "\r\n";
  }
  return text;
}

std::string ContentHash(const std::vector<Frame>& frames) {
  std::string bytes;
  bytes.reserve(frames.size() * (kFrameBytes + 4));
  for (const Frame& frame : frames) {
    bytes.append(reinterpret_cast<const char*>(frame.bytes.data()), frame.bytes.size());
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((frame.badGroups >> (8 * i)) & 0xFF);
  }
  return Sha256Hex(bytes);
}

int BadGroupCount(const std::vector<Frame>& frames) {
  int count = 0;
  for (const Frame& frame : frames) count += __builtin_popcount(frame.badGroups);
  return count;
}

}  // namespace mrv::archive
