/*
 * Tests small display widgets: a coloured label, an avatar, an icon tile and a spinner. Most
 * checks read properties or grab pixels directly. The repaint test needs the event loop, because
 * update requests only become paint events there, and counts them through an event filter. The
 * spinner is stepped by invoking its timer slot by hand, so its angles do not depend on real time.
 */
#include "widgets/ColorLabel.h"
#include "widgets/QAvatarLabelLw.h"
#include "widgets/QIconWidget.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/SvgTint.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the paint events sent to the widget it is installed on; returning false lets each event
// go on to the widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(ColorLabelTest, FixedSidesAndColour)
{
    QWidget parent;
    const struct
    {
        int height;
        const char *color;
        int width;
    } cases[] = {
        {1, "#E5E5E5", -1},             // a separator line
        {20, "rgba(40,121,255,51)", 4}, // a colour block
        {-1, "transparent", 12},
        {-1, "", -1},
        {-7, "red", -2}, // any negative side is free
    };
    for (const auto &c : cases) {
        // The loop variable is a reference into the array, so the pointer difference is the case
        // number.
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        QLabel *label = createColorLabel(&parent, c.height, QString::fromLatin1(c.color), c.width);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parent(), &parent);
        EXPECT_EQ(label->styleSheet(), QStringLiteral("background:") + QString::fromLatin1(c.color));
        EXPECT_EQ(label->text(), QString());
        // A fixed side has equal minimum and maximum. Height 0 would count as fixed, and any
        // negative value leaves the side free.
        EXPECT_EQ(label->minimumHeight() == label->maximumHeight(), c.height >= 0) << c.color;
        if (c.height >= 0)
            EXPECT_EQ(label->maximumHeight(), c.height);
        EXPECT_EQ(label->minimumWidth() == label->maximumWidth(), c.width >= 0) << c.color;
        if (c.width >= 0)
            EXPECT_EQ(label->maximumWidth(), c.width);
    }
    // Without a parent the caller owns the label, hence the unique_ptr.
    const std::unique_ptr<QLabel> orphan(createColorLabel(nullptr, 1, QStringLiteral("red")));
    EXPECT_EQ(orphan->parent(), nullptr);
}

TEST(AvatarTest, SizeAndInitialSizes)
{
    // Sizes below 16 are raised to 16.
    QAvatarLabelLw small(10, QAvatarLabelLw::StyleMember);
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(small.sizeHint(), QSize(16, 16));
    struct Case
    {
        int size;
        int pixels;
    };
    // The values match three eighths of the side, rounded down and kept between 12 and 24: 39
    // gives 14, 72 would give 27 and is cut to 24, and 16 would give 6 and is raised to 12.
    for (const Case &c : {Case{72, 24}, Case{100, 24}, Case{40, 15}, Case{32, 12}, Case{16, 12}, Case{39, 14}})
        EXPECT_EQ(QAvatarLabelLw::initialPixelSize(c.size), c.pixels) << c.size;
}

TEST(AvatarTest, SameInitialDoesNotRepaint)
{
    QAvatarLabelLw avatar(40, QAvatarLabelLw::StyleGuest);
    avatar.show();
    // Gets the first paint out of the way before counting starts.
    QApplication::processEvents();
    PaintCounter counter;
    avatar.installEventFilter(&counter);
    avatar.setName(QStringLiteral("张三"));
    QApplication::processEvents();
    // One change may cause more than one paint, so the later count is compared with this one and
    // not with 1. Both names start with the same character, so the second must add none.
    const int afterFirst = counter.paints;
    EXPECT_GE(afterFirst, 1);
    avatar.setName(QStringLiteral("张飞"));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, afterFirst);
    EXPECT_EQ(avatar.initial(), QStringLiteral("张"));
}

TEST(AvatarTest, WideAvatarDrawsACentredCircle)
{
    QAvatarLabelLw avatar(40, QAvatarLabelLw::StyleGuest);
    // The maximum has to grow first, or resize() would be cut back to 40 px.
    avatar.setMaximumSize(80, 40);
    avatar.resize(80, 40);
    const QImage image = avatar.grab().toImage();
    EXPECT_EQ(image.pixelColor(40, 4), QColor(240, 242, 245));
    // A 40 px circle centred in 80 px covers x from 20 to 60. This point would be filled if the
    // circle were drawn at the left edge.
    EXPECT_EQ(image.pixelColor(4, 20).alpha(), 0);
}

TEST(IconWidgetTest, TranslucentFillKeepsAFullBorder)
{
    QIconWidget tile;
    tile.resize(32, 32);
    // Eight digits are read as #AARRGGBB, so the fill has alpha 0x47, or 71, while the border is
    // opaque.
    tile.setColors(QStringLiteral("#47FFB020"), QStringLiteral("#FFB020"));
    tile.setAttribute(Qt::WA_TranslucentBackground);
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Leaves out the window background, which would add its own alpha to the samples.
    tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(image.pixelColor(16, 1).alpha(), 150);
    EXPECT_LT(image.pixelColor(16, 16).alpha(), 100);
}

TEST(SpinnerTest, AngleWrapsAboveThreeSixty)
{
    QRotateCtrlLw spinner;
    spinner.setStep(10);
    spinner.setImageData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg"), Qt::blue).toUtf8());
    EXPECT_TRUE(spinner.image().isLoaded());
    QList<int> angles;
    for (int i = 0; i < 37; ++i) {
        QMetaObject::invokeMethod(&spinner, "slot_on_timer");
        if (i >= 34)
            angles << spinner.angle();
    }
    // At 10 degrees a step the 35th call gives 350 and the 36th gives 360, which is kept; only the
    // 37th goes beyond it and wraps to 10.
    EXPECT_EQ(angles, QList<int>({350, 360, 10}));
    spinner.setInterval(20);
    spinner.start();
    EXPECT_TRUE(spinner.isRunning());
    spinner.setImageData(QByteArray());
    EXPECT_EQ(spinner.angle(), 0);
    EXPECT_TRUE(spinner.isRunning()); // the image does not stop the timer
    spinner.stop();
    EXPECT_FALSE(spinner.isRunning());
}

} // namespace
