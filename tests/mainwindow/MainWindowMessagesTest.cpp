#include "core/QSettingManager.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TempInstallDir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainWindowMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettingManager::resetInstanceForTests();
    }
    void TearDown() override { QSettingManager::resetInstanceForTests(); }

    testsupport::TempInstallDir m_dir;
};

} // namespace

TEST_F(MainWindowMessages, WordsAreMatchedExactlyAndActedOnLater)
{
    MainWindow window;
    EXPECT_EQ(mainWindowPointer, &window);
    QSignalSpy newCard(&window, &MainWindow::sigNewCustomCardRequested);

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("ACTIVE"));
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("active "));
    QTest::qWait(50);
    EXPECT_FALSE(window.isVisible());

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("active"));
    EXPECT_FALSE(window.isVisible()); // not inside the channel's handler
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible());

    // The organiser is off: no partition is made.
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("NewCustomCard=/home/u/Work"));
    QTest::qWait(50);
    EXPECT_TRUE(newCard.isEmpty());

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("DesktopManager=Enable"));
    QTest::qWait(50);
    EXPECT_TRUE(QSettingManager::instance()->isDesktopManagerEnabled());

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("NewCustomCard="));
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("NewCustomCard= /home/u/Work "));
    QTest::qWait(50);
    ASSERT_EQ(newCard.size(), 1);
    EXPECT_EQ(newCard.at(0).at(0).toString(), QStringLiteral(" /home/u/Work "));

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("DesktopManager=Disable"));
    QTest::qWait(50);
    EXPECT_FALSE(QSettingManager::instance()->isDesktopManagerEnabled());
}
