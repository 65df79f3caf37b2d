// The floor of the start-up benchmark: an empty Qt Widgets program that shows
// one window of the main window's size with a caption, and nothing else.
// With --label the window holds one line of Japanese text in IPAGothic, which
// shows what loading a Japanese face costs on its own.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
  const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
  QApplication app(argc, argv);
  QLabel window;
  if (label) {
    window.setText(QStringLiteral("データファイルの選択"));
    window.setFont(QFont(QStringLiteral("IPAGothic"), 11));
  }
  window.setWindowTitle(QStringLiteral("empty window"));
  window.resize(451, 306);
  window.show();
  return QApplication::exec();
}
