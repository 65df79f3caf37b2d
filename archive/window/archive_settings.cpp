/*
 * Reads and writes one switch in an INI file through a fresh QSettings at each call, so that
 * separate ArchiveSettings objects on the same path see each other's changes; a write is synced at
 * once.
 */
#include "archive/window/archive_settings.h"

#include <QSettings>

namespace mrv::archive {

namespace {
constexpr char kAddEveryDecoded[] = "archive/addEveryDecoded";
}  // namespace

QString ArchiveSettings::DefaultFile() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("moruvex2"), QStringLiteral("moruvex2"))
      .fileName();
}

bool ArchiveSettings::AddEveryDecoded() const {
  return QSettings(file_, QSettings::IniFormat).value(QLatin1String(kAddEveryDecoded), false).toBool();
}

void ArchiveSettings::SetAddEveryDecoded(bool on) {
  QSettings settings(file_, QSettings::IniFormat);
  settings.setValue(QLatin1String(kAddEveryDecoded), on);
  settings.sync();
}

}  // namespace mrv::archive
