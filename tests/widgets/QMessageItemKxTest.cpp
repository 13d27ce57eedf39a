/*
 * Checks a message row's height, change signals and click handling. The height follows the layout
 * as the summary wraps, setters signal only real changes, and a click needs its release inside the
 * row.
 */
#include "widgets/QMessageItemKx.h"

#include <QLayout>
#include <QSignalSpy>

#include <algorithm>
#include <gtest/gtest.h>

#include "tests/widgets/FramelessTestUtil.h"

TEST(QMessageItemKx, RowsAreAtLeast68AndGrowWithTheSummary)
{
    QMessageItemKx item;
    item.resize(320, 68);
    item.setTitle(QStringLiteral("系统通知"));
    item.setSummary(QStringLiteral("一行摘要"));
    item.setTimeText(QStringLiteral("2026-12-19"));
    item.show();
    // 68 px at least; the three lines of text decide above that.
    EXPECT_GE(item.height(), 68);
    EXPECT_EQ(item.height(), std::max(68, item.layout()->minimumSize().height()));
    const int oneLine = item.height();
    EXPECT_GE(item.minimumSizeHint().width(), 240);

    QSignalSpy summaries(&item, &QMessageItemKx::summaryChanged);
    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("很长的摘要文字 ");
    item.setSummary(longText);
    item.setSummary(longText); // equal: nothing
    EXPECT_EQ(summaries.count(), 1);
    // The longer summary must wrap to more lines, and the row grows by itself without a resize()
    // call here.
    EXPECT_GT(item.height(), oneLine + 10);

    QSignalSpy unread(&item, &QMessageItemKx::unreadChanged);
    item.setUnread(true);
    item.setUnread(true);
    EXPECT_EQ(unread.count(), 1);
    // Read by name to prove that the value is also reachable as a Qt property.
    EXPECT_EQ(item.property("unread").toBool(), true);
}

TEST(QMessageItemKx, ClickNeedsPressAndReleaseInside)
{
    QMessageItemKx item;
    item.resize(320, 68);
    item.show();
    QSignalSpy clicks(&item, &QMessageItemKx::clicked);
    // The last argument is an offset: this release lands at (30, 25), inside the row, the next at
    // (420, 20), past its 320 px width.
    framelesstest::drag(&item, QPoint(20, 20), QPoint(10, 5));
    EXPECT_EQ(clicks.count(), 1);
    framelesstest::drag(&item, QPoint(20, 20), QPoint(400, 0));
    EXPECT_EQ(clicks.count(), 1);
}
