// The drag preview's plate: rounded and see-through at its corners where the
// window system blends, cut to the same rounded shape where it does not, on
// a plate whose colour follows the caption.
#include "cards/QDragItem.h"
#include "platform/compositing_p.h"
#include "tests/support/Screenshots.h"
#include "widgets/TranslucentWindow.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Renders the drag preview with compositing forced on and then off, and judges its shape by pixel
// alpha in one case and by the widget mask in the other. The scope object forces the state for one
// loop pass and sets the override back to -1 when it ends, even if a check fails. A second test
// reads the plate's base colour before and after the caption colour changes.
struct CompositingScope
{
    explicit CompositingScope(int state) { platform::setCompositingActiveOverride(state); }
    ~CompositingScope() { platform::setCompositingActiveOverride(-1); }
};

TEST(DragPreview, ThePlateIsRoundedWithOrWithoutACompositor)
{
    for (const int composited : {1, 0}) {
        SCOPED_TRACE(composited);
        // Declared before the preview, so the forced state is in place when the preview is built
        // and lasts until it is destroyed.
        CompositingScope scope(composited);
        QDragItem preview(QColor(QStringLiteral("#2C3039")));
        QPixmap icon(32, 32);
        icon.fill(Qt::red);
        preview.setDragData(QStringList{QStringLiteral("/tmp/a.txt")}, icon, 40, 40, QStringLiteral("a.txt"));
        preview.show();
        const QImage image = testsupport::renderWidget(&preview);
        EXPECT_EQ(qAlpha(image.pixel(preview.width() - 1, preview.height() / 2)), 255) << "the plate's edge";
        if (composited) {
            EXPECT_TRUE(preview.mask().isEmpty());
            EXPECT_LT(qAlpha(image.pixel(0, 0)), 128) << "the corner shows what lies behind";
        } else {
            // The mask must reach all four sides, yet leave out the corner pixels.
            EXPECT_EQ(preview.mask().boundingRect(), preview.rect());
            EXPECT_FALSE(preview.mask().contains(QPoint(0, 0)));
            EXPECT_FALSE(preview.mask().contains(QPoint(preview.width() - 1, preview.height() - 1)));
        }
    }
}

TEST(DragPreview, ThePlateUnderTheMaskFollowsTheCaptionColour)
{
    QDragItem preview(QColor(QStringLiteral("#2C3039")));
    const TranslucentWindow *shape = TranslucentWindow::of(&preview);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->baseColor(), QColor(QStringLiteral("#FFFFFF")));
    preview.setTextColor(Qt::white);
    EXPECT_EQ(shape->baseColor(), QColor(QStringLiteral("#2C3039")));
}

} // namespace
