// Where dialogs open and how they stay with their owner: centred on the
// owner's window (else on its screen), transient for it, the modal one
// brought forward with its owner, and Escape closing About.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QDialogImagePicker.h"
#include "account/QDialogUserInfo.h"
#include "mainwindow/QDialogAbout.h"
#include "tools/catcher/QDialogToolCatchWindow.h"
#include "tools/shutdown/QDialogToolShutdown.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <functional>

namespace {

using DialogPlacement = MainWindowTest;

// Gives the top-left corner that centres a size on a rectangle. An owner at (100,80) of 600x400
// and a size of 200x100 give (300,230). A size larger than the owner gives a negative offset:
// 800x500 over the same owner lands at (0,30).
QPoint centredOn(const QRect &owner, const QSize &size)
{
    return QPoint(owner.x() + (owner.width() - size.width()) / 2,
                  owner.y() + (owner.height() - size.height()) / 2);
}

// Centred on the owner, then kept inside the screen (the test screen is
// smaller than the main window).
QPoint centredOnScreen(const QRect &owner, const QSize &size)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint p = centredOn(owner, size);
    // QRect::right() is left + width - 1, hence the + 1: on an area from 0 to 1023 a dialog 200
    // wide may start at 824 at most. For a dialog wider than the area the upper limit falls below
    // the lower one, and qBound then yields the lower, so the left edge stays visible.
    return QPoint(qBound(area.left(), p.x(), area.right() + 1 - size.width()),
                  qBound(area.top(), p.y(), area.bottom() + 1 - size.height()));
}

} // namespace

TEST(FirstShowPosition, OwnerThenTheOwnersScreenAndAlwaysInsideIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.resize(600, 400);
    // The cases below pass this child and not its window, yet expect the centre of the whole
    // window's frame.
    QWidget inner(&owner);
    const QSize size(200, 100);

    // Hidden owner: the middle of its screen.
    EXPECT_EQ(QFramelessWindowHelper::firstShowPosition(&owner, size), centredOn(area, size));
    // No owner: the primary screen.
    EXPECT_EQ(QFramelessWindowHelper::firstShowPosition(nullptr, size), centredOn(area, size));

    owner.move(area.topLeft() + QPoint(100, 80));
    owner.show();
    // Only a shown owner counts with its own position; the two checks above cover the hidden and
    // the absent one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const struct
    {
        const char *name;
        // Relative to the top left of the available area, so the cases hold when a panel shifts
        // that area.
        QPoint ownerAt;
        QSize size;
    } cases[] = {
        {"inside", QPoint(100, 80), size},
        {"larger than the owner", QPoint(100, 80), QSize(800, 500)},
        {"owner at the left edge", QPoint(-500, 80), size},
        {"owner below the bottom", QPoint(100, area.height() - 50), size},
        {"taller than the screen", QPoint(100, 80), QSize(200, area.height() + 300)},
        {"wider than the screen", QPoint(100, 80), QSize(area.width() + 300, 100)},
    };
    for (const auto &c : cases) {
        owner.move(area.topLeft() + c.ownerAt);
        QCoreApplication::processEvents();
        // Taken from the frame as it really is after the move, since a window manager may not put
        // it exactly where asked.
        QPoint expected = centredOn(owner.frameGeometry(), c.size);
        // For the owner at the left edge, without a frame: -500 + (600 - 200) / 2 = -300, which is
        // raised to the area's left edge.
        expected.setX(qBound(area.left(), expected.x(), area.right() + 1 - c.size.width()));
        expected.setY(qBound(area.top(), expected.y(), area.bottom() + 1 - c.size.height()));
        EXPECT_EQ(QFramelessWindowHelper::firstShowPosition(&inner, c.size), expected) << c.name;
        const QRect placed(QFramelessWindowHelper::firstShowPosition(&inner, c.size), c.size);
        // Only the corner is checked, because the dialogs larger than the screen cannot fit whole.
        EXPECT_TRUE(area.contains(placed.topLeft())) << c.name;
    }
}

