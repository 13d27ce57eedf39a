#include "widgets/QAvatarLabelLw.h"
#include "widgets/QIconWidget.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/SvgTint.h"

#include <QApplication>
#include <QPaintEvent>

#include <gtest/gtest.h>

namespace {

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

TEST(AvatarTest, SizeAndInitialSizes)
{
    QAvatarLabelLw small(10, QAvatarLabelLw::StyleMember);
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(small.sizeHint(), QSize(16, 16));
    struct Case { int size; int pixels; };
    for (const Case &c : {Case{72, 24}, Case{100, 24}, Case{40, 15}, Case{32, 12}, Case{16, 12}, Case{39, 14}})
        EXPECT_EQ(QAvatarLabelLw::initialPixelSize(c.size), c.pixels) << c.size;
}

TEST(AvatarTest, SameInitialDoesNotRepaint)
{
    QAvatarLabelLw avatar(40, QAvatarLabelLw::StyleGuest);
    avatar.show();
    QApplication::processEvents();
    PaintCounter counter;
    avatar.installEventFilter(&counter);
    avatar.setName(QStringLiteral("张三"));
    QApplication::processEvents();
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
    avatar.setMaximumSize(80, 40);
    avatar.resize(80, 40);
    const QImage image = avatar.grab().toImage();
    EXPECT_EQ(image.pixelColor(40, 4), QColor(240, 242, 245));
    EXPECT_EQ(image.pixelColor(4, 20).alpha(), 0);
}

TEST(IconWidgetTest, TranslucentFillKeepsAFullBorder)
{
    QIconWidget tile;
    tile.resize(32, 32);
    tile.setColors(QStringLiteral("#47FFB020"), QStringLiteral("#FFB020"));
    tile.setAttribute(Qt::WA_TranslucentBackground);
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(image.pixelColor(16, 1).alpha(), 150);
    EXPECT_LT(image.pixelColor(16, 16).alpha(), 100);
}

TEST(SpinnerTest, AngleWrapsAboveThreeSixty)
{
    QRotateCtrlLw spinner;
    spinner.setStep(10);
    spinner.setImageData(tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg"), Qt::blue).toUtf8());
    EXPECT_TRUE(spinner.image().isLoaded());
    QList<int> angles;
    for (int i = 0; i < 37; ++i) {
        QMetaObject::invokeMethod(&spinner, "slot_on_timer");
        if (i >= 34)
            angles << spinner.angle();
    }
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
