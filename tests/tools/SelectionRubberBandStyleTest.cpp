// The rubber band's look: no mask, a frame one device pixel wide in the
// highlight colour around its 85-alpha fill, at ratios 1 and 2.
#include "widgets/SelectionRubberBandStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyleOption>

#include <gtest/gtest.h>

namespace {

// Draws a rubber band through the style alone, without a widget, into a transparent image whose
// device pixel ratio is set before painting starts. The test then reads single pixels back in
// device coordinates and compares the frame with the application's active highlight colour.
// Starting from transparency is what lets alpha tell frame, fill and outside apart.
QImage drawBand(double ratio)
{
    QImage image(int(60 * ratio), int(40 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    SelectionRubberBandStyle style;
    QStyleOptionRubberBand option;
    option.rect = QRect(10, 10, 30, 20);
    option.shape = QRubberBand::Rectangle;
    QPainter p(&image);
    style.drawControl(QStyle::CE_RubberBand, &option, &p);
    return image;
}

TEST(SelectionRubberBandStyle, FrameAndFillInDevicePixels)
{
    SelectionRubberBandStyle style;
    EXPECT_EQ(style.styleHint(QStyle::SH_RubberBand_Mask), 0);
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << ratio);
        const QImage image = drawBand(ratio);
        const int w = int(ratio); // the frame's width in device pixels
        const auto at = [&image](int x, int y) { return image.pixelColor(x, y); };
        const int left = int(10 * ratio), top = int(10 * ratio);
        // The 30 x 20 band at (10, 10) ends before x = 40 and y = 30, so its last device column
        // and row are one less than the scaled ends: 79 and 59 at ratio 2.
        const int right = int(40 * ratio) - 1, bottom = int(30 * ratio) - 1;
        // Two opposite corners, then the innermost column of the left frame, which at ratio 2 is
        // (21, 25).
        for (const QPoint &p : {QPoint(left, top), QPoint(right, bottom), QPoint(left + w - 1, top + 5)}) {
            EXPECT_EQ(at(p.x(), p.y()).rgb(), highlight.rgb()) << ratio << " frame at " << p.x() << "," << p.y();
            EXPECT_EQ(at(p.x(), p.y()).alpha(), 255);
        }
        const QColor inside = at(left + w + 2, top + w + 2);
        EXPECT_NEAR(inside.alpha(), 85, 1) << ratio;
        EXPECT_EQ(at(left - 1, top).alpha(), 0) << "nothing outside the band";
        EXPECT_EQ(at(right + 1, bottom).alpha(), 0);
    }
}

} // namespace
