#include "core/QSettingManager.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/ServerScope.h"

#include <QSignalSpy>
#include <QLoggingCategory>
#include <QTest>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// The window starts the usage-event reporter: its events go to a local server.
class MainWindowMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scope.dir.isValid());
        m_server.server().Post("/client/postLog", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("{\"code\":0}", "application/json");
        });
        ASSERT_TRUE(m_server.start());
        m_scope.pointAt(m_server);
        QSettingManager::resetInstanceForTests();
    }
    void TearDown() override { QSettingManager::resetInstanceForTests(); }

    testsupport::TestHttpsServer m_server;
    ServerScope m_scope;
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

namespace {

QStringList g_logLines;

void recordLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logLines.append(text);
}

} // namespace

TEST_F(MainWindowMessages, AHugeMessageIsLoggedAsABoundedPrefix)
{
    MainWindow window;
    const QString huge = QStringLiteral("NewCustomCard=") + QString(1024 * 1024, QLatin1Char('x'));
    g_logLines.clear();
    // The line is a debug message of the main window's category, which is
    // off unless switched on.
    QLoggingCategory::setFilterRules(QStringLiteral("norvo.mainwindow.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordLine);
    window.slotReceiveMsgFromOtherInstance(huge);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QTest::qWait(50);
    ASSERT_FALSE(g_logLines.isEmpty());
    for (const QString &line : qAsConst(g_logLines))
        EXPECT_LT(line.size(), 1000);
    EXPECT_TRUE(g_logLines.join(QLatin1Char('\n')).contains(QStringLiteral("(1048590 characters)")));
}
