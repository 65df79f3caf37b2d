// What every window does when it is created: its size and place in twips,
// centring on the screen, the program's icon.
#pragma once

#include <QIcon>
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

// The program's icon: the satellite above the Earth.
QIcon AppIcon();

}  // namespace mrv::ui
