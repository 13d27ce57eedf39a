// The system drag of card items on a real X server: another program that
// takes dropped files receives the items as file URLs, names with "#", "%"
// and "?" included, and asks for them after the drop.
#include "cards/QDrapHandler.h"
#include "platform/x11/xcbreply.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QX11Info>

#include <gtest/gtest.h>

#include <xcb/xtest.h>

namespace {

void fakeInput(xcb_connection_t *c, uint8_t type, uint8_t detail, const QPoint &pos = QPoint())
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, screen->root, int16_t(pos.x()), int16_t(pos.y()), 0);
    platform::x11::roundTrip(c);
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SystemDragX11, ItemsDraggedOutReachAnotherProgramAsFiles)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = {dir.filePath(QStringLiteral("a #1.txt")),
                               dir.filePath(QStringLiteral("50% off?.txt"))};
    for (const QString &p : paths) {
        SCOPED_TRACE(p.toStdString());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString received = dir.filePath(QStringLiteral("received"));
    QProcess target;
    target.start(QStringLiteral(NORVO_DROP_TARGET), {received, QStringLiteral("600"), QStringLiteral("300"),
                                                     QStringLiteral("300"), QStringLiteral("200")});
    ASSERT_TRUE(target.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return contentOf(received).startsWith("ready"); }, 10000));

    // The button goes down on a window of ours, as on a card.
    QWidget source;
    source.setGeometry(40, 40, 200, 200);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    fakeInput(c, XCB_MOTION_NOTIFY, 0, QPoint(100, 100));
    fakeInput(c, XCB_BUTTON_PRESS, 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton); }, 10000))
        << "the press reached the window";

    // The pointer travels to the other program while the drag runs, and
    // the button comes up over it.
    const QList<QPoint> route = {{200, 150}, {400, 250}, {650, 350}, {700, 380}, {710, 390}};
    int step = 0;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (step < route.size()) {
            fakeInput(c, XCB_MOTION_NOTIFY, 0, route.at(step++));
        } else {
            fakeInput(c, XCB_BUTTON_RELEASE, 1);
            mover.stop();
        }
    });
    mover.start(120);
    QDrapHandler *handler = QDrapHandler::instance();
    EXPECT_TRUE(handler->startOleDrag(paths));
    EXPECT_FALSE(handler->isOleDragging());
    mover.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentOf(received).startsWith("dropped"); }, 10000));
    EXPECT_EQ(QString::fromUtf8(contentOf(received)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({QStringLiteral("dropped"), paths.at(0), paths.at(1)}));
    for (const QString &p : paths)
        EXPECT_TRUE(QFile::exists(p)) << "the receiver copies; nothing is moved away";
    target.waitForFinished(5000);
    xcb_disconnect(c);
}
