// The fair floor of the start-up benchmark: what any Japanese Qt Widgets
// program pays before its first paint. One window of the main window's size
// showing one line of Japanese text in the face moruvex2 uses (found the same
// way, through render::UiFont), and nothing else: no menu bar, no picture, no
// icon, no other window.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "render/fonts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("fair floor"));
  window.resize(451, 306);
  QLabel line(QStringLiteral("データファイルの選択"), &window);
  line.setFont(mrv::render::UiFont(11.25));
  line.move(28, 40);
  window.show();
  return QApplication::exec();
}
