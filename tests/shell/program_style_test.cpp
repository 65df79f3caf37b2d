// The program's style: the menu bar's "more" icons, read when first drawn,
// are the base style's own. The program's pictures, shown from their unpacked
// copies, are the PNG files' pixels.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>

#include <memory>

#include "shell/ui/program_style.h"
#include "shell/ui/window_setup.h"
#include "shell_test_support.h"

namespace mrv::ui {
namespace {

TEST(ProgramStyleTest, DeferredExtensionIconsDrawAsTheBaseStylesIcons) {
  const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
  ASSERT_NE(base, nullptr);
  ProgramStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
  const QStyle::StandardPixmap kinds[] = {QStyle::SP_ToolBarHorizontalExtensionButton,
                                          QStyle::SP_ToolBarVerticalExtensionButton};
  for (QStyle::StandardPixmap kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const QIcon expected = base->standardIcon(kind);
    const QIcon deferred = style.standardIcon(kind);
    EXPECT_FALSE(deferred.isNull());
    EXPECT_EQ(deferred.availableSizes(), expected.availableSizes());
    for (const QSize size : {QSize(8, 16), QSize(16, 16), QSize(32, 32)}) {
      for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
        EXPECT_EQ(deferred.actualSize(size, mode), expected.actualSize(size, mode));
        EXPECT_EQ(deferred.pixmap(size, mode).toImage(), expected.pixmap(size, mode).toImage());
      }
    }
    // A copy of the icon, made before its first drawing, draws the same.
    const QIcon copy = style.standardIcon(kind);
    QIcon detached = copy;
    detached.detach();
    EXPECT_EQ(detached.pixmap(QSize(16, 16)).toImage(), expected.pixmap(QSize(16, 16)).toImage());
  }
  // Every other icon comes straight from the base style.
  EXPECT_EQ(style.standardIcon(QStyle::SP_ArrowDown).pixmap(QSize(16, 16)).toImage(),
            base->standardIcon(QStyle::SP_ArrowDown).pixmap(QSize(16, 16)).toImage());
}

TEST(ResourcePictureTest, UnpackedPicturesAreThePngPictures) {
  for (const char* name : {"icon", "satellite"}) {
    SCOPED_TRACE(name);
    const QString stem = QStringLiteral(":/moruvex2/") + QString::fromLatin1(name);
    const QImage unpacked = ResourcePicture(stem + QStringLiteral(".pix")).toImage();
    const QString source = QStringLiteral(MRV_RESOURCES_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".png");
    const QImage png = QPixmap::fromImage(QImage(source, "png")).toImage();
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(unpacked.size(), png.size());
    EXPECT_EQ(unpacked.format(), png.format());
    EXPECT_EQ(unpacked, png);
  }
  EXPECT_TRUE(ResourcePicture(QStringLiteral(":/moruvex2/none.pix")).isNull());
}

}  // namespace
}  // namespace mrv::ui
