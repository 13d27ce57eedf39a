// The About dialog: its version line, its links and how it closes.
#include "mainwindow/QDialogAbout.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "tests/support/RecordingProcesses.h"
#include "tests/support/SettingsTestFixture.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

class AboutDialog : public SettingsTest
{
protected:
    // Collects the process starts that the two link buttons cause; the address of the page is read
    // from the arguments of each start.
    testsupport::ProcessRecorder m_processes;
};

} // namespace

TEST_F(AboutDialog, TheVersionLineMarksATestBuild)
{
    {
        // The inner block ends this dialog before testbuild=1 is parsed. The second one is built
        // afterwards, so the test covers the label of a new dialog, not a change in an open one.
        QDialogAbout about(nullptr);
        EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("版本 V3.07.009"));
    }
    QSettingManager::instance()->parseCommandLine({QStringLiteral("norvo"), QStringLiteral("testbuild=1")});
    QDialogAbout about(nullptr);
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("测试版 V3.07.009"));
}

TEST_F(AboutDialog, LinksOpenTheirPagesAndOnlyTheTitleBarCloses)
{
    QDialogAbout about(nullptr);
    about.show();
    EXPECT_EQ(about.size(), QSize(376, 236)); // content 360 x 220 and the shadow
    // Equal limits mean the user cannot resize the dialog.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());

    about.agreementButton()->click();
    about.privacyButton()->click();
    EXPECT_TRUE(about.isVisible());
    // Fatal on purpose, because the lines below index entries 0 and 1.
    ASSERT_EQ(m_processes.starts.size(), 2);
    EXPECT_EQ(m_processes.starts.at(0).arguments, QStringList{QStaticManager::instance()->userAgreementUrl()});
    EXPECT_TRUE(m_processes.starts.at(0).arguments.first().endsWith(QLatin1String("/userAgreement.html")));
    EXPECT_TRUE(m_processes.starts.at(1).arguments.first().endsWith(QLatin1String("/private.html")));

    // Emitted straight from the frame helper in place of a mouse click on the close button.
    Q_EMIT about.helper()->sigTitlebarBtnClicked(QFramelessWindowHelper::ChromeCloseButton);
    EXPECT_FALSE(about.isVisible());
}
