/*
 * Turns telemetry text into frames, and frames back into text, decoded values or a hash. Reading
 * goes through a temporary TelemetryStore, from which FramesOfRead copies each group's byte and
 * marks the unreadable groups in badGroups. DecodeFrames goes the other way: it fills the caller's
 * store with tokens rebuilt from the bytes and then runs the decoder's steps on them. A group's
 * number is its bit in badGroups, and its cell in a store row is two further on, after the two
 * "HI" cells.
 */
#include "archive/pass.h"

#include <algorithm>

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
  // Stops at the first absent row, so frame numbers run from 1 without gaps.
  for (int row = 0; row < kRows && store.RowPresent(row); ++row) {
    Frame frame;
    frame.number = row + 1;
    for (int g = 0; g < kFrameBytes; ++g) {
      const std::string& token = store.TlmByte[static_cast<std::size_t>(row)][static_cast<std::size_t>(g + 2)];
      frame.bytes[static_cast<std::size_t>(g)] = static_cast<std::uint8_t>(TokenValue(token) & 0xFF);
      // The test is on the token's text, since its value alone cannot tell "3?" from "30".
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

std::vector<Frame> FramesOfHeard(std::string_view text, const std::vector<double>& startSec) {
  std::vector<Frame> frames = FramesOfText(text);
  if (frames.size() != startSec.size()) return frames;
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].offsetSeconds = startSec[i];
  return frames;
}

std::vector<Frame> FramesOfFile(const std::string& path, bool& opened, int& readError) {
  TelemetryStore store;
  const TlmReadResult read = ReadTlmFile(store, path);
  opened = read.opened;
  readError = read.readError;
  return FramesOfRead(store, read);
}

DecodeResult DecodeFrames(TelemetryStore& store, const std::vector<Frame>& frames) {
  ClearTlmTables(store);
  DecodeResult result;
  result.opened = true;
  result.accepted = true;
  // Frames beyond kRows are left out, and the result's counts cover the decoded rows only.
  const int rows = static_cast<int>(std::min<std::size_t>(frames.size(), kRows));
  for (int row = 0; row < rows; ++row) {
    const Frame& frame = frames[static_cast<std::size_t>(row)];
    auto& cells = store.TlmByte[static_cast<std::size_t>(row)];
    cells[0] = cells[1] = "HI";
    for (int g = 0; g < kFrameBytes; ++g) {
      const unsigned v = frame.bytes[static_cast<std::size_t>(g)];
      // The byte 0x3A becomes the two characters "3A".
      cells[static_cast<std::size_t>(g + 2)] = {kHexDigits[v >> 4], kHexDigits[v & 0xF]};
    }
    result.invalidTokens[row] = __builtin_popcount(frame.badGroups);
  }
  store.DataLines = static_cast<std::int16_t>(rows);
  ConvertTlmBytes(store);
  // Values are computed in row order, after the bytes have been converted. DataLast ends as the
  // index of the last row: 2 for three frames.
  for (int row = 0; row < rows; ++row) {
    DecodeStatusBytes(store, row, result.report);
    DecodeSpinPeriod(store, row, result.report);
    DecodeSunAngle(store, row, result.report);
    DecodeAnalog(store, row, result.report);
    store.DataLast = static_cast<std::int16_t>(row);
  }
  result.frames = rows;
  result.lines = rows;
  return result;
}

std::string TelemetryTextOf(const std::vector<Frame>& frames) {
  std::string text;
  // At most 99 characters a line: 5 for "HI HI", 4 for each of 23 groups (a space and up to three
  // characters) and 2 for CR LF.
  text.reserve(frames.size() * (5 + 4 * kFrameBytes + 2));
  for (const Frame& frame : frames) {
    text += "HI HI";
    for (int g = 0; g < kFrameBytes; ++g) {
      const unsigned v = frame.bytes[static_cast<std::size_t>(g)];
      const char high = kHexDigits[v >> 4], low = kHexDigits[v & 0xF];
      text += ' ';
      if (!(frame.badGroups >> g & 1u)) {
        text += high;
        text += low;
      } else {
        // The decoder reads a group's first and last character, a
        // character that is no digit as 0.
        text += (v >> 4) ? high : '?';
        // With both digits nonzero, a "?" between them keeps the group unreadable: 0x35 gives
        // "3?5", while 0x30 gives "3?" and 0x05 gives "?5".
        if ((v >> 4) && (v & 0xF)) text += '?';
        text += (v & 0xF) ? low : '?';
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
    // The mask is added lowest byte first, so the hash does not depend on the machine's byte
    // order: 0x102 gives 02 01 00 00. Frame numbers and offsets are left out, so the same frames
    // heard at other offsets hash alike.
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
