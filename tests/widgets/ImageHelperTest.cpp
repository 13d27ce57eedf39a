/*
 * Covers QImageHelper, which treats one image as a grid of equal frames and draws a single frame
 * at a requested size, and two of its users, an icon engine and a label. Bitmap sheets are written
 * to a temporary directory by writeSheet, while the SVG images come from the resources. Loading
 * takes the row count before the column count, and drawing names the row before the column.
 */
#include "widgets/QIconEngineLw.h"
#include "widgets/QImageHelper.h"
#include "widgets/QSvgLabelLw.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The directory must outlive the use of the returned path, because QTemporaryDir removes its files
// when destroyed. A failed save is reported with EXPECT because ASSERT cannot be used in a
// function that returns a value.
QString writeSheet(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString path = dir.filePath(name);
    // The format is named explicitly so that a file called icon.SVG still holds PNG data.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TEST(ImageHelperTest, FramesDivideTheImage)
{
    QTemporaryDir dir;
    QImageHelper helper;
    EXPECT_FALSE(helper.isLoaded());
    EXPECT_EQ(helper.frameWidth(), -1);

    ASSERT_TRUE(helper.load(writeSheet(dir, QStringLiteral("sheet.png"), QSize(40, 100)), 4, 2));
    EXPECT_FALSE(helper.isSvg());
    // 40 px over 2 columns and 100 px over 4 rows.
    EXPECT_EQ(helper.frameWidth(), 20);
    EXPECT_EQ(helper.frameHeight(), 25);

    ASSERT_TRUE(helper.load(QStringLiteral(":/Img/res/logo.svg"), 2, 1));
    EXPECT_TRUE(helper.isSvg());
    EXPECT_EQ(helper.frameWidth(), 48);
    EXPECT_EQ(helper.frameHeight(), 24);

    // A failed load drops the image before it but keeps the requested grid; only clear() sets the
    // rows back to 0.
    EXPECT_FALSE(helper.load(QStringLiteral("/nonexistent.svg"), 3, 1));
    EXPECT_FALSE(helper.isLoaded());
    EXPECT_EQ(helper.rows(), 3);

    helper.clear();
    EXPECT_EQ(helper.rows(), 0);
    EXPECT_TRUE(helper.path().isEmpty());
}

// The suffix test is case-sensitive. Were ".SVG" taken for an SVG, loading these PNG bytes would
// fail.
TEST(ImageHelperTest, UpperCaseSuffixGoesToTheBitmapLoader)
{
    QTemporaryDir dir;
    QImageHelper helper;
    ASSERT_TRUE(helper.load(writeSheet(dir, QStringLiteral("icon.SVG"), QSize(8, 8)), 1, 1));
    EXPECT_FALSE(helper.isSvg());
}

TEST(ImageHelperTest, BitmapScaleIsKeptWhileTheSizeStays)
{
    QTemporaryDir dir;
    QImageHelper helper;
    ASSERT_TRUE(helper.load(writeSheet(dir, QStringLiteral("sheet.png"), QSize(40, 80)), 4, 2));
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    helper.draw(&painter, 1, 1, QRect(0, 0, 16, 16));
    const QPixmap first = helper.scaledImage();
    EXPECT_EQ(first.size(), QSize(32, 64)); // 2 columns x 4 rows of 16 x 16 at ratio 1
    helper.draw(&painter, 2, 0, QRect(16, 16, 16, 16));
    // An equal cache key means the same pixmap was reused, although another frame was drawn. The
    // scaled sheet depends on the frame size alone, and 20 x 20 forces a new one.
    EXPECT_EQ(helper.scaledImage().cacheKey(), first.cacheKey());
    helper.draw(&painter, 0, 0, QRect(0, 0, 20, 20));
    EXPECT_EQ(helper.scaledImage().size(), QSize(40, 80));
    painter.end();
    // The last draw ends at pixel 19, so this one can only come from the second draw, at 16 to 31.
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::blue));
}

TEST(ImageHelperTest, RenderPixmapAndIconEngine)
{
    const QPixmap pm = QImageHelper::renderPixmap(QStringLiteral(":/Img/res/icon_new_msg.svg"), QSize(16, 16));
    ASSERT_FALSE(pm.isNull());
    EXPECT_EQ(pm.size(), QSize(16, 16));
    EXPECT_GT(pm.toImage().pixelColor(8, 8).red(), 200);
    EXPECT_TRUE(QImageHelper::renderPixmap(QStringLiteral("/nonexistent.svg"), QSize(16, 16)).isNull());

    // QIcon takes ownership of the engine.
    QIcon icon(new QIconEngineLw(QStringLiteral(":/Img/res/logo.svg")));
    const QIcon copy = icon; // shares the engine's helper
    EXPECT_FALSE(copy.pixmap(QSize(24, 24)).isNull());
}

TEST(SvgLabelTest, ShowsTextWithoutImageAndReportsEveryPress)
{
    QSvgLabelLw label(QStringLiteral("/nonexistent.svg"), QSize(40, 20));
    label.setText(QStringLiteral("x"));
    EXPECT_FALSE(label.image().isLoaded());
    EXPECT_EQ(label.size(), QSize(40, 20));
    QSignalSpy clicks(&label, &QSvgLabelLw::signalClicked);
    // The signal comes on press, for either button, without waiting for the release.
    QTest::mousePress(&label, Qt::RightButton);
    QTest::mousePress(&label, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_FALSE(label.grab().isNull());
}

} // namespace
