// The window catcher dialog: its states, what a caught window shows, and its
// CPU values, over a made-up window list.

#include "tests/tools/CatchWindowTestUtil.h"
#include "tests/tools/ToolTestUtil.h"
#include "tools/QToolManager.h"
#include "tools/catcher/QDialogCatcher.h"
#include "tools/data/ToolCatalog.h"
#include "widgets/QPushButtonKx.h"

#include <QMouseEvent>
#include <QStackedWidget>

namespace {

using testsupport::CatchWindowFixture;

// Opens the catcher dialog over a fake window list and checks its three states, idle, catching and
// locked, along with the texts and buttons that go with each. Most tests hand a window id straight
// to the catch slot; others go through the overlay or the tool launcher. CPU values come from a
// sampler that needs two readings, so a test waits for the first one, advances the fake process's
// busy and wall clocks, and then waits for the text. The last test checks the text helpers without
// a dialog.
class CatchWindowDialogTest : public CatchWindowFixture
{
protected:
    // Compares the label texts exactly. A caught path carries invisible break marks, so callers
    // pass it through breakableText first.
    void expectValues(const QString &title, const QString &path, const QString &memory, const QString &cpu)
    {
        EXPECT_EQ(dialog->titleValue()->text(), title);
        EXPECT_EQ(dialog->pathValue()->text(), path);
        EXPECT_EQ(dialog->memoryValue()->text(), memory);
        EXPECT_EQ(dialog->cpuValue()->text(), cpu);
    }
    // The arguments follow the order open folder, end process, delete file.
    void expectButtons(bool openPath, bool kill, bool remove)
    {
        EXPECT_EQ(dialog->openPathButton()->isEnabled(), openPath);
        EXPECT_EQ(dialog->killButton()->isEnabled(), kill);
        EXPECT_EQ(dialog->deleteButton()->isEnabled(), remove);
    }
};

} // namespace

TEST_F(CatchWindowDialogTest, StartsIdleWithNothingCaught)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("窗口抓取器"));
    EXPECT_EQ(dialog->size(), QSize(536, 416));
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateIdle);
    EXPECT_EQ(dialog->pages()->currentIndex(), 0);
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("开始抓取"));
    EXPECT_EQ(dialog->headerSubtitle()->text(),
              QStringLiteral("点击「开始抓取」，将鼠标移动到目标窗口即可锁定信息"));
    // Three dashes mean that nothing was caught yet; two dashes, in the tests below, mean that a
    // caught window's value could not be read or is not known yet.
    expectValues(QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---"));
    expectButtons(false, false, false);
    EXPECT_EQ(dialog->processId(), -1);
}

TEST_F(CatchWindowDialogTest, ACaughtWindowShowsItsTitleProgramMemoryAndCpu)
{
    const auto process = addPopup();
    open();
    dialog->slotCatchOneWindow(kPopup);

    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateLocked);
    EXPECT_EQ(dialog->pages()->currentIndex(), 2);
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("重新抓取"));
    EXPECT_EQ(dialog->startButton()->buttonStyle(), QPushButtonKx::StyleOutline);
    EXPECT_EQ(dialog->headerSubtitle()->text(), QStringLiteral("目标已锁定 · 可执行进程或文件操作"));
    EXPECT_EQ(dialog->processId(), kPopupPid);
    // CPU still shows dashes right after the catch, because a percentage is the difference between
    // two samples and only the first can have been taken.
    expectValues(QStringLiteral("限时特惠！点击领取"),
                 QDialogToolCatchWindow::breakableText(QStringLiteral("/opt/adware/bin/popup")),
                 QStringLiteral("3.50 Mb"), QStringLiteral("--"));
    EXPECT_EQ(dialog->titleValue()->toolTip(), QStringLiteral("限时特惠！点击领取"));
    // The tooltip holds the path as it is, without the break marks the label needs for wrapping.
    EXPECT_EQ(dialog->pathValue()->toolTip(), QStringLiteral("/opt/adware/bin/popup"));
    expectButtons(true, true, true);
    EXPECT_TRUE(dialog->memoryTimer()->isActive());

    // CPU: a quarter of the machine over the next second of the sampler's clock.
    ASSERT_TRUE(waitForFirstSample());
    // The first sample has to be taken before the clocks move, or the increase would already be in
    // the baseline and no 25% would come out. Busy time grows by a quarter of the machine's
    // capacity while wall time grows by 1,000,000,000 ns.
    process->busyNs = process->busyNs + busyForPercent(25.0);
    process->wallNs = process->wallNs + 1'000'000'000;
    EXPECT_TRUE(waitForCpuText(QStringLiteral("25.0%")));

    // Memory is read again every second.
    process->memory = quint64(1) << 30;
    // Fires the timer's signal at once instead of waiting a second. It goes by name because
    // timeout is a private signal that cannot be emitted from outside QTimer.
    QMetaObject::invokeMethod(dialog->memoryTimer(), "timeout");
    // 1 << 30 is 1,073,741,824 bytes, or 1024 Mb, where the unit changes to Gb.
    EXPECT_EQ(dialog->memoryValue()->text(), QStringLiteral("1.00 Gb"));
}

