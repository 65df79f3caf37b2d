// Feeds arbitrary bytes through the decode run and, whenever they decode,
// through every view of the frames: the thirteen bar texts and the all-items
// text, every line graph drawn on a canvas that checks every coordinate and
// text, the CSV rows and the Shift_JIS bytes of the saved report. Nothing is
// written to disk.
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bargraph/bar_text.h"
#include "cli/csv_rows.h"
#include "decode/decode_run.h"
#include "canvas/canvas.h"
#include "linegraph/line_graph.h"
#include "render/sjis_text.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, c = b & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// A canvas that draws nothing and stops at the first coordinate that is not a
// finite number and at the first text that is not valid UTF-8.
class CheckingCanvas final : public mrv::Canvas {
 public:
  void Clear() override {}
  void SetScale(double left, double top, double right, double bottom) override {
    Finite({left, top, right, bottom});
    Check(left != right && top != bottom);
  }
  void SetPenWidth(int pixels) override { Check(pixels >= 0 && pixels < 100); }
  void SetPenColor(mrv::Rgb) override {}
  void SetFillColor(mrv::Rgb) override {}
  void SetFontFace(std::string_view face) override { Check(ValidUtf8(face)); }
  void SetFontSize(double points) override { Finite({points}); }
  void SetFontBold(bool) override {}
  void DrawLine(double x1, double y1, double x2, double y2) override { Finite({x1, y1, x2, y2}); }
  void DrawCircle(double x, double y, double radius) override {
    Finite({x, y, radius});
    Check(radius >= 0);
  }
  void DrawText(double x, double y, std::string_view text) override {
    Finite({x, y});
    Check(ValidUtf8(text));
  }

 private:
  static void Finite(std::initializer_list<double> values) {
    for (double v : values) Check(std::isfinite(v));
  }
};

// The bytes that saving a text writes: the text, one CR LF, Shift_JIS. Every
// character of the system's texts is in Shift_JIS: none becomes the encoder's
// "?" for a character it lacks.
void CheckShiftJis(const std::string& text) {
  const std::optional<QByteArray> bytes = mrv::render::SjisFileBytes(QString::fromStdString(text));
  Check(bytes.has_value() && bytes->endsWith("\r\n"));
  Check(bytes->count('?') == static_cast<qsizetype>(std::count(text.begin(), text.end(), '?')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static mrv::TelemetryStore store;  // one store for the whole run, as in the program
  mrv::NoProgress progress;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const mrv::DecodeResult result = mrv::DecodeTlmBytes(store, bytes, progress);
  if (!result.accepted) return 0;
  Check(ValidUtf8(result.rawText) && ValidUtf8(result.report));

  std::string texts = result.report;
  for (int item = 0; item < mrv::kItems; ++item) {
    const std::string text = mrv::GphItemText(store, item);
    Check(!text.empty() && ValidUtf8(text));
    texts += text;
  }
  const std::string all = mrv::GphAllText(store);
  Check(ValidUtf8(all));
  CheckShiftJis(texts + all);

  const int n = store.DataLast;
  if (n >= 1) {
    CheckingCanvas canvas;
    for (int item = 0; item < mrv::kItems; ++item) {
      mrv::DrawLineGraph(canvas, item, n, store);
    }
  }

  std::string rows;
  mrv::cli::AppendCsvRows(rows, "fuzz", store, result);
  Check(ValidUtf8(rows));
  // One row of 35 fields per frame.
  std::size_t lines = 0;
  for (std::size_t at = 0, end; (end = rows.find("\r\n", at)) != std::string::npos; at = end + 2, ++lines) {
    Check(std::count(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(end),
                     ',') == 34);
  }
  Check(lines == static_cast<std::size_t>(result.frames));
  return 0;
}
