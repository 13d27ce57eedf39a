// Renders the scheduled-shutdown dialog and the floating panel as a person
// sees them, and checks a few pixels that show they are painted at all.
// With NORVO_SCREENSHOT_DIR set the pictures are also written there as PNG
// files.

#include "tests/support/Screenshots.h"
#include "tests/tools/ShutdownTestUtil.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "tools/shutdown/QDialogToolShutdown.h"
#include "widgets/QCheckBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

using testsupport::saveScreenshot;

// The window on a grey desktop, so that its shadow and corners show.
QImage grab(QWidget *widget)
{
    return testsupport::renderWidget(widget, QColor(QStringLiteral("#C9CED8")));
}

class ShutdownScreenshot : public testsupport::ShutdownFixture
{};

} // namespace

TEST_F(ShutdownScreenshot, DialogEditingAndRunning)
{
    auto *dialog = new QDialogToolShutdown;
    dialog->show();
    QTest::qWait(50);
    const QImage editing = grab(dialog);
    saveScreenshot(editing, "shutdown-dialog.png");
    EXPECT_EQ(editing.size(), QSize(536, 416));
    // The status bar is dark, the body white.
    EXPECT_LT(qGray(editing.pixel(30, 70)), 80);
    EXPECT_EQ(editing.pixelColor(268, 380), QColor(QStringLiteral("#FAFBFC")));

    dialog->taskGroup()->button(TaskLock)->click();
    dialog->timeGroup()->button(TimeAfterDuration)->click();
    dialog->durationMinuteEdit()->setText(QStringLiteral("1"));
    dialog->notifyCheckBox()->setChecked(true);
    dialog->startButton()->click();
    ASSERT_TRUE(testsupport::waitForSlides(QDialogShutdownFloat::instance()));
    const QImage running = grab(dialog);
    saveScreenshot(running, "shutdown-dialog-running.png");
    saveScreenshot(grab(QDialogShutdownFloat::instance()), "shutdown-float.png");
    dialog->close();
}

TEST_F(ShutdownScreenshot, PanelOfEachTimeType)
{
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    QDialogShutdownFloat *panel = QDialogShutdownFloat::instance();
    struct Case
    {
        int taskType;
        int timeType;
        const char *text;
        const char *file;
    };
    const Case cases[] = {
        {TaskShutdown, TimeAtDateTime, "2025/03/02 07:05:00", "shutdown-float-datetime.png"},
        {TaskPowerOff, TimeAfterDuration, "01:30", "shutdown-float-duration.png"},
        {TaskRestart, TimeDaily, "06:00:00", "shutdown-float-daily.png"},
        {TaskSleep, TimeWhenIdle, "00:10", "shutdown-float-idle.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.taskType);
        ASSERT_EQ(manager->startTask(c.taskType, c.timeType, QString::fromLatin1(c.text), false), 0);
        panel->showFloatFrom(QPoint(100, 100));
        ASSERT_TRUE(testsupport::waitForSlides(panel));
        const QImage image = grab(panel);
        saveScreenshot(image, c.file);
        EXPECT_EQ(image.size(), QSize(336, 76));
        EXPECT_EQ(image.pixelColor(100, 38), QColor(Qt::white));
        panel->hide();
    }
}