TEST_F(CatchWindowDialogTest, ALongTitleIsCutButItsTooltipIsWhole)
{
    open();
    const QString title = QStringLiteral("<b>不是粗体</b> ") + QString(200, QLatin1Char('W'));
    // Process id 0 names no process; the title alone is enough for the window to be accepted.
    fake.addWindow(9, QRect(0, 0, 10, 10), 0, title);
    dialog->slotCatchOneWindow(9);
    // U+2026 is the ellipsis that marks the cut.
    EXPECT_TRUE(dialog->titleValue()->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(dialog->titleValue()->text().startsWith(QStringLiteral("<b>不是粗体</b>")));
    // With automatic format detection the tags in a window's title would be taken as markup and
    // vanish from the text, so the format has to be plain.
    EXPECT_EQ(dialog->titleValue()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->titleValue()->toolTip(), title);
}

TEST_F(CatchWindowDialogTest, ALongPathLosesItsMiddleToFitTwoLines)
{
    // 12 + 150 + 14 = 176 characters, with the long run of one letter in the middle so that the
    // cut falls there and both ends stay recognisable.
    const QString path =
        QStringLiteral("/opt/vendor/") + QString(150, QLatin1Char('d')) + QStringLiteral("/AdPopup64.bin");
    addPopup(path);
    open();
    dialog->slotCatchOneWindow(kPopup);
    // The zero-width spaces are taken out first; left in, they would break up the prefix and
    // suffix being looked for and add to the length compared below.
    const QString shown = dialog->pathValue()->text().remove(QChar(0x200B));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/opt/vendor/dd"))) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("dd/AdPopup64.bin"))) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LT(shown.size(), path.size());
    // Measures the text with its break marks, wrapped at the label's real width. The height of
    // 1000 leaves room to spare, so the result is what the text needs and can be compared with
    // what the label has.
    const QRect needed = dialog->pathValue()->fontMetrics().boundingRect(
        QRect(0, 0, dialog->pathValue()->width(), 1000), Qt::TextWordWrap, dialog->pathValue()->text());
    EXPECT_LE(needed.height(), dialog->pathValue()->height());
    EXPECT_EQ(dialog->pathValue()->toolTip(), path);
}

TEST_F(CatchWindowDialogTest, StaleSamplerValuesAreIgnoredAfterASecondCatch)
{
    const auto process = addPopup();
    open();
    // The first catch's sampler reads its second sample and is held there.
    fake.gateNextHandle = &gate;
    dialog->slotCatchOneWindow(kPopup);
    // A QPointer turns null when the sampler is deleted, which is how its end is noticed further
    // down.
    QPointer<QTaskGetCPUUsage> first = dialog->cpuSampler();
    ASSERT_TRUE(first);
    auto firstHandle = fake.handles.last();
    std::atomic<int> firstValues{0};
    // The direct connection runs the lambda in whichever thread emits, without waiting for this
    // thread's event loop, hence the atomic counter.
    QObject::connect(
        first, &QTaskGetCPUUsage::sigUpdateCPUUsage, first, [&](double) { ++firstValues; }, Qt::DirectConnection);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return firstHandle->cpuReads >= 1; }, 2000));
    // 77.7 is far from the 5.0 used for the second sampler, so a stale value on the page could not
    // be mistaken for the right one.
    process->busyNs = process->busyNs + busyForPercent(77.7);
    process->wallNs = process->wallNs + 1'000'000'000;
    // The second reading has begun but is held at the gate, so the first sampler's value is still
    // to come when the window is caught again.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return firstHandle->cpuReads >= 2; }, 2000));

    // The same window again: a new handle, a new sampler.
    dialog->slotCatchOneWindow(kPopup);
    ASSERT_NE(dialog->cpuSampler(), first.data());
    ASSERT_EQ(fake.handles.size(), 2);
    // The second sampler needs its own baseline before the clocks move again, as both samplers
    // read the same fake process.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return fake.handles.last()->cpuReads >= 1; }, 2000));
    process->busyNs = process->busyNs + busyForPercent(5.0);
    process->wallNs = process->wallNs + 1'000'000'000;

    // The first sampler's sample arrives after all, and is not shown.
    gate.release(10);
    // Shows that the late value really was emitted; without this the unchanged text below could
    // simply mean that nothing had been sent.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return firstValues.load() == 1; }, 2000));
    // Keeps the event loop running, so that a value queued for the dialog is delivered before the
    // text is checked.
    QTest::qWait(50);
    EXPECT_EQ(dialog->cpuValue()->text(), QStringLiteral("--"));
    // It stops; the second goes on and is shown.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return first.isNull(); }, 2000));
    EXPECT_TRUE(waitForCpuText(QStringLiteral("5.0%")));
    // The first sampler's end must not clear the handle that belongs to the second catch.
    EXPECT_EQ(dialog->processHandle(), fake.handles.last());
}

