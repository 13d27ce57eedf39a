/*
 * Shows the update dialog in its modes and compares the visible widgets, texts and button results
 * with the data put in. The dialog is filled through public fields, and the matching refresh or
 * build call turns them into widgets, with setPageMode() last. Modal runs go through an answer
 * handler given to QDialogEx, which clicks a button in place of a user. Several tests also save
 * screenshots.
 */
#include "account/QDialogUpdate.h"
#include "account/UpdateBadge.h"
#include "account/UpdateBulletRow.h"
#include "account/UpdateRecordCard.h"
#include "account/UpdateRecordTag.h"
#include "account/UpdateSegmentTabBar.h"
#include "tests/support/Screenshots.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The date is fixed, so texts and screenshots do not depend on the day. The package size keeps its
// default, because the dialog gets its size text separately.
UpdateRecord record(const QString &title, const QStringList &changes, bool highlighted = false,
                    bool current = false)
{
    UpdateRecord r;
    r.title = title;
    r.subtitle = QStringLiteral("2026-12-01");
    r.changes = changes;
    r.highlighted = highlighted;
    r.isCurrent = current;
    return r;
}

// Filled as the main window does for an update.
void fillForUpdate(QDialogUpdate &dialog, int state)
{
    // The fields do nothing by themselves: each is followed by the call that reads it. The header
    // is refreshed twice, so it also has to cope with a new version whose current version is not
    // known yet.
    dialog.newVersionText = QStringLiteral("版本:3.08.001");
    dialog.refreshHeader();
    dialog.currentVersionText = QStringLiteral("3.07.009");
    dialog.refreshHeader();
    // Three changes give three bullet rows; the second is long enough to wrap.
    dialog.currentRecord =
        record(QStringLiteral("版本:3.08.001"),
               {QStringLiteral("修复托盘图标在高分屏下模糊的问题"),
                QStringLiteral("搜索结果支持按修改时间排序，并且在很长的一行变更说明里也会自动换行显示完整内容"),
                QStringLiteral("待办卡片的农历显示更准确")},
               true);
    dialog.buildCurrentRecord();
    // The first entry is the current version and gets a tag. The second has no changes, which
    // makes a card with nothing but its header.
    dialog.historyRecords = {
        record(QStringLiteral("版本:3.07.009"), {QStringLiteral("上一版的改进")}, false, true),
        record(QStringLiteral("版本:3.07.001"), {})};
    dialog.buildHistoryRecords();
    dialog.setPackageSizeText(QStringLiteral("12.5 MB"));
    dialog.setPageMode(state);
}

QList<UpdateRecordCard *> cards(QWidget *page)
{
    // Only direct children count, so the result holds the page's own cards and nothing nested
    // deeper.
    return page->findChildren<UpdateRecordCard *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

TEST(UpdateDialog, ShowsTheReleaseAndItsHistoryOnTwoPages)
{
    QDialogUpdate dialog;
    fillForUpdate(dialog, 1);
    dialog.show();
    // Lets the pending layout and show events run, so that visibility and sizes are final before
    // they are read.
    QApplication::processEvents();
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("版本:3.08.001"));
    EXPECT_EQ(dialog.subtitleLabel()->text(), QStringLiteral("当前 3.07.009"));
    EXPECT_EQ(dialog.sizeLabel()->text(), QStringLiteral("12.5 MB"));
    EXPECT_TRUE(dialog.packageLabel()->isVisible());
    EXPECT_TRUE(dialog.currentPage()->isVisible());
    EXPECT_FALSE(dialog.historyPage()->isVisible());
    ASSERT_EQ(cards(dialog.currentPage()).size(), 1);
    EXPECT_EQ(cards(dialog.currentPage()).first()->findChildren<UpdateBulletRow *>().size(), 3);
    const QList<UpdateRecordCard *> history = cards(dialog.historyPage());
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history.at(0)->findChildren<UpdateRecordTag *>().size(), 1);
    EXPECT_EQ(history.at(1)->findChildren<UpdateRecordTag *>().size(), 0);
    EXPECT_TRUE(history.at(1)->findChildren<UpdateBulletRow *>().isEmpty());
    testsupport::saveScreenshot(testsupport::renderWidget(&dialog, QColor(0xD0, 0xD4, 0xDE)), "update-dialog.png");

    // The history tab; clicking it again changes nothing.
    UpdateSegmentTabBar *tabs = dialog.tabBar();
    int changes = 0;
    // The dialog's own handler is kept and called from the counting one. Replacing it outright
    // would count the clicks but no longer switch the pages.
    const auto previous = tabs->onTabChanged;
    tabs->onTabChanged = [&](int index) {
        ++changes;
        previous(index);
    };
    // The point is taken from the tab's rectangle in the bar's own coordinates, so it stays right
    // when the tab widths change.
    const QPoint second = tabs->tabRect(1).center().toPoint();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, second);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, second);
    // Two clicks but one change: a click on the selected tab does not reach the handler.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dialog.currentTab, 1);
    EXPECT_FALSE(dialog.currentPage()->isVisible());
    EXPECT_TRUE(dialog.historyPage()->isVisible());
    QApplication::processEvents();
    for (UpdateRecordCard *card : cards(dialog.historyPage()))
        EXPECT_GT(card->height(), 30) << "a card without change lines still shows its header";
    testsupport::saveScreenshot(testsupport::renderWidget(&dialog, QColor(0xD0, 0xD4, 0xDE)),
                                "update-dialog-history.png");
}

