/*
 * Runs the whole to-do card as a logged-in user against a test account server. The card first
 * loads the server's document, then a new to-do is typed, which is saved locally and marks the
 * manager as dirty. A leave event sent to the card turns that mark into an upload, whose decrypted
 * body is compared with the expected texts. A second leave event must start nothing. The manager
 * is shared by the process, so it is reset before and after.
 */
#include "tests/support/AccountServer.h"
#include "tests/todo/TodoTestUtil.h"
#include "todo/QDialogDesktopTodo.h"
#include "todo/data/QTodoManager.h"
#include "todo/views/QTodoContentTreeDelegate.h"
#include "todo/views/QTodoContentTreeView.h"
#include "todo/views/QTodoTitleBar.h"
#include "widgets/QTotoSyncButton.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace todotest;

namespace {

// Given to the login and to the document the server hands out, so that both name the same account.
const QString kAccount = QStringLiteral("13900000000");

// The text of every to-do the server received in its last upload.
QStringList uploadedContents(const AccountServer &server)
{
    // Only the last upload is read. The list is empty when there was none or when its body does
    // not parse, which then fails the comparison in the test.
    const QList<AccountServer::Seen> puts = server.seen("/user/putTodo");
    QStringList contents;
    Json::Value root;
    if (puts.isEmpty() || !parseJson(server.decrypt(puts.last().body), &root))
        return contents;
    for (const Json::Value &item : root["content"]["data"])
        contents << QString::fromStdString(item["content"].asString());
    // Sorted, so the check does not hang on the order of the upload: 云端 (U+4E91) stands before
    // 本地新增 (U+672C).
    contents.sort();
    return contents;
}

} // namespace

TEST(TodoCardAccountTest, ALoggedInCardSyncsItsEditsWhenTheMouseLeaves)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    resetManager();
    // The replies are set before the card exists, since showing it starts the first load.
    server.reply("/user/getTodo",
                 fetchReply(document({todo(QStringLiteral("CLOUD00000000001"), QStringLiteral("云端"),
                                           todoDateText(QDate::currentDate()))},
                                     QStringLiteral("CLOUDDOC"), kAccount, true)));
    server.reply("/user/putTodo", AccountServer::envelope(0, "ok"));
    logIn(kAccount, QStringLiteral("tok"));
    QTodoManager *manager = QTodoManager::instance();
    // Made before the card, so that the end of the first load cannot be missed.
    QSignalSpy finished(manager, &QTodoManager::sigSyncFinished);

    auto card = std::make_unique<QDialogDesktopTodo>(
        server.scope().dir.filePath(QStringLiteral("cache/desktopmgr/desktop_todo.ini")), nullptr);
    card->show();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(card->outerStack()->currentIndex(), 1);
    ASSERT_NE(card->rowOfTodo(QStringLiteral("CLOUD00000000001")), nullptr) << "the server's to-dos are listed";

    // A new to-do is saved at once and uploaded when the mouse leaves.
    card->addTodo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->contentView()->delegate()->editor() != nullptr; }, 10000));
    QTextEdit *edit = card->contentView()->delegate()->editor();
    ASSERT_NE(edit, nullptr);
    edit->setPlainText(QStringLiteral("本地新增"));
    QApplication::setActiveWindow(card.get());
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 2000));
    edit->clearFocus();
    // The save started by the commit has to end first. Otherwise its finish signal could land in
    // the cleared spy and be taken for that of the upload.
    ASSERT_TRUE(QTest::qWaitFor([manager] { return !manager->syncing; }, 20000));
    // A local save leaves the mark set; the upload below is what clears it.
    EXPECT_TRUE(manager->dirty);
    server.clearSeen();
    finished.clear();

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card.get(), &leave);
    EXPECT_TRUE(card->titleBar()->syncButton()->isEnabled() == false) << "the sync button spins";
    ASSERT_TRUE(finished.wait(20000));
    // The second argument of the signal is the task's mode; 3 is the sync of unsent changes.
    EXPECT_EQ(finished.first().at(1).toInt(), 3);
    EXPECT_TRUE(card->titleBar()->syncButton()->isEnabled());
    EXPECT_EQ(uploadedContents(server), (QStringList{QStringLiteral("云端"), QStringLiteral("本地新增")}));
    EXPECT_FALSE(manager->dirty);

    // Leaving again with nothing new starts nothing.
    server.clearSeen();
    QApplication::sendEvent(card.get(), &leave);
    EXPECT_FALSE(manager->syncing);

    // The card goes before the login and the manager's contents are reset under it.
    card.reset();
    QUserManager::instance()->clearLoginState();
    resetManager();
}