TEST_F(CatchWindowDialogTest, AProcessThatExitsFreezesItsValuesAndDisablesEndAndDelete)
{
    const auto process = addPopup();
    open();
    dialog->slotCatchOneWindow(kPopup);
    ASSERT_TRUE(waitForFirstSample());
    process->busyNs = process->busyNs + busyForPercent(12.5);
    process->wallNs = process->wallNs + 1'000'000'000;
    ASSERT_TRUE(waitForCpuText(QStringLiteral("12.5%")));

    process->running = false;
    // No slot is called here: the dialog notices the exit by itself and lets go of the handle.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !dialog->processHandle(); }, 2000));
    EXPECT_FALSE(dialog->memoryTimer()->isActive());
    // The last values stay readable, 12.5% included. This differs from ending the process through
    // the dialog, which resets them to dashes.
    expectValues(QStringLiteral("限时特惠！点击领取"),
                 QDialogToolCatchWindow::breakableText(QStringLiteral("/opt/adware/bin/popup")),
                 QStringLiteral("3.50 Mb"), QStringLiteral("12.5%"));
    // The program's folder can still be opened.
    expectButtons(true, false, false);
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateLocked);
}

TEST_F(CatchWindowDialogTest, WhatIsShownWhenPartsCannotBeRead)
{
    struct Case
    {
        const char *what;
        // Zero stands for a window that names no process.
        qint64 pid; // the window names it
        bool processExists;
        bool pathReadable;
        bool memoryReadable;
        const char *path;
        // Ending needs only the process, so it stays on offer without a path; opening the folder
        // and deleting both need the path.
        const char *memory;
        bool openPath, kill, remove;
    } cases[] = {
        {"the window names no process", 0, false, true, true, "--", "--", false, false, false},
        {"its process is gone", 777, false, true, true, "--", "--", false, false, false},
        {"its program path cannot be read", 778, true, false, true, "--", "3.50 Mb", false, true, false},
        {"neither its path nor its memory", 779, true, false, false, "--", "--", false, true, false},
    };
    open();
    for (const Case &c : cases) {
        // Gives each row a window of its own: 1000, 1777, 1778 and 1779.
        const quint64 window = quint64(c.pid) + 1000;
        fake.addWindow(window, QRect(0, 0, 50, 50), c.pid, QStringLiteral("设置"));
        if (c.processExists) {
            // An empty path stands for one that cannot be read.
            auto process = fake.addProcess(c.pid, c.pathReadable ? QStringLiteral("/usr/bin/x") : QString());
            // 3670016 / 1048576 = 3.5, shown as 3.50 Mb.
            process->memory = 3670016;
            process->memoryReadable = c.memoryReadable;
        }
        dialog->slotCatchOneWindow(window);
        EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateLocked) << c.what;
        EXPECT_EQ(dialog->titleValue()->text(), QStringLiteral("设置")) << c.what;
        EXPECT_EQ(dialog->pathValue()->text(), QString::fromLatin1(c.path)) << c.what;
        EXPECT_EQ(dialog->memoryValue()->text(), QString::fromLatin1(c.memory)) << c.what;
        EXPECT_EQ(dialog->cpuValue()->text(), QStringLiteral("--")) << c.what;
        EXPECT_EQ(dialog->openPathButton()->isEnabled(), c.openPath) << c.what;
        EXPECT_EQ(dialog->killButton()->isEnabled(), c.kill) << c.what;
        EXPECT_EQ(dialog->deleteButton()->isEnabled(), c.remove) << c.what;
        // The id is the one the window names, so 777 is kept although its process is gone; only
        // the window without an id gives -1.
        EXPECT_EQ(dialog->processId(), c.pid > 0 ? c.pid : -1) << c.what;
    }
    // Each window has a title, so missing parts are shown as dashes and not reported as a failure.
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(CatchWindowDialogTest, AWindowWithoutTitleOrProcessIsReportedAndCatchingGoesOn)
{
    // Both parts are missing: process id 0 and an empty title. With either one present the catch
    // would be accepted.
    fake.addWindow(5, QRect(0, 0, 50, 50), 0, QString());
    open();
    dialog->slotBtnStart();
    // The overlay is shown some time after the start, and its pointer may still be null until
    // then.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return dialog->overlay() && dialog->overlay()->isVisible(); }, 2000));
    // A click on the overlay would hide it; the catch slot is called directly here, so that is
    // done by hand.
    dialog->overlay()->hide();
    dialog->slotCatchOneWindow(5);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.at(0), QStringLiteral("获取窗口信息失败。"));
    EXPECT_EQ(boxes.titles.at(0), QStringLiteral("窗口抓取器"));
    EXPECT_EQ(boxes.flags.at(0), 0x10);
    // The failed catch does not lock the dialog or send it back to idle, so the user can pick
    // another window.
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateCatching);
}

