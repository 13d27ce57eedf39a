/*
 * Grabs fields as images and samples single pixels to show that the focus glow lies inside the
 * widget's own rectangle. Each case supplies a factory, a size and the expected spread and
 * colours. The loop puts the field in a window next to a second one, grabs it without focus, then
 * gives it focus and grabs it again. The window has to be active first, since Qt gives keyboard
 * focus only within the active window.
 */
#include "widgets/QLineEditKx.h"
#include "widgets/edits/QHotkeyEditKx.h"
#include "widgets/edits/QTextEditKx.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The "#rrggbb" name leaves out alpha and makes failure messages readable.
QString at(const QImage &image, const QPoint &p)
{
    return QColor(image.pixel(p)).name();
}

// One field of the Kx look whose focus glow (or halo) lies in a margin of
// `spread` px around its frame.
struct GlowCase
{
    const char *name;
    // Takes the parent so that the window owns the new field and deletes it at the end of the
    // case.
    std::function<QWidget *(QWidget *parent)> make;
    QSize size;
    int spread;
    QColor glow;
    QColor focusBorder;
};

} // namespace

TEST(FocusGlow, IsDrawnInsideTheWidget)
{
    const QColor vivid(40, 200, 90);
    const GlowCase cases[] = {
        {"line edit",
         [&](QWidget *parent) {
             auto *edit = new QLineEditKx(parent);
             edit->setGlowColor(vivid);
             return edit;
         },
         QSize(200, 38), 3, vivid, QColor(74, 108, 247)},
        {"line edit, wide glow",
         [&](QWidget *parent) {
             auto *edit = new QLineEditKx(parent);
             edit->setGlowColor(vivid);
             edit->setGlowSpread(5);
             return edit;
         },
         QSize(200, 38), 5, vivid, QColor(74, 108, 247)},
        {"text edit",
         [&](QWidget *parent) {
             auto *edit = new QTextEditKx(parent);
             edit->setGlowColor(vivid);
             return edit;
         },
         QSize(240, 120), 3, vivid, QColor(74, 108, 247)},
        {"text edit, wide glow",
         [&](QWidget *parent) {
             auto *edit = new QTextEditKx(parent);
             edit->setGlowColor(vivid);
             edit->setGlowSpread(6);
             return edit;
         },
         QSize(240, 120), 6, vivid, QColor(74, 108, 247)},
        {"hot-key field", [](QWidget *parent) { return new QHotkeyEditKx(parent); }, QSize(120, 32), 3,
         QColor(238, 242, 255), QColor(74, 108, 247)},
    };
    for (const GlowCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QWidget *field = c.make(&window);
        // The sample points are computed from this size, so no layout or size hint may change it.
        field->setFixedSize(c.size);
        field->move(10, 10);
        auto *other = new QLineEdit(&window);
        other->move(10, 200);
        window.resize(300, 240);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // Activating the window may already have focused the field under test; this moves focus
        // away so the idle image is really idle.
        other->setFocus();
        // Halfway down the side, clear of the rounded corners.
        const int midY = c.size.height() / 2;
        const QImage idle = field->grab().toImage();
        EXPECT_NE(at(idle, {1, midY}), c.glow.name()) << "no glow without focus";

        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        const QImage focused = field->grab().toImage();
        // A device pixel ratio other than 1 would give a larger image and put every sample in the
        // wrong place.
        ASSERT_EQ(focused.size(), c.size);
        // The glow fills the margin on every side; the frame's focus border
        // starts right inside it.
        const QPoint margin[] = {{1, midY},
                                 {c.size.width() - 2, midY},
                                 {c.size.width() / 2, 1},
                                 {c.size.width() / 2, c.size.height() - 2},
                                 {c.spread - 1, midY}};
        for (const QPoint &p : margin)
            EXPECT_EQ(at(focused, p), c.glow.name()) << p.x() << "," << p.y();
        // With a spread of 3 the columns 0 to 2 are glow and column 3 is the border.
        EXPECT_EQ(at(focused, {c.spread, midY}), c.focusBorder.name());
    }
}
