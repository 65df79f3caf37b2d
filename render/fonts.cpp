/*
 * Picks the program's font family once and builds fonts of the wanted size and weight from it.
 */
#include "render/fonts.h"

#include <QFontDatabase>
#include <QSet>
#include <QStringList>

namespace mrv::render {

bool FaceInstalled(const QString& family) {
  // The font database is asked once; the installed faces do not change while
  // the program runs.
  static const QSet<QString> installed = [] {
    // The font database needs a QGuiApplication, so the first call must come after that exists.
    const QStringList families = QFontDatabase::families();
    return QSet<QString>(families.begin(), families.end());
  }();
  return installed.contains(family);
}

QString UiFontFamily() {
  static const QString family = [] {
    for (const QString& candidate :
         {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
          QStringLiteral("IPAゴシック")}) {
      if (FaceInstalled(candidate)) return candidate;
    }
    // With no candidate installed the name is returned all the same; Qt then substitutes a face,
    // guided by the style hint and fixed pitch that UiFont sets.
    return QStringLiteral("IPAGothic");
  }();
  return family;
}

QFont UiFont(double points, bool bold) {
  QFont font(UiFontFamily());
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

}  // namespace mrv::render