TEST(UpdateDialog, ButtonsGiveTheirResults)
{
    struct Case
    {
        const char *what;
        int expected;
    } cases[] = {{"update", 0}, {"later", -1}, {"close", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDialogUpdate dialog;
        fillForUpdate(dialog, 1);
        // The handler stands in for the user during exec(). Its 99 equals none of the expected
        // results, so it cannot pass for a button's answer.
        QDialogEx::setExecAnswer([&](QDialogEx *) {
            const QString what = QString::fromLatin1(c.what);
            if (what == QLatin1String("update"))
                dialog.updateButton()->click();
            else if (what == QLatin1String("later"))
                dialog.laterButton()->click();
            else
                dialog.helper()->closeButton->click();
            return 99;
        });
        EXPECT_EQ(dialog.exec(), c.expected);
        // The handler is shared by the dialogs and refers to this round's local one, so it is
        // cleared before that dialog is destroyed.
        QDialogEx::setExecAnswer({});
    }
}

TEST(UpdateDialog, ForcedAndHistoryModes)
{
    {
        // The forced mode takes away both ways out, the later button and the close button, and
        // leaves only the update.
        QDialogUpdate dialog;
        fillForUpdate(dialog, 2);
        dialog.show();
        EXPECT_FALSE(dialog.laterButton()->isVisible());
        EXPECT_FALSE(dialog.helper()->closeButton->isVisible());
        EXPECT_TRUE(dialog.updateButton()->isVisible());
    }
    QDialogUpdate dialog;
    dialog.newVersionText = QStringLiteral("3.07.009");
    // Without a current version the header has no subtitle; likewise the empty size text below
    // hides the package label.
    dialog.currentVersionText.clear();
    dialog.refreshHeader();
    dialog.historyRecords = {record(QStringLiteral("版本:3.07.009"), {QStringLiteral("一")}, false, true)};
    dialog.buildHistoryRecords();
    dialog.setPackageSizeText(QString());
    // Mode 0 is the history alone: the tabs and the bottom panel go, and the history page is shown
    // without a click.
    dialog.setPageMode(0);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.subtitleLabel()->text().isEmpty());
    EXPECT_FALSE(dialog.packageLabel()->isVisible());
    EXPECT_FALSE(dialog.tabBar()->isVisible());
    EXPECT_FALSE(dialog.bottomPanel()->isVisible());
    EXPECT_TRUE(dialog.historyPage()->isVisible());
    EXPECT_EQ(dialog.helper()->titleLabel->text(), QStringLiteral("更新历史"));
    EXPECT_EQ(dialog.badge()->text(), QStringLiteral("当前版本"));
    testsupport::saveScreenshot(testsupport::renderWidget(&dialog, QColor(0xD0, 0xD4, 0xDE)),
                                "update-dialog-only-history.png");
}

TEST(UpdateDialog, AnInstallThatCannotUpdateItselfShowsWhy)
{
    const struct
    {
        QString reason;
        const char *screenshot;
    } reasons[] = {
        {QStringLiteral("本机的诺沃宝盒由系统的软件包管理器安装，请通过软件包管理器（如 apt）更新。"),
         "update-dialog-package-manager.png"},
        {QStringLiteral("程序目录没有写入权限，无法自动更新。请以有写入权限的用户更新，或至官网下载最新安装包！"),
         "update-dialog-no-write-access.png"},
    };
    // Also the forced mode: the window must still close.
    for (const auto &r : reasons) {
        // In mode 2 the fill has just hidden the later and close buttons. The refusal is set after
        // it and must bring both back, or a forced update that cannot be installed would trap the
        // user.
        for (int mode : {1, 2}) {
            SCOPED_TRACE(mode);
            QDialogUpdate dialog;
            fillForUpdate(dialog, mode);
            dialog.setUpdateRefused(r.reason);
            dialog.show();
            QApplication::processEvents();
            EXPECT_FALSE(dialog.updateButton()->isVisible());
            EXPECT_TRUE(dialog.laterButton()->isVisible());
            EXPECT_EQ(dialog.laterButton()->text(), QStringLiteral("知道了"));
            EXPECT_TRUE(dialog.helper()->closeButton->isVisible());
            EXPECT_EQ(dialog.hintLabel()->text(), r.reason);
            // Both modes would write to the same file name, so only the first one saves its
            // picture.
            if (mode == 1)
                testsupport::saveScreenshot(testsupport::renderWidget(&dialog, QColor(0xD0, 0xD4, 0xDE)),
                                            r.screenshot);
            // The remaining button only acknowledges the reason. It gives -1 like the later
            // button, so the caller does not start an update.
            QDialogEx::setExecAnswer([&](QDialogEx *) {
                dialog.laterButton()->click();
                return 99;
            });
            EXPECT_EQ(dialog.exec(), -1);
            QDialogEx::setExecAnswer({});
        }
    }
}
