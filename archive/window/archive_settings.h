// What the archive window keeps in the program's settings file: whether every
// file the user decodes is added to the archive. A QSettings file (INI), by
// default the program's own under the user's configuration folder.
#pragma once

#include <QString>

namespace mrv::archive {

class ArchiveSettings {
 public:
  // The program's settings file: $XDG_CONFIG_HOME/moruvex2/moruvex2.ini
  // (~/.config/...).
  static QString DefaultFile();
  explicit ArchiveSettings(QString file = DefaultFile()) : file_(std::move(file)) {}

  // Off until the user switches it on.
  bool AddEveryDecoded() const;
  void SetAddEveryDecoded(bool on);

 private:
  QString file_;
};

}  // namespace mrv::archive
