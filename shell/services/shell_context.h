// What every window of the program shares: the user-interface services, the
// one decoded telemetry store, the main window's file type pattern, the path
// the results window shows, and the hook through which the results window
// opens the bar graph window.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "audio/listen.h"
#include "decode/telemetry_store.h"
#include "shell/ui/ui_services.h"

class QWidget;

namespace mrv {

// A file the user decoded from the chooser: its full path and, for a
// recording, what its listening heard (the lines that were decoded).
struct DecodedFile {
  QString path;
  std::optional<audio::ListenResult> heard;
};

class ShellContext final : public QObject {
  Q_OBJECT

 public:
  ShellContext(ui::UiServices& services, TelemetryStore& decoded);
  ~ShellContext() override;

  ui::UiServices& ui;
  TelemetryStore& store;
  // The text of the main window's file type box Combo1, read at the moment a
  // file chooser is prepared. The main window puts itself in here.
  std::function<QString()> filePattern = [] { return QStringLiteral("*.*"); };
  // "グラフ" of the results window: shows the bar graph window above it. While
  // it is empty, "グラフ" only beeps.
  std::function<void()> showGraph;
  // The main window's "Archive" menu: shows the archive window. Set before
  // the main window is made; while empty the main window has no such menu.
  std::function<void(QWidget& parent)> showArchive;
  // Called with every file decoded from the chooser (typed or a recording)
  // once its results are in the results window, before that window shows;
  // `owner` is the window the road runs above. May be empty.
  std::function<void(QWidget* owner, const DecodedFile& file)> decoded;

  // The path of the results window's label TlmFile: the file chosen for
  // decoding, then the full path of every later "ＯＫ" of a file chooser that
  // gets that far. The bar graph window shows it when it opens.
  const QString& ResultsPath() const { return resultsPath_; }
  void SetResultsPath(const QString& path);

 signals:
  void resultsPathChanged(const QString& path);

 private:
  QString resultsPath_;
};

}  // namespace mrv
