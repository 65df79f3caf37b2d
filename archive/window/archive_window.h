// The archive window: the passes of the archive in a table (time, frames,
// source, groups not read), telemetry files added to it, and the trend of any
// item over a chosen span (drag to zoom, double click for the whole period,
// the pass and value under the cursor below the picture).
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "archive/archive.h"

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
  ArchiveWindow(const QString& archivePath, Chooser chooser = {}, QWidget* parent = nullptr);
  ~ArchiveWindow() override;

  // Adds the telemetry files and shows the archive again; returns how many
  // passes were new.
  int AddFiles(const QStringList& paths);

 private:
  void Refresh();
  void ShowTrend();

  QString path_;
  Chooser chooser_;
  std::optional<Archive> archive_;
  QTableWidget* passes_;
  QComboBox* item_;
  QPushButton* add_;
  TrendWidget* trend_;
  QLabel* status_;
};

}  // namespace mrv::archive
