// A frameless window that hides over another window of the program leaves
// the screen as it was before it showed, also under a fractional scale,
// where the window system's expose of the uncovered area can miss a pixel
// row. Runs in a child process, since the scale is fixed when the
// application starts.
#include "widgets/frameless/QDialogEx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <gtest/gtest.h>

namespace {

const char kChildVariable[] = "NORVO_HIDDEN_WINDOW_CHILD";

QImage grabArea(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

// The first row (in screen pixels) where the two images differ, or -1.
int firstDifferentRow(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return y;
        }
    }
    return -1;
}

} // namespace

TEST(HiddenWindowX11, LeavesTheWindowBelowAsBefore)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "the child's own run";
    for (const char *scale : {"1", "1.0417", "1.25"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=HiddenWindowX11Child.Run")});
        ASSERT_TRUE(child.waitForFinished(60000)) << scale;
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << "scale " << scale << "\n" << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << "scale " << scale << "\n" << output.constData();
    }
}

TEST(HiddenWindowX11Child, Run)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs as the child of LeavesTheWindowBelowAsBefore";
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    // A window of the program in one colour, as the desktop host behind the
    // main window.
    QWidget below;
    below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    below.setAutoFillBackground(true);
    QPalette palette = below.palette();
    palette.setColor(QPalette::Window, QColor(0x2B, 0x4C, 0x7E));
    below.setPalette(palette);
    below.setGeometry(0, 0, 700, 560);
    // Cards on it, native windows of their own: the area the dialog leaves
    // is then exposed as bands of rectangles, whose edges fall between
    // screen pixels under a fractional scale.
    for (const QRect &card : {QRect(40, 130, 150, 33), QRect(500, 251, 160, 47), QRect(230, 351, 90, 17)}) {
        auto *child = new QWidget(&below);
        child->setAttribute(Qt::WA_NativeWindow);
        child->setAutoFillBackground(true);
        QPalette cardColour = child->palette();
        cardColour.setColor(QPalette::Window, QColor(0xC0, 0x39, 0x2B));
        child->setPalette(cardColour);
        child->setGeometry(card);
    }
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    const QRect area = below.windowHandle()->geometry();
    const qreal ratio = below.devicePixelRatioF();
    const QRect onScreen(area.topLeft() * ratio, area.size() * ratio);
    QImage before;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            before = grabArea(onScreen);
            return !before.isNull()
                   && (before.pixel(before.width() / 2, before.height() / 2) & 0xFFFFFF) == 0x2B4C7E;
        },
        10000));

    // A white frameless dialog over it, at a place that is not a whole
    // number of screen pixels under the scale.
    QDialogEx dialog(&below, 8);
    dialog.helper()->centerOnFirstShow = false;
    dialog.centralContent()->setAutoFillBackground(true);
    QPalette white = dialog.palette();
    white.setColor(QPalette::Window, Qt::white);
    dialog.centralContent()->setPalette(white);
    dialog.setFixedSize(431, 287);
    dialog.move(113, 97);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDifferentRow(grabArea(onScreen), before) >= 0; }, 10000))
        << "the dialog never showed";

    dialog.hide();
    int row = -2;
    const bool restored = QTest::qWaitFor(
        [&] {
            row = firstDifferentRow(grabArea(onScreen), before);
            return row == -1;
        },
        5000);
    EXPECT_TRUE(restored) << "screen row " << row << " still shows the hidden window (scale " << ratio << ")";
}
