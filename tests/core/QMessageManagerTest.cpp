// The message list on its own (no store): lookups, updates that keep row
// ids, the unread count, the order, and the merge of fetched notices.
#include "core/Manager/QMessageManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

MessageNode notice(int nId, const QString &when, const QString &title = QString())
{
    MessageNode n;
    n.nId = nId;
    n.szTitle = title.isEmpty() ? QStringLiteral("标题 %1").arg(nId) : title;
    n.szBrief = QStringLiteral("摘要 %1").arg(nId);
    n.szDescript = QStringLiteral("正文 %1").arg(nId);
    n.szDateTime = when;
    return n;
}

QList<int> ids(const QList<MessageNode> &list)
{
    QList<int> out;
    for (const MessageNode &n : list)
        out << n.nId;
    return out;
}

// The merge keeps at most one record per server id.
void expectUniqueIds(const QMessageManager &list)
{
    QList<int> seen = ids(list.messages());
    const int before = seen.size();
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.size(), before);
}

} // namespace

TEST(QMessageManager, LookupsAndUpdates)
{
    QMessageManager list;
    EXPECT_EQ(list.unreadCount(), 0);
    const MessageNode none = list.message(5);
    EXPECT_EQ(none.nId, -1);
    EXPECT_EQ(none.nDatabaseId, -1);

    QSignalSpy writes(&list, &QMessageManager::signalWriteData);
    QSignalSpy updates(&list, &QMessageManager::signalUpateData);
    QSignalSpy changes(&list, &QMessageManager::signalMesageChanged);
    MessageNode stored = notice(5, QStringLiteral("2024-01-01"));
    stored.nDatabaseId = 1001;
    list.addMessage(stored, false);
    list.addMessage(notice(6, QStringLiteral("2024-01-02")), true);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(list.unreadCount(), 2);

    // A copy taken before the row id was known never takes the id away.
    MessageNode stale = list.message(5);
    stale.nDatabaseId = -1;
    stale.nStatus = 1;
    stale.bDisplayed = true;
    list.updateMessage(stale);
    EXPECT_EQ(list.message(5).nDatabaseId, 1001);
    EXPECT_EQ(list.message(5).nStatus, 1);
    EXPECT_TRUE(list.message(5).bDisplayed);
    // A record without a row id takes the one it is given.
    MessageNode withRow = list.message(6);
    withRow.nDatabaseId = 1002;
    list.updateMessage(withRow);
    EXPECT_EQ(list.message(6).nDatabaseId, 1002);
    // An id that no record has changes nothing.
    list.updateMessage(notice(7, QStringLiteral("x")));
    EXPECT_EQ(list.messages().size(), 2);
    EXPECT_EQ(list.unreadCount(), 1);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(changes.count(), 0);

    EXPECT_TRUE(list.markRead(6));
    EXPECT_FALSE(list.markRead(7));
    EXPECT_EQ(list.unreadCount(), 0);
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates.at(0).at(0).value<MessageNode>().nStatus, 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<MessageNode>().nId, 6);
}

TEST(QMessageManager, SortsByTheTimeText)
{
    QMessageManager list;
    // Compared as text: "2024-5-9" sorts after "2024-10-01" although it is earlier.
    list.addMessage(notice(1, QStringLiteral("2024-5-9")), false);
    list.addMessage(notice(2, QStringLiteral("2024-10-01")), false);
    list.addMessage(notice(3, QStringLiteral("2023-12-31 23:59")), false);
    list.addMessage(notice(4, QString()), false);
    list.sortMessages();
    EXPECT_EQ(ids(list.messages()), QList<int>({4, 3, 2, 1}));
}

TEST(QMessageManager, MergeTable)
{
    struct Case
    {
        const char *name;
        QList<MessageNode> fetched;
        QList<int> order;   // ids after the merge, sorted by time
        QList<int> written; // ids sent to the store
        QList<int> unread;  // ids still unread
        QString titleOf1;   // title of notice 1 afterwards
        QString timeOf1;
    };
    // Before each case: notice 1 (read, stored as row 501, shown) and notice 2 (unread).
    const QList<Case> cases = {
        {"empty reply: nothing changes",
         {},
         {1, 2},
         {},
         {2},
         QStringLiteral("标题 1"),
         QStringLiteral("2024-03-01")},
        {"a new notice is added unread and stored",
         {notice(3, QStringLiteral("2024-03-05"))},
         {1, 2, 3},
         {3},
         {2, 3},
         QStringLiteral("标题 1"),
         QStringLiteral("2024-03-01")},
        {"a listed notice takes the new texts, keeps its read state",
         {notice(1, QStringLiteral("2024-03-09"), QStringLiteral("新标题"))},
         {2, 1},
         {},
         {2},
         QStringLiteral("新标题"),
         QStringLiteral("2024-03-09")},
        {"the same id twice: added once, the second replaces the texts",
         {notice(4, QStringLiteral("2024-02-01"), QStringLiteral("first")),
          notice(4, QStringLiteral("2024-02-02"), QStringLiteral("second"))},
         {4, 1, 2},
         {4},
         {2, 4},
         QStringLiteral("标题 1"),
         QStringLiteral("2024-03-01")},
        {"notices the server no longer lists stay",
         {notice(9, QStringLiteral("2024-01-01"))},
         {9, 1, 2},
         {9},
         {2, 9},
         QStringLiteral("标题 1"),
         QStringLiteral("2024-03-01")},
    };
    for (const Case &c : cases) {
        QMessageManager list;
        MessageNode one = notice(1, QStringLiteral("2024-03-01"));
        one.nStatus = 1;
        one.nDatabaseId = 501;
        one.bDisplayed = true;
        list.addMessage(one, false);
        list.addMessage(notice(2, QStringLiteral("2024-03-02")), false);
        QSignalSpy writes(&list, &QMessageManager::signalWriteData);
        QSignalSpy changes(&list, &QMessageManager::signalMesageChanged);

        list.mergeMessages(c.fetched);

        EXPECT_EQ(ids(list.messages()), c.order) << c.name;
        QList<int> written;
        for (const QList<QVariant> &args : writes)
            written << args.at(0).value<MessageNode>().nId;
        EXPECT_EQ(written, c.written) << c.name;
        QList<int> unread;
        for (const MessageNode &n : list.messages())
            if (n.nStatus == 0)
                unread << n.nId;
        std::sort(unread.begin(), unread.end());
        EXPECT_EQ(unread, c.unread) << c.name;
        EXPECT_EQ(list.unreadCount(), c.unread.size()) << c.name;
        const MessageNode after = list.message(1);
        EXPECT_EQ(after.szTitle, c.titleOf1) << c.name;
        EXPECT_EQ(after.szDateTime, c.timeOf1) << c.name;
        EXPECT_EQ(after.nDatabaseId, 501) << c.name;
        EXPECT_TRUE(after.bDisplayed) << c.name;
        if (c.fetched.size() == 2)
            EXPECT_EQ(list.message(4).szTitle, QStringLiteral("second")) << c.name;
        // One notification with the empty record, also for an empty reply.
        ASSERT_EQ(changes.count(), 1) << c.name;
        EXPECT_EQ(changes.at(0).at(0).value<MessageNode>().nId, -1) << c.name;
        expectUniqueIds(list);
    }
}
