// The bare floor of the start-up benchmark: an empty Qt Widgets program that
// shows one window of the main window's size with a caption, and nothing else.
// It loads no Japanese face; fair_floor.cpp is the floor that does.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("empty window"));
  window.resize(451, 306);
  window.show();
  return QApplication::exec();
}
