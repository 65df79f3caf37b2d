// What every window does when it is created: its size and place in twips,
// centring on the screen, the program's icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRect>

class QWidget;

namespace mrv::ui {

// 15 twips are one logical pixel (1440 twips an inch at 96 dpi).
inline constexpr int kTwipsPerPixel = 15;
constexpr int Twips(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

// Places `widget` inside its parent at a rectangle given in twips.
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);

// Sets a top-level window's outer size in twips (frame included, as far as the
// platform tells the frame before the window is shown).
void SetOuterSizeTwips(QWidget* window, int width, int height);

// top = (screen height - window height) / 2, left = (screen width - window width) / 2,
// from the window's outer size; a window larger than the screen gets a negative place.
void CentreOnScreen(QWidget* window);

// A picture of the program's resources, unpacked (":/moruvex2/....pix", see
// render/picture_file.h); a null picture when there is none at that path.
QPixmap ResourcePicture(const QString& path);

// The program's icon: the satellite above the Earth, read once.
QIcon AppIcon();

// The frame of the program's fixed-size dialogs: a title bar with a close box,
// no minimise and no maximise button.
inline constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// A window as its definition gives it: name, caption, outer size in twips and
// the window's own font.
struct WindowDef {
  const char* name;     // objectName, the window's name ("MrvDecd")
  const char* caption;  // UTF-8
  int width, height;    // outer size, twips
  double points;
  bool bold = false;
  bool resizable = false;
};

// What every window does once, when it is created: name, caption, icon, font,
// outer size, and centring on the screen.
void SetUpWindow(QWidget* window, const WindowDef& definition);

// Where a control of `client` (the window itself when null) would stick out of
// the window's client area below the title bar, the window grows to hold it
// with a small margin, and centres itself again. Call it once the controls
// are placed, before the first showing.
void HoldControls(QWidget* window, QWidget* client = nullptr);

}  // namespace mrv::ui
