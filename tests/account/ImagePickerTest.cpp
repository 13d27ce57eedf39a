// The avatar picker driven as a user would: loading by content and with the
// recorded orientation, the zoom steps and the tools that follow them, panning
// and clamping, dragging the window where the picture cannot move, the wheel,
// rotation, and what each way out hands back.
#include "account/QDialogImagePicker.h"
#include "account/QImagePickerWidget.h"
#include "tests/support/TempInstallDir.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QSliderKx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QApplication>
#include <QImageWriter>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

QString writeImage(const testsupport::TempInstallDir &dir, const QString &name, const QSize &size,
                   const char *format = "PNG", QColor colour = QColor(QStringLiteral("#22C55E")))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // A marker in the top-left quarter tells the orientation.
    QPainter(&image).fillRect(0, 0, size.width() / 4, size.height() / 4, Qt::red);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

void drag(QWidget *view, const QPoint &from, const QPoint &to)
{
    const QPoint gFrom = view->mapToGlobal(from), gTo = view->mapToGlobal(to);
    QMouseEvent press(QEvent::MouseButtonPress, from, gFrom, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        // The pointer moves on the screen; the window may move under it.
        const QPoint g = gFrom + (gTo - gFrom) * i / steps;
        QMouseEvent move(QEvent::MouseMove, view->mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, view->mapFromGlobal(gTo), gTo, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

void wheel(QWidget *view, const QPoint &angle)
{
    QWheelEvent e(QPointF(180, 180), QPointF(view->mapToGlobal(QPoint(180, 180))), QPoint(), angle, Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &e);
}

} // namespace

TEST(QDialogImagePicker, ZoomStepsAndTools)
{
    testsupport::TempInstallDir dir;
    QDialogImagePicker picker(writeImage(dir, QStringLiteral("square.png"), QSize(1000, 1000)), nullptr);
    QImagePickerWidget *view = picker.view();
    EXPECT_EQ(picker.size(), QSize(416, 536));
    EXPECT_EQ(view->size(), QSize(360, 360));
    EXPECT_EQ(view->loadState(), QImagePickerWidget::Loaded);
    EXPECT_EQ(view->zoomIndex(), -6);
    EXPECT_EQ(picker.slider()->minimum(), -6);
    EXPECT_EQ(picker.slider()->maximum(), 9);
    EXPECT_EQ(picker.slider()->value(), -6);
    EXPECT_FALSE(picker.zoomOutButton()->isEnabled());
    EXPECT_TRUE(picker.zoomInButton()->isEnabled());
    EXPECT_EQ(view->scaleTip()->text(), QStringLiteral("36%"));
    EXPECT_FALSE(view->scaleTip()->isHidden());

    QSignalSpy scale(view, &QImagePickerWidget::signalScaleChanged);
    QStringList tips;
    for (int i = 0; i < 6; ++i) {
        picker.zoomInButton()->click();
        tips << view->scaleTip()->text();
    }
    EXPECT_EQ(tips, QStringList({"40%", "48%", "58%", "69%", "83%", "100%"}));
    EXPECT_EQ(scale.count(), 6);
    EXPECT_EQ(picker.slider()->value(), 0);
    EXPECT_TRUE(picker.zoomOutButton()->isEnabled());
    // Centred at every step.
    EXPECT_DOUBLE_EQ(view->origin().x(), (360 - 1000 * 1.0) / 2);

    // The slider sets the index; the buttons follow.
    picker.slider()->setValue(9);
    EXPECT_EQ(view->zoomIndex(), 9);
    EXPECT_EQ(view->scaleTip()->text(), QStringLiteral("500%"));
    EXPECT_FALSE(picker.zoomInButton()->isEnabled());
    picker.zoomInButton()->click(); // disabled: nothing
    view->zoomIn();                 // at the cap: nothing
    EXPECT_EQ(view->zoomIndex(), 9);

    // The tip goes a second after the last change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->scaleTip()->isHidden(); }, 3000));
    EXPECT_TRUE(view->scaleTip()->text().isEmpty());

    // A purely horizontal wheel turn zooms out, a vertical one in either direction.
    wheel(view, QPoint(120, 0));
    EXPECT_EQ(view->zoomIndex(), 8);
    wheel(view, QPoint(0, -120));
    EXPECT_EQ(view->zoomIndex(), 7);
    wheel(view, QPoint(0, 120));
    EXPECT_EQ(view->zoomIndex(), 8);
    wheel(view, QPoint(0, 3)); // below one degree: nothing
    EXPECT_EQ(view->zoomIndex(), 8);
}

TEST(QDialogImagePicker, SmallPicturesStayAtTheCap)
{
    testsupport::TempInstallDir dir;
    QDialogImagePicker picker(writeImage(dir, QStringLiteral("tiny.png"), QSize(60, 60)), nullptr);
    QImagePickerWidget *view = picker.view();
    EXPECT_DOUBLE_EQ(view->minimumScale(), 6.0);
    EXPECT_EQ(picker.slider()->minimum(), 9);
    EXPECT_EQ(picker.slider()->maximum(), 9);
    EXPECT_FALSE(picker.zoomInButton()->isEnabled());
    EXPECT_FALSE(picker.zoomOutButton()->isEnabled());
    EXPECT_DOUBLE_EQ(view->currentScale(), 5.0);
    // 300 px of picture in the 360 px view: the dark fill is part of the result.
    picker.slotChoose();
    ASSERT_EQ(picker.image.size(), QSize(360, 360));
    EXPECT_EQ(qAlpha(picker.image.pixel(5, 5)), 204);
    EXPECT_EQ(QColor(picker.image.pixel(180, 180)), QColor(QStringLiteral("#22C55E")));
}

TEST(QDialogImagePicker, PanningAndDraggingTheWindow)
{
    testsupport::TempInstallDir dir;
    {
        // A wide picture at its lowest zoom (540 x 360) pans sideways only.
        QDialogImagePicker picker(writeImage(dir, QStringLiteral("wide.png"), QSize(1200, 800)), nullptr);
        QImagePickerWidget *view = picker.view();
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        EXPECT_DOUBLE_EQ(view->origin().x(), -90);
        const QPoint before = picker.pos();
        drag(view, QPoint(100, 100), QPoint(150, 140));
        EXPECT_EQ(view->pan(), QPointF(50, 0));
        EXPECT_EQ(picker.pos(), before); // the picture moved, not the window
        // Beyond the edge: the near edge stops at the view's edge.
        EXPECT_TRUE(view->panBy(QPointF(200, 0)));
        EXPECT_EQ(view->pan(), QPointF(90, 0));
        EXPECT_TRUE(view->panBy(QPointF(-500, 0)));
        EXPECT_EQ(view->pan(), QPointF(-90, 0));
        // Zooming re-centres the origin and keeps the pan inside the limits.
        view->zoomIn();
        const double s = view->currentScale();
        EXPECT_DOUBLE_EQ(view->origin().y(), (360 - 800 * s) / 2);
        EXPECT_TRUE(view->panBy(QPointF(0, 1000)));
        EXPECT_DOUBLE_EQ(view->origin().y() + view->pan().y(), 0);
    }
    {
        // A square picture at its lowest zoom cannot move: the drag moves the dialog.
        QDialogImagePicker picker(writeImage(dir, QStringLiteral("square.png"), QSize(720, 720)), nullptr);
        QImagePickerWidget *view = picker.view();
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        EXPECT_FALSE(view->panBy(QPointF(10, 10)));
        const QPoint before = picker.pos();
        drag(view, QPoint(100, 100), QPoint(140, 120));
        EXPECT_EQ(view->pan(), QPointF(0, 0));
        EXPECT_EQ(picker.pos(), before + QPoint(40, 20));
    }
}

TEST(QDialogImagePicker, RotationAndOrientation)
{
    testsupport::TempInstallDir dir;
    QDialogImagePicker picker(writeImage(dir, QStringLiteral("tall.png"), QSize(400, 800)), nullptr);
    QImagePickerWidget *view = picker.view();
    const QImage start = view->picture();
    view->zoomIn();
    view->panBy(QPointF(0, 30));
    view->rotateLeft();
    EXPECT_EQ(view->picture().size(), QSize(800, 400));
    // The red marker of the top-left corner is now bottom-left.
    EXPECT_EQ(QColor(view->picture().pixel(10, 390)), QColor(Qt::red));
    EXPECT_EQ(view->zoomIndex(), view->minZoomIndex());
    EXPECT_EQ(picker.slider()->value(), view->zoomIndex());
    view->rotateLeft();
    view->rotateRight();
    view->rotateRight();
    EXPECT_EQ(view->picture(), start);
    EXPECT_EQ(view->zoomIndex(), view->minZoomIndex());
    EXPECT_EQ(view->pan(), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(view->origin().x(), 0);
    EXPECT_DOUBLE_EQ(view->origin().y(), (360 - 800 * view->currentScale()) / 2);

    // A picture file whose suffix lies still loads.
    QDialogImagePicker lying(writeImage(dir, QStringLiteral("really-png.jpg"), QSize(300, 300)), nullptr);
    EXPECT_EQ(lying.view()->loadState(), QImagePickerWidget::Loaded);

    // The orientation a photo records is applied.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::white);
    QImageWriter writer(dir.filePath(QStringLiteral("turned.jpg")), "jpeg");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        GTEST_SKIP() << "this JPEG writer cannot record an orientation";
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(wide));
    QDialogImagePicker upright(dir.filePath(QStringLiteral("turned.jpg")), nullptr);
    EXPECT_EQ(upright.view()->picture().size(), QSize(100, 200));
}

TEST(QDialogImagePicker, WaysOut)
{
    testsupport::TempInstallDir dir;
    const QString white = writeImage(dir, QStringLiteral("white.png"), QSize(1000, 1000), "PNG", Qt::white);
    {
        QDialogImagePicker picker(white, nullptr);
        picker.show();
        picker.chooseButton()->click();
        EXPECT_EQ(picker.result, 7);
        ASSERT_EQ(picker.image.size(), QSize(360, 360));
        // Neither the mask nor the zoom tip is in the result.
        EXPECT_EQ(QColor(picker.image.pixel(358, 358)), QColor(Qt::white));
        EXPECT_EQ(QColor(picker.image.pixel(180, 180)), QColor(Qt::white));
        EXPECT_EQ(QColor(picker.image.pixel(2, 2)), QColor(Qt::red));
    }
    {
        QDialogImagePicker picker(white, nullptr);
        picker.show();
        picker.cancelButton()->click();
        EXPECT_EQ(picker.result, 7);
        EXPECT_TRUE(picker.image.isNull());
    }
    {
        QDialogImagePicker picker(white, nullptr);
        picker.show();
        emit picker.helper()->sigTitlebarBtnClicked(QFramelessWindowHelper::ChromeCloseButton);
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.result, 7);
        EXPECT_TRUE(picker.image.isNull());
    }
    {
        // Not a picture: everything but the title bar's close is disabled.
        dir.writeFile(QStringLiteral("text.png"), "hello");
        QDialogImagePicker picker(dir.filePath(QStringLiteral("text.png")), nullptr);
        EXPECT_EQ(picker.view()->loadState(), QImagePickerWidget::LoadFailed);
        EXPECT_EQ(picker.view()->findChild<QLabel *>(QStringLiteral("labelStatus"))->text(),
                  QStringLiteral("加载失败"));
        for (QWidget *w : std::initializer_list<QWidget *>{
                 picker.chooseButton(), picker.cancelButton(), picker.zoomInButton(), picker.zoomOutButton(),
                 picker.rotateLeftButton(), picker.rotateRightButton(), picker.slider()})
            EXPECT_FALSE(w->isEnabled());
        picker.view()->rotateLeft();
        picker.view()->zoomIn();
        EXPECT_TRUE(picker.view()->picture().isNull());
        emit picker.helper()->sigTitlebarBtnClicked(QFramelessWindowHelper::ChromeCloseButton);
        EXPECT_TRUE(picker.image.isNull());
    }
}