TEST_F(CatchWindowDialogTest, StartCancelAndCatchThroughTheOverlay)
{
    addPopup();
    open();
    dialog->slotBtnStart();
    // The state, page and texts change at once, before the overlay appears.
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateCatching);
    EXPECT_EQ(dialog->pages()->currentIndex(), 1);
    EXPECT_EQ(dialog->startButton()->text(), QStringLiteral("取消抓取"));
    EXPECT_EQ(dialog->headerSubtitle()->text(), QStringLiteral("桌面已静止 · 将十字移到目标后单击"));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return dialog->overlay() && dialog->overlay()->isVisible(); }, 2000));
    QDialogCatcher *overlay = dialog->overlay();
    EXPECT_EQ(overlay->windowList().entries().size(), 1);

    // The button cancels.
    dialog->slotBtnStart();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateIdle);
    EXPECT_EQ(dialog->startButton()->buttonStyle(), QPushButtonKx::StylePrimary);

    // Esc on the overlay cancels; the overlay is made once and reused.
    dialog->slotBtnStart();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return overlay->isVisible(); }, 2000));
    EXPECT_EQ(dialog->overlay(), overlay);
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateIdle);

    // A click on the pop-up catches it.
    dialog->slotBtnStart();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return overlay->isVisible(); }, 2000));
    // Sent straight to the overlay, so the test does not depend on where the real mouse pointer
    // is.
    QMouseEvent move(QEvent::MouseMove, QPoint(150, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay, &move);
    // The target follows the mouse move, so it has to be in place before the click that catches
    // it.
    EXPECT_EQ(overlay->target(), kPopup);
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateLocked);
    EXPECT_EQ(dialog->titleValue()->text(), QStringLiteral("限时特惠！点击领取"));
}

