// The line graph window MrvOres: its whole client area is the persistent
// picture of the line graph of one graph item. Its menu draws any other item,
// saves the picture as a BMP file, prints it, goes back or ends the program.
// The bar graph window makes it anew for every opening and tells it, through
// its Title, which item to draw first.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>

#include "shell/services/shell_context.h"

class QAction;
class QMenu;
class QMenuBar;

namespace mrv {

namespace render {
class ImageCanvas;
}

class MrvOres final : public QDialog {
  Q_OBJECT

 public:
  // Centres itself and draws the frame of the decoded frames and, when `title`
  // is the caption of a graph item, that item's curve.
  MrvOres(ShellContext& context, const QString& title, QWidget* owner);
  ~MrvOres() override;

  // Shows the window modally; returns when it has closed.
  void Show();

  // An entry of the item menu: clears the picture and draws `item` into the
  // size of the client area at this moment.
  void DrawItem(int item);

  // The persistent picture: what the window shows, saves and prints.
  const QImage& Picture();

  QMenuBar* Menu = nullptr;
  QMenu* Oresen = nullptr;
  QAction* Save = nullptr;
  QAction* Print = nullptr;
  QAction* Back = nullptr;
  QAction* End = nullptr;
  QWidget* Picture1 = nullptr;  // the client area, which paints the picture

 private:
  void OnSave();
  void OnPrint();

  ShellContext& context_;
  std::unique_ptr<render::ImageCanvas> canvas_;
};

}  // namespace mrv
