// Renders the window catcher in its three states as a person sees it, and
// checks a few pixels that show each state is painted. With
// NORVO_SCREENSHOT_DIR set the pictures are also written there as PNG files.

#include "tests/support/Screenshots.h"
#include "tests/tools/CatchWindowTestUtil.h"
#include "tools/catcher/QDialogCatcher.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

class CatchWindowScreenshot : public testsupport::CatchWindowFixture
{
protected:
    QImage grab(const char *name)
    {
        QTest::qWait(20);
        const QImage image = testsupport::renderWidget(dialog, QColor(QStringLiteral("#C9CED8")));
        testsupport::saveScreenshot(image, name);
        return image;
    }
    // The middle of the "LOCKED" badge, in the window.
    QPoint badgeCentre() const
    {
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("LOCKED"))
                return label->mapTo(dialog, label->rect().center());
        }
        return QPoint();
    }
};

// Points of the window (content at 8, 8 inside the shadow).
const QPoint kHeader(300, 40);
const QPoint kPage(40, 110); // top left of the page stack, inside its rounded corner

} // namespace

TEST_F(CatchWindowScreenshot, IdleCatchingAndLocked)
{
    open();
    const QImage idle = grab("catcher-idle.png");
    EXPECT_EQ(idle.size(), QSize(536, 416));
    // A blue header and a dark page.
    EXPECT_GT(idle.pixelColor(kHeader).blue(), 200);
    EXPECT_LT(idle.pixelColor(kPage).lightness(), 60);
    const QPoint kBadge = badgeCentre();
    ASSERT_FALSE(kBadge.isNull());
    EXPECT_NE(idle.pixelColor(kBadge), QColor(QStringLiteral("#22D3EF")));

    dialog->slotBtnStart();
    const QImage catching = grab("catcher-catching.png");
    // The header turns slate grey while the desktop is frozen.
    const QColor slate = catching.pixelColor(kHeader);
    EXPECT_LT(qAbs(slate.red() - slate.blue()), 60);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return dialog->overlay() && dialog->overlay()->isVisible(); }, 2000));
    dialog->overlay()->hide();

    QTemporaryDir scratch;
    const QString folder =
        scratch.filePath(QStringLiteral("a-very-long-folder-name-for-advertisement-software/sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/AdPopupLauncherHelper64.bin");
    QFile program(path);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    const auto process = addPopup(path);
    fake.titles[kPopup] =
        QStringLiteral("恭喜您获得了本月最后一次免费领取超值大礼包的机会，请立即点击领取，过期作废");
    dialog->slotCatchOneWindow(kPopup);
    ASSERT_TRUE(waitForFirstSample());
    process->busyNs = process->busyNs + busyForPercent(3.5);
    process->wallNs = process->wallNs + 1'000'000'000;
    ASSERT_TRUE(waitForCpuText(QStringLiteral("3.5%")));
    const QImage locked = grab("catcher-locked.png");
    EXPECT_GT(locked.pixelColor(kHeader).blue(), 200);
    EXPECT_EQ(locked.pixelColor(kBadge), QColor(QStringLiteral("#22D3EF")));

    // The questions before ending the process and deleting its file.
    dialog->slotBtnKill();
    ASSERT_FALSE(boxes.lastBox.isNull());
    testsupport::saveScreenshot(boxes.lastBox, "catcher-confirm-kill.png");
    dialog->slotBtnDelete();
    ASSERT_EQ(boxes.texts.size(), 2);
    testsupport::saveScreenshot(boxes.lastBox, "catcher-confirm-delete.png");
}