TEST_F(CatchWindowDialogTest, EscDoesNothingAndTheCloseButtonEndsEverything)
{
    addPopup();
    open();
    dialog->slotCatchOneWindow(kPopup);
    QPointer<QTaskGetCPUUsage> sampler = dialog->cpuSampler();
    ASSERT_TRUE(sampler);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Gives anything the key press may have queued a chance to run before the dialog is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());

    QPushButtonKx *close = nullptr;
    // The close button is found by its style, among all the buttons of that class in the dialog.
    for (QPushButtonKx *button : dialog->findChildren<QPushButtonKx *>()) {
        if (button->buttonStyle() == QPushButtonKx::StyleAuthBrandClose)
            close = button;
    }
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // Deletion on close is deferred, so the pending delete events are sent explicitly; without
    // that the pointer below might still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // The sampler was told to stop and has gone.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return sampler.isNull(); }, 2000));
}

TEST_F(CatchWindowDialogTest, TheToolLauncherOpensOneCatcherAndRaisesItAfterwards)
{
    tooltest::RecordingHost host;
    QWidget mainWindow;
    // The launcher makes the dialog a child of the host's window, which is why the window is set
    // before launching and searched afterwards.
    host.window = &mainWindow;
    EXPECT_TRUE(QToolManager::instance()->launchTool(ToolCatalog::WindowCatcherId));
    // The second launch also reports success, although it only brings back the dialog that is
    // already open.
    EXPECT_TRUE(QToolManager::instance()->launchTool(ToolCatalog::WindowCatcherId));
    const QList<QDialogToolCatchWindow *> made = mainWindow.findChildren<QDialogToolCatchWindow *>();
    ASSERT_EQ(made.size(), 1);
    dialog = made.first();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
}

TEST(CatchWindowTexts, PathsWrapAnywhereAndCpuHasOneDecimal)
{
    const QChar z(0x200B);
    const struct
    {
        // Break marks go between characters and not at the ends: an empty path and a single letter
        // stay as they are, while the three characters of /ab get two marks.
        QString path, shown;
    } paths[] = {
        {QString(), QString()},
        {QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("/ab"), QStringLiteral("/") + z + QStringLiteral("a") + z + QStringLiteral("b")},
        // A character outside the basic plane stays whole.
        {QStringLiteral("/\U0001F600"), QStringLiteral("/") + z + QStringLiteral("\U0001F600")},
    };
    for (const auto &p : paths) {
        // The loop variable is a reference into the array, so the pointer difference is the index
        // of the case.
        SCOPED_TRACE(testing::Message() << "case " << &p - paths);
        EXPECT_EQ(QDialogToolCatchWindow::breakableText(p.path), p.shown) << qPrintable(p.path);
        // Taking the marks out must give back the exact path, so wrapping never alters what is
        // shown.
        EXPECT_EQ(QDialogToolCatchWindow::breakableText(p.path).remove(z), p.path);
    }
    EXPECT_EQ(QDialogToolCatchWindow::cpuText(3.5), QStringLiteral("3.5%"));
    // Rounded to one decimal: 12.54 becomes 12.5, and 99.96 below goes up to 100.0.
    EXPECT_EQ(QDialogToolCatchWindow::cpuText(12.54), QStringLiteral("12.5%"));
    EXPECT_EQ(QDialogToolCatchWindow::cpuText(0), QStringLiteral("0.0%"));
    EXPECT_EQ(QDialogToolCatchWindow::cpuText(99.96), QStringLiteral("100.0%"));
}
