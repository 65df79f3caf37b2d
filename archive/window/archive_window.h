// The archive window: the passes of the archive in a table (time, frames,
// source, groups not read), telemetry files and recordings added to it (a
// recording listened to with the progress indicator), a pass opened in the
// results window, the switch that adds every file the user decodes, and the
// trend of any item over a chosen span (drag to zoom, double click for the
// whole period, the pass and value under the cursor below the picture).
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "archive/archive.h"
#include "archive/window/archive_settings.h"
#include "shell/services/shell_context.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace mrv::archive {

class TrendWidget;

class ArchiveWindow : public QDialog {
  Q_OBJECT

 public:
  // The files a user picks to add; the window's own chooser by default.
  using Chooser = std::function<QStringList(QWidget& parent)>;
  ArchiveWindow(ShellContext& context, const QString& archivePath, ArchiveSettings settings = ArchiveSettings(),
                Chooser chooser = {}, QWidget* parent = nullptr);
  ~ArchiveWindow() override;

  // Adds the telemetry files and recordings and shows the archive again;
  // returns how many passes were new. A file that cannot be added is named
  // with the reason in the status line, and the others are added all the
  // same; "中止" of a listening stops before the files after it.
  int AddFiles(const QStringList& paths);
  // Shows the frames of the pass in the table's row `row` in the results
  // window, as the file they came from would be.
  void OpenPass(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void ShowTrend();
  void OpenCurrentPass();
  void ShowPassMenu(const QPoint& at);

  ShellContext& context_;
  QString path_;
  ArchiveSettings settings_;
  Chooser chooser_;
  std::optional<Archive> archive_;
  QTableWidget* passes_;
  QComboBox* item_;
  QPushButton* add_;
  QPushButton* open_;
  QCheckBox* everyDecoded_;
  TrendWidget* trend_;
  QLabel* status_;
};

// Adds a file the user decoded from the main window's chooser to the archive
// at `archivePath` when the switch of `settings` is on, quietly: only a
// failure is told (a message above `owner`). Returns whether the archive has
// the pass now (false too when the switch is off).
bool AddDecodedFile(ShellContext& context, QWidget* owner, const QString& archivePath,
                    const ArchiveSettings& settings, const DecodedFile& file);

}  // namespace mrv::archive
