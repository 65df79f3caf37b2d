#include "render/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace mrv::render {

QString UiFontFamily() {
  static const QString family = [] {
    const QStringList families = QFontDatabase::families();
    for (const QString& candidate :
         {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
          QStringLiteral("IPAゴシック")}) {
      if (families.contains(candidate)) return candidate;
    }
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
