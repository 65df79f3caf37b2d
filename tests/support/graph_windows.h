// What the tests of the two graph windows share: a store of decoded frames
// whose thirteen items all draw different curves, the reference picture of a
// line graph, and reading back a printed PDF.
#pragma once

#include <QAction>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "decode/graph_items.h"
#include "decode/telemetry_store.h"
#include "linegraph/line_graph.h"
#include "render/image_canvas.h"

namespace mrv::testing {

// Frames 0 .. frames-1; item k of frame f is 10 + 5 * ((f * (k + 3)) % 7),
// so that every item has a curve of its own. The maxima are the largest values.
inline void FillFrames(TelemetryStore& store, int frames) {
  for (int f = 0; f < frames; ++f) {
    store.TlmByte[f][1] = "72";
    for (int k = 0; k < kItems; ++k) {
      const std::string text = FormatValue(10.0 + 5.0 * ((f * (k + 3)) % 7) + k);
      ItemValueText(store, k, f) = text;
      if (f == 0 || ReadValueText(text) > ReadValueText(store.MaxValue[k])) store.MaxValue[k] = text;
    }
  }
  store.DataLast = static_cast<std::int16_t>(frames - 1);
  store.DataLines = static_cast<std::int16_t>(frames);
}

// The line graphs of `items`, one after the other on one fresh canvas of
// `size`, cleared before every item but the first: what the line graph window
// shows after it opened with the first item and was then given the others.
inline QImage ReferenceGraph(const TelemetryStore& store, QSize size, std::initializer_list<int> items) {
  render::ImageCanvas canvas(size);
  bool first = true;
  for (int item : items) {
    if (!first) canvas.Clear();
    first = false;
    DrawLineGraph(canvas, item, store.DataLast, store);
  }
  return canvas.Picture().convertToFormat(QImage::Format_RGB32);
}

// The menu entry named `name` anywhere in `window`.
inline QAction* Entry(QWidget& window, const char* name) {
  QAction* action = window.findChild<QAction*>(QString::fromLatin1(name));
  if (!action) ADD_FAILURE() << "no entry " << name;
  return action;
}

// What the recording services note for a message box with `text`.
inline QString Message(const char* text) { return QStringLiteral("message:") + QString::fromUtf8(text); }

inline QImage Rgb32(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

inline QString RunTool(const QString& tool, const QStringList& arguments) {
  if (QStandardPaths::findExecutable(tool).isEmpty()) {
    ADD_FAILURE() << tool.toStdString() << " is missing (poppler-utils)";
    return {};
  }
  QProcess process;
  process.start(tool, arguments);
  EXPECT_TRUE(process.waitForFinished(20000));
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of a PDF as pdftotext lays it out.
inline QString PdfText(const QString& pdf) {
  return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

inline int PdfPages(const QString& pdf) {
  static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
  const QRegularExpressionMatch match = pages.match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}  // namespace mrv::testing
