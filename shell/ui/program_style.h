// The program's style: the platform's own (or the one chosen with -style),
// except that the icons of the "more" buttons of menu bars and tool bars are
// read from Qt's resources when they are first drawn rather than when the bar
// is made. Reading them is the first image read by format detection, which
// loads every image format plugin; a menu bar whose menus fit never shows the
// button at all.
#pragma once

#include <QProxyStyle>

namespace mrv::ui {

class ProgramStyle final : public QProxyStyle {
  Q_OBJECT

 public:
  // Takes `base` over (the application's current style).
  explicit ProgramStyle(QStyle* base);

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Makes ProgramStyle the application's style; call it once, after the
// QApplication and before the first widget.
void InstallProgramStyle();

}  // namespace mrv::ui
