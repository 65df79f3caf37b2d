/*
 * Turns sizes given in twips into Qt pixel geometry and gives a window its name, font, icon, size
 * and place. SetUpWindow comes first; the caller then places the controls, and HoldControls
 * enlarges the window if one of them sticks out. Sizing and centring both take the frame from
 * ExpectedFrame, so they agree about the outer size.
 */
#include "shell/ui/window_setup.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "render/fonts.h"
#include "render/picture_file.h"

namespace mrv::ui {

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipsRect(left, top, width, height));
}

namespace {
// The frame the window manager adds around the client area. Before the first
// showing the platform does not know it; these are the usual title bar and
// border of a desktop window.
QMargins ExpectedFrame(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  // Until the window is created its frame and client rectangles are equal, which would pass for a
  // frame of no width; the fixed margins below stand in then.
  if (window->testAttribute(Qt::WA_WState_Created) && frame != client) {
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
  }
  return QMargins(4, 23, 4, 4);
}
}  // namespace

void SetOuterSizeTwips(QWidget* window, int width, int height) {
  const QMargins frame = ExpectedFrame(window);
  // resize() sets the client area, so the frame comes off first: 6000 twips are 400 pixels, less 4
  // + 4 of the expected frame leaves 392.
  window->resize(Twips(width) - frame.left() - frame.right(),
                 Twips(height) - frame.top() - frame.bottom());
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  const QMargins frame = ExpectedFrame(window);
  const int outerWidth = window->width() + frame.left() + frame.right();
  const int outerHeight = window->height() + frame.top() + frame.bottom();
  // Exact halving in twips, then back to pixels.
  const int topTwips = (area.height() * kTwipsPerPixel - outerHeight * kTwipsPerPixel) / 2;
  const int leftTwips = (area.width() * kTwipsPerPixel - outerWidth * kTwipsPerPixel) / 2;
  window->move(area.left() + leftTwips / kTwipsPerPixel, area.top() + topTwips / kTwipsPerPixel);
}

QPixmap ResourcePicture(const QString& path) {
  // Stored unpacked and uncompressed: the pixels are copied, not decoded.
  const QResource resource(path);
  // data() hands out the stored bytes as they are, so a compressed entry would be misread; it
  // gives a null picture instead.
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) return {};
  return QPixmap::fromImage(render::UnpackPicture(
      QByteArrayView(reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size()))));
}

QIcon AppIcon() {
  // Built on the first call, which must come after the QGuiApplication exists, because a QPixmap
  // needs it.
  static const QIcon icon(ResourcePicture(QStringLiteral(":/moruvex2/icon.pix")));
  return icon;
}

void SetUpWindow(QWidget* window, const WindowDef& definition) {
  window->setObjectName(QString::fromLatin1(definition.name));
  window->setWindowTitle(QString::fromUtf8(definition.caption));
  window->setWindowIcon(AppIcon());
  window->setFont(render::UiFont(definition.points, definition.bold));
  SetOuterSizeTwips(window, definition.width, definition.height);
  if (!definition.resizable) window->setFixedSize(window->size());
  CentreOnScreen(window);
}

void HoldControls(QWidget* window, QWidget* client) {
  constexpr int kMarginTwips = 120;
  if (!client) client = window;
  int right = 0;
  int bottom = 0;
  for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Before the first showing, ordinary controls count as hidden too, but without the explicit
    // mark; only those hidden on purpose are skipped.
    if (control->isWindow() || (control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide))) {
      continue;
    }
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    right = std::max(right, place.right() + 1);
    bottom = std::max(bottom, place.bottom() + 1);
  }
  const QSize size = window->size();
  if (right <= size.width() && bottom <= size.height()) return;
  // Only a side that is too short grows: at 392 wide, a control ending at 400 gives 400 + 8 = 408,
  // while the height stays.
  const QSize grown(right > size.width() ? right + Twips(kMarginTwips) : size.width(),
                    bottom > size.height() ? bottom + Twips(kMarginTwips) : size.height());
  // Equal limits mark a fixed window, where resize() would be held to the old size; setFixedSize
  // moves the limits along.
  const bool fixed = window->minimumSize() == size && window->maximumSize() == size;
  if (fixed) {
    window->setFixedSize(grown);
  } else {
    window->resize(grown);
  }
  CentreOnScreen(window);
}

}  // namespace mrv::ui