TEST_F(DialogPlacement, TheNamedDialogsOpenCentredOnTheirOwner)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(40, 30));
    QCoreApplication::processEvents();

    // Shows the dialog and checks its place, type and transient parent. The caller keeps ownership
    // and closes it.
    const auto placedOver = [](QWidget *dialog, QWidget *owner) {
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->pos(), centredOnScreen(owner->frameGeometry(), dialog->size()))
            << dialog->metaObject()->className() << " over " << owner->metaObject()->className();
        EXPECT_EQ(dialog->windowType(), Qt::Dialog) << dialog->metaObject()->className();
        // The transient link is between native windows, so it can be compared only where both
        // widgets have one.
        if (dialog->windowHandle() && owner->windowHandle())
            EXPECT_EQ(dialog->windowHandle()->transientParent(), owner->windowHandle());
    };

    // The tools open from the tool box over the main window.
    for (QWidget *tool : {static_cast<QWidget *>(new QDialogToolShutdown(&window)),
                          static_cast<QWidget *>(new QDialogToolCatchWindow(&window))}) {
        placedOver(tool, &window);
        tool->close();
        delete tool;
    }

    // The profile dialog over the main window, its boxes and the avatar
    // picker over the profile dialog.
    auto *profile = new QDialogUserInfo(&window);
    placedOver(profile, &window);
    // Moves the profile dialog away from the main window's centre, so that centring on the wrong
    // one of the two can be told apart.
    profile->move(profile->pos() + QPoint(90, 60));
    QCoreApplication::processEvents();
    QPoint boxAt;
    // The callback stands in for the user while the box is open, and its return value is the box's
    // result. The position must be read here, as the box may be gone once showMessage returns.
    QDialogEx::setExecAnswer([&](QDialogEx *dialog) {
        QCoreApplication::processEvents();
        boxAt = dialog->pos();
        EXPECT_EQ(boxAt, centredOnScreen(profile->frameGeometry(), dialog->size()));
        return int(QDialogEx::ResultClosed);
    });
    MessageDialog::showMessage(profile, QStringLiteral("用户信息保存成功！"), QStringLiteral("用户信息"), 0x100,
                               QStringLiteral("确定"));
    // Still the default point if the callback never ran, in which case the check inside it would
    // have been passed over silently.
    EXPECT_NE(boxAt, QPoint());
    {
        // The block ends the picker's life before the profile dialog is deleted. Its parent would
        // otherwise delete an object that lives on the stack.
        QDialogImagePicker picker(QString(), profile);
        placedOver(&picker, profile);
    }
    profile->close();
    delete profile;
}

TEST_F(DialogPlacement, AModalDialogComesForwardWithItsOwnerAndEscapeClosesAbout)
{
    MainWindow window;
    QWidget *blocking = nullptr;
    QWidget *activeAfter = nullptr;
    QByteArray blockingClass;
    bool aboutIsTransient = false;
    // Runs while About is open, inside the slotMenuActionClicked call below. It stores what it
    // sees in the locals above, which are checked once that call has returned.
    dialogAnswer = [&](QDialogEx *dialog) -> int {
        aboutIsTransient =
            dialog->windowHandle() && dialog->windowHandle()->transientParent() == window.windowHandle();
        // A click on the tray icon while About is open.
        window.slotTrayIconActivated(QSystemTrayIcon::Trigger);
        blocking = window.blockingDialog();
        // The class name is copied while the dialog exists. After the slot returns, the pointer is
        // only compared and not followed, since the dialog may already be destroyed.
        blockingClass = blocking ? blocking->metaObject()->className() : "";
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }, 5000));
        activeAfter = QApplication::activeWindow();
        // Bringing the owner forward goes on after the dialog first becomes active, so a single
        // early check could miss the owner taking the focus later.
        settle(300); // past the two steps of bringing the window forward
        EXPECT_EQ(QApplication::activeWindow(), dialog) << "the owner never takes over its modal dialog";
        // Escape closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        return int(QDialogEx::ResultClosed);
    };
    // The window was never shown by the test itself, so its being visible afterwards comes from
    // the menu action or the tray click.
    window.slotMenuActionClicked(MainWindow::MenuAbout);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(aboutIsTransient);
    // Also fails if the callback never ran, because the pointer starts as null.
    ASSERT_NE(blocking, nullptr);
    EXPECT_EQ(blockingClass, QByteArray("QDialogAbout"));
    EXPECT_EQ(activeAfter, blocking);
    // Once About has closed, the window must no longer report a dialog that blocks it.
    EXPECT_EQ(window.blockingDialog(), nullptr);
}
