/*
 * Drives the real card over a guest document in a temporary folder. A test writes the document,
 * opens the card and waits for its first load, then calls the card's operations or sends keys and
 * clicks. Results are read in three places: the rows and counts on screen, the manager's records,
 * and the file as last saved. Saves run as tasks of the manager, so the file is read only after
 * they have ended. Message boxes and prompts are answered by code, since they would otherwise wait
 * for a user.
 */
#include "core/QSettingManager.h"
#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/Screenshots.h"
#include "tests/todo/HolidayServerScope.h"
#include "tests/todo/TodoTestUtil.h"
#include "todo/QDialogDesktopTodo.h"
#include "todo/QPopupTodoPreview.h"
#include "todo/QTodoCardSyncFlow.h"
#include "todo/QTodoPreviewItem.h"
#include "todo/QTodoPreviewModel.h"
#include "todo/data/QTodoGroup.h"
#include "todo/data/QTodoManager.h"
#include "todo/data/TodoFiles.h"
#include "todo/views/QTodoCalendarPanel.h"
#include "todo/views/QTodoContentData.h"
#include "todo/views/QTodoContentTreeDelegate.h"
#include "todo/views/QTodoContentTreeView.h"
#include "todo/views/QTodoTitleBar.h"
#include "todo/views/QTodoTreeData.h"
#include "todo/views/QTodoTreeItem.h"
#include "todo/views/QTodoTreeView.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QDialogInputeText.h"
#include "widgets/table/QBaseTableView.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace todotest;

namespace {

// Ids of two of the built-in groups, as documents store them in a to-do's group field.
const QString kDefault = QStringLiteral("ID_GROUP_0_DEFAULT");
const QString kWork = QStringLiteral("ID_GROUP_2_WORK");

// Holds what one card needs: the holiday server with its temporary folder, the shared manager and
// the card itself. The helpers wait for tasks or look at the card from outside.
class TodoCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(holidays.start()); // the calendar page asks for the public holidays
        // Without a login the card works on the guest document, the one writeGuest() fills.
        QUserManager::instance()->clearLoginState();
        resetManager();
        // An empty settings file, so the card starts from its defaults.
        ASSERT_TRUE(install.writeFile(QStringLiteral("cache/desktopmgr/desktop_todo.ini"), QByteArray()));
    }
    void TearDown() override
    {
        // The card's rows refer to the manager's records, so it goes first. Then a save still
        // running is given time to end before the manager is emptied for the next test.
        card.reset();
        waitIdle();
        resetManager();
    }

    // The guest document on disk before the card starts.
    void writeGuest(const QList<QTodoData> &todos, const QList<QTodoGroup> &groups = defaultTodoGroups())
    {
        // Must run before openCard(), which reads the file only in its first load.
        ASSERT_TRUE(writeDocument(guestTodoFilePath(),
                                  document(todos, QStringLiteral("GUEST"), QString(), false, groups)));
    }
    // The card, shown, after its first load.
    void openCard()
    {
        // Made before the card, so that a load that ends early is still seen.
        QSignalSpy finished(manager, &QTodoManager::sigSyncFinished);
        card = std::make_unique<QDialogDesktopTodo>(
            install.filePath(QStringLiteral("cache/desktopmgr/desktop_todo.ini")), nullptr);
        ASSERT_EQ(card->outerStack()->currentIndex(), 0) << "loading until the first load ends";
        card->show();
        ASSERT_TRUE(finished.wait(20000));
        ASSERT_EQ(card->outerStack()->currentIndex(), 1);
    }
    // No task runs any more.
    void waitIdle()
    {
        QSignalSpy finished(manager, &QTodoManager::sigSyncFinished);
        // One task can follow another: a change made during a save is saved after it. So the state
        // is checked again after each signal, up to ten times.
        for (int i = 0; i < 10 && manager->syncing; ++i)
            finished.wait(20000);
    }
    // The document as the last save wrote it.
    QTodoCloud saved()
    {
        // Reading at once could find the file as it was before the running save.
        waitIdle();
        return readDocument(guestTodoFilePath());
    }
    // The number shown at the node in the tree. The node must exist, since the result of findNode
    // is used unchecked.
    int count(const QString &id) { return QTodoTreeView::itemData(card->findNode(id))->count; }
    QTodoData *record(const QString &id) { return manager->findTodo(id); }
    QTextEdit *editor() { return card->contentView()->delegate()->editor(); }
    // Sends the press and its release straight to the editor, so the result can be checked right
    // after the call. Both are needed because the editor also looks at the release of Enter.
    void key(QTextEdit *edit, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
    // Leaves the editor as a click elsewhere does, which commits its text.
    void commit(QTextEdit *edit)
    {
        // A widget gets the focus only in the active window, and without the focus clearFocus()
        // would commit nothing.
        QApplication::setActiveWindow(card.get());
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 10000));
        edit->clearFocus();
        // Lets work that was queued by the commit run before the test looks at the result.
        QTest::qWait(50);
    }
    // The ids of the rows the chosen node shows. Filtering hides rows and does not remove them, so
    // a row counts only when neither it nor its date section is hidden. Sorted, so tests do not
    // depend on the row order.
    QStringList visibleIds()
    {
        QStringList ids;
        QTodoContentTreeView *view = card->contentView();
        for (int s = 0; s < view->topLevelItemCount(); ++s) {
            for (int r = 0; r < view->topLevelItem(s)->childCount(); ++r) {
                QTreeWidgetItem *row = view->topLevelItem(s)->child(r);
                if (!row->isHidden() && !view->topLevelItem(s)->isHidden())
                    ids << QTodoContentTreeView::itemData(row)->todo->id;
            }
        }
        ids.sort();
        return ids;
    }

    HolidayServerScope holidays;
    // Refers into holidays, which therefore has to be declared first.
    testsupport::TempInstallDir &install = holidays.dir;
    QTodoManager *manager = QTodoManager::instance();
    std::unique_ptr<QDialogDesktopTodo> card;
    // Today's date is stored as text once for each test, in the form that documents use and that
    // section lookups expect.
    const QString today = todoDateText(QDate::currentDate());
    const QString past = todoDateText(QDate::currentDate().addDays(-2));
};

} // namespace

TEST_F(TodoCardTest, NodesFilterTheListAndCount)
{
    // One to-do for each kind the nodes tell apart: open, done, overdue and deleted. The deleted
    // one is also overdue, so it would show up in ID_STATUS_OUTDATE if that node did not leave out
    // the bin.
    writeGuest({todo("open", "open", today, kDefault),
                todo("done", "done", today, kWork, "2024/03/01 08:00:00", 2, true),
                todo("late", "late", past, kDefault),
                todo("bin", "bin", past, kWork, "2024/03/01 08:00:00", 2, false, true)});
    openCard();
    ASSERT_EQ(card->currentNodeId(), kDefault) << "the first group is chosen at start";
    EXPECT_EQ(card->headerLabel()->text(), QStringLiteral("默认"));
    EXPECT_TRUE(card->bottomBar()->isVisibleTo(card.get()));

    // The pages are 0 for the add prompt, 1 for a status node with nothing in it, 2 for the list
    // and 3 for the calendar. The table has no case for 1.
    struct Case
    {
        const char *node;
        QStringList ids;
        int page;
        QString clearTip;
    };
    const QList<Case> cases = {
        {"ID_GROUP_0_DEFAULT", {"late", "open"}, 2, QStringLiteral("全部删除")},
        {"ID_GROUP_1_LIFE", {}, 0, QStringLiteral("全部删除")},
        {"ID_STATUS_ALL", {"done", "late", "open"}, 2, QStringLiteral("全部删除")},
        {"ID_STATUS_NOTDONE", {"late", "open"}, 2, QStringLiteral("全部删除")},
        {"ID_STATUS_DONE", {"done"}, 2, QStringLiteral("全部删除")},
        {"ID_STATUS_DELETED", {"bin"}, 2, QStringLiteral("清空")},
        {"ID_STATUS_OUTDATE", {"late"}, 2, QStringLiteral("全部删除")},
        {"ID_ROOT_CALENDAR", {}, 3, QString()},
    };
    for (const Case &c : cases) {
        card->selectNode(QString::fromLatin1(c.node));
        EXPECT_EQ(card->innerStack()->currentIndex(), c.page) << c.node;
        // The calendar page has no list and no clear button in use, so only the page number is
        // checked.
        if (c.page != 3) {
            EXPECT_EQ(visibleIds(), c.ids) << c.node;
            EXPECT_EQ(card->clearButton()->toolTip(), c.clearTip) << c.node;
            // The bar belongs to the group nodes alone, because a new to-do needs a group to go
            // into.
            EXPECT_EQ(!card->bottomBar()->isHidden(), QString::fromLatin1(c.node).startsWith("ID_GROUP_"))
                << c.node;
        }
    }
    // ID_GROUP_2_WORK counts its done to-do but not the deleted one, so it shows 1. ID_STATUS_ALL
    // leaves out the deleted one of the four and shows 3.
    const QList<QPair<const char *, int>> counts = {{"ID_GROUP_0_DEFAULT", 2},
                                                    {"ID_GROUP_2_WORK", 1},
                                                    {"ID_STATUS_ALL", 3},
                                                    {"ID_STATUS_DELETED", 1},
                                                    {"ID_STATUS_OUTDATE", 1}};
    for (const auto &c : counts)
        EXPECT_EQ(count(QString::fromLatin1(c.first)), c.second) << c.first;

    // Sections stand newest first.
    QTodoContentTreeView *view = card->contentView();
    // The sections of today and of two days ago. Hidden ones count here too, as the list still
    // holds them.
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(QTodoContentTreeView::itemData(view->topLevelItem(0))->text, today);

    // The page requests of the host.
    card->slotShowDialog(0);
    EXPECT_EQ(card->currentNodeId(), QStringLiteral("ID_STATUS_OUTDATE"));
    card->slotShowDialog(1);
    EXPECT_EQ(card->currentNodeId(), QStringLiteral("ID_STATUS_ALL"));
    card->slotShowDialog(7);
    EXPECT_EQ(card->currentNodeId(), QStringLiteral("ID_STATUS_ALL")) << "other pages select nothing";
}

TEST_F(TodoCardTest, TheEditorKeysAddEditAndCommit)
{
    writeGuest({});
    openCard();
    EXPECT_EQ(card->innerStack()->currentIndex(), 0) << "no to-do: the add prompt";

    card->addTodo();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(card->innerStack()->currentIndex(), 2);
    EXPECT_TRUE(manager->todos.isEmpty()) << "a new to-do belongs to the manager once it has text";

    QTextEdit *edit = editor();
    edit->setPlainText(QStringLiteral("第一行"));
    // setPlainText() leaves the cursor at the start, where the line break would land in front of
    // the text.
    edit->moveCursor(QTextCursor::End);
    key(edit, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("第一行\n")) << "Alt+Enter breaks the line";
    // Alt let go before Enter: the release still belongs to the line break.
    QKeyEvent altPress(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    QKeyEvent bareRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &altPress);
    QApplication::sendEvent(edit, &bareRelease);
    ASSERT_EQ(editor(), edit) << "the editor stays open";
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("第一行\n\n"));
    // Takes back one of the two breaks, so that the text typed next makes exactly two lines.
    QTextCursor cursor = edit->textCursor();
    cursor.deletePreviousChar();
    edit->setTextCursor(cursor);
    edit->insertPlainText(QStringLiteral("第二行"));
    // Enter alone commits: the new to-do now gets its place in the manager, with the chosen group
    // and today's date.
    key(edit, Qt::Key_Return);
    ASSERT_EQ(manager->todos.size(), 1);
    EXPECT_EQ(manager->todos.first()->content, QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(manager->todos.first()->groupId, kDefault);
    EXPECT_EQ(manager->todos.first()->date, today);
    // The first editor may still exist for a moment, so the wait is for a different one and not
    // just for any.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr && editor() != edit; }, 10000));
    ASSERT_NE(editor(), nullptr) << "Enter opens the next to-do of the same day";
    EXPECT_NE(editor(), edit);

    // Committing an empty new to-do leaves nothing behind.
    key(editor(), Qt::Key_Return);
    // Closing the editor and dropping the empty row may take a turn of the event loop.
    QTest::qWait(100);
    QTodoContentTreeView *view = card->contentView();
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(view->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(manager->todos.size(), 1);
    EXPECT_EQ(count(kDefault), 1);
    // The empty row must not have reached the file either.
    EXPECT_EQ(todoIds(saved().todos), QStringList{manager->todos.first()->id});

    // Emptying a saved to-do deletes it for good.
    if (QTextEdit *open = editor())
        commit(open);
    // An editor left open is committed first, so that the one opened here is the only one.
    view->setCurrentItem(view->topLevelItem(0)->child(0));
    // The delegate is told which row is edited before the view opens the editor on it.
    view->delegate()->setEditingItem(view->topLevelItem(0)->child(0));
    view->editItem(view->topLevelItem(0)->child(0), 0);
    ASSERT_NE(editor(), nullptr);
    // Spaces alone count as empty. The to-do does not go to the bin: the record, its row and its
    // section all go.
    editor()->setPlainText(QStringLiteral("   "));
    commit(editor());
    EXPECT_TRUE(manager->todos.isEmpty());
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_TRUE(saved().todos.isEmpty());
}

TEST_F(TodoCardTest, AddingOutsideAGroupDoesNothing)
{
    writeGuest({});
    openCard();
    // A status node is a filter over all groups, so it names none that a new to-do could join.
    card->selectNode(QStringLiteral("ID_STATUS_ALL"));
    card->addTodo();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(card->contentView()->topLevelItemCount(), 0);
    // The refused call must not leave the button switched off.
    EXPECT_TRUE(card->addButton()->isEnabled());
}

TEST_F(TodoCardTest, DeleteRestoreAndClear)
{
    // The id of a group that the document does not list, so the to-do "orphan" points at nothing.
    const QString mine = QStringLiteral("ID_GROUP_3_mine");
    QList<QTodoGroup> groups = defaultTodoGroups();
    writeGuest({todo("a", "a", today, kWork), todo("b", "b", today, kWork),
                todo("orphan", "o", past, mine, "2024/03/01 08:00:00", 2, false, true)},
               groups);
    openCard();
    card->selectNode(kWork);
    // False moves the to-do to the bin; true would end it, as the test of a whole section shows.
    card->deleteTodo(card->rowOfTodo("a"), false);
    EXPECT_TRUE(record("a")->deleted);
    EXPECT_EQ(visibleIds(), QStringList{"b"});
    EXPECT_EQ(card->lastToast(), QStringLiteral("删除成功，可在“回收站”中恢复待办！"));
    EXPECT_EQ(count(QStringLiteral("ID_STATUS_DELETED")), 2);

    card->selectNode(QStringLiteral("ID_STATUS_DELETED"));
    EXPECT_EQ(visibleIds(), (QStringList{"a", "orphan"}));
    // Set directly on the record to give a and b different bits: 1 for a and 4 for b, which has
    // priority 2. While a is in the bin the day has 4, and after the restore 1 | 4 = 5.
    record("a")->priority = 0;
    EXPECT_EQ(card->calendarPanel()->marks().value(today), 4) << "the bin marks no day";
    card->restoreTodo(card->rowOfTodo("a"));
    EXPECT_FALSE(record("a")->deleted);
    EXPECT_EQ(card->calendarPanel()->marks().value(today), 5) << "the calendar marks follow a restore";
    EXPECT_EQ(record("a")->groupId, kWork);
    EXPECT_EQ(card->lastToast(), QStringLiteral("待办恢复成功！"));
    // The group of this one is gone: it comes back in the default group.
    card->restoreTodo(card->rowOfTodo("orphan"));
    EXPECT_EQ(record("orphan")->groupId, kDefault);
    card->selectNode(kDefault);
    EXPECT_EQ(visibleIds(), QStringList{"orphan"});

    // A section with nothing to restore shows no toast.
    card->selectNode(QStringLiteral("ID_STATUS_DELETED"));
    // The only deleted to-do of today was restored above. Today's section is still in the list but
    // has nothing for this node, so the last toast must stay as it was.
    const QString before = card->lastToast();
    card->restoreSectionTodos(card->sectionOf(today));
    EXPECT_EQ(card->lastToast(), before);

    // Clearing the group moves its to-dos to the bin; clearing the bin ends them.
    card->selectNode(kWork);
    {
        // 6 confirms and 7 cancels. The block ends the answer with the one prompt it is meant for,
        // and texts records what was asked.
        testsupport::MessageBoxAnswers answers(6);
        card->slotBtnClearClicked();
        ASSERT_EQ(answers.texts, QStringList{QStringLiteral("确定要删除“工作”分组中的所有待办吗？")});
    }
    // With a group chosen, clearing only sets the deleted flag, so the records are still there.
    EXPECT_TRUE(record("a")->deleted);
    EXPECT_TRUE(record("b")->deleted);
    EXPECT_EQ(card->innerStack()->currentIndex(), 0);
    card->selectNode(QStringLiteral("ID_STATUS_DELETED"));
    {
        testsupport::MessageBoxAnswers cancel(7);
        card->slotBtnClearClicked();
    }
    // a and b in the bin and the restored orphan in the default group.
    EXPECT_EQ(manager->todos.size(), 3) << "cancel keeps everything";
    {
        testsupport::MessageBoxAnswers answers(6);
        card->slotBtnClearClicked();
    }
    // Confirmed in the bin, the same button removes a and b from the document. The orphan is no
    // longer deleted and stays.
    EXPECT_EQ(todoIds(saved().todos), QStringList{"orphan"});
    EXPECT_EQ(card->innerStack()->currentIndex(), 1);
    EXPECT_EQ(card->rowOfTodo("a"), nullptr);
}

TEST_F(TodoCardTest, DatePriorityAndGroupOfATodo)
{
    writeGuest({todo("a", "a", today, kDefault), todo("b", "b", today, kDefault)});
    openCard();
    // No section exists for that day yet, so the move has to create one and put the row under it.
    card->moveTodoToDate(card->rowOfTodo("a"), past);
    EXPECT_EQ(record("a")->date, past);
    ASSERT_NE(card->sectionOf(past), nullptr);
    EXPECT_EQ(card->rowOfTodo("a")->parent(), card->sectionOf(past));
    card->moveTodoToDate(card->rowOfTodo("b"), past);
    EXPECT_EQ(card->sectionOf(today), nullptr) << "an emptied section goes";

    card->setTodoPriority(card->rowOfTodo("a"), 0);
    EXPECT_EQ(record("a")->priority, 0);
    card->setTodoGroup(card->rowOfTodo("a"), kWork);
    // The default group is still the chosen node, so a to-do that moves to another group leaves
    // the view at once.
    EXPECT_EQ(visibleIds(), QStringList{"b"});
    EXPECT_EQ(count(kWork), 1);
    // Read back from the file, which shows that each of the three changes was saved and not only
    // shown.
    const QTodoCloud doc = saved();
    for (const QTodoData &t : doc.todos) {
        EXPECT_EQ(t.date, past);
        // The card never changes a to-do's times.
        EXPECT_EQ(t.modifyTime, QStringLiteral("2024/03/01 08:00:00")) << qPrintable(t.id);
        EXPECT_EQ(t.createTime, QStringLiteral("2024/03/01 08:00:00")) << qPrintable(t.id);
        if (t.id == QLatin1String("a")) {
            EXPECT_EQ(t.priority, 0);
            EXPECT_EQ(t.groupId, kWork);
        }
    }
}

TEST_F(TodoCardTest, GroupsAreMadeRenamedAndDeleted)
{
    writeGuest({todo("a", "a", today, kDefault)});
    openCard();
    // Each prompt takes the next name; each message box is recorded.
    QStringList names = {QStringLiteral("  "), QStringLiteral("工作"), QStringLiteral(" Plan ")};
    QStringList messages;
    QString nextName;
    // Answers every dialog of this test: a prompt takes the next name and is accepted with 0, a
    // message box is noted and gets 6. It refers to the locals above, so it must not outlive them;
    // the empty answer after deleteGroup() removes it.
    QDialogEx::setExecAnswer([&](QDialogEx *dialog) {
        if (auto *input = qobject_cast<QDialogInputeText *>(dialog)) {
            input->edit->setText(names.isEmpty() ? nextName : names.takeFirst());
            return 0;
        }
        if (auto *box = qobject_cast<MessageDialog *>(dialog))
            messages << box->messagePlainText();
        return 6;
    });
    // Asks again until a name is accepted. Two spaces bring the first message, 工作 exists already
    // and brings the second, and " Plan " is taken without its outer spaces.
    card->newGroup(nullptr);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("分组名称不能为空，请重新输入！"),
                                     QStringLiteral("已存在同名分组，请重新输入！")}));
    QTodoGroup *group = manager->groups.last();
    EXPECT_EQ(group->name, QStringLiteral("Plan"));
    // Numbered after the last group in list order, 生活 (ID_GROUP_1_LIFE):
    // the groups keep the order 默认, 工作, 生活 they were made in.
    EXPECT_TRUE(group->id.startsWith(QStringLiteral("ID_GROUP_2_"))) << qPrintable(group->id);
    // Both ids begin with the number 2, because the last group in the list has 1 and the new one
    // gets 1 + 1. The rest of the id has to keep them apart.
    EXPECT_NE(group->id, QStringLiteral("ID_GROUP_2_WORK"));
    EXPECT_EQ(card->currentNodeId(), group->id);
    // A copy, because the record is gone once the group is deleted and the id is still needed
    // then.
    const QString id = group->id;

    // Its own name in other letters changes nothing; a new one is taken.
    names = QStringList{QStringLiteral("PLAN")};
    card->renameGroup(card->findNode(id));
    EXPECT_EQ(manager->findGroup(id)->name, QStringLiteral("Plan"));
    // The list of names was used up by the rename before, so the prompt falls back to this one.
    nextName = QStringLiteral("新项目");
    card->renameGroup(card->findNode(id));
    EXPECT_EQ(manager->findGroup(id)->name, QStringLiteral("新项目"));
    EXPECT_EQ(QTodoTreeView::itemData(card->findNode(id))->name, QStringLiteral("新项目"));

    card->addTodo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 10000));
    editor()->setPlainText(QStringLiteral("x"));
    commit(editor());
    ASSERT_EQ(manager->todos.size(), 2);
    // The renamed group is still the chosen node, so the new to-do belongs to it.
    EXPECT_EQ(manager->todos.last()->groupId, id);
    ASSERT_EQ(count(id), 1);
    // Deleting without the tick moves the group's to-dos to the default group.
    card->deleteGroup(card->findNode(id));
    QDialogEx::setExecAnswer({});
    EXPECT_EQ(manager->findGroup(id), nullptr);
    EXPECT_EQ(card->findNode(id), nullptr);
    // The to-do "a" and the one that came over from the deleted group.
    EXPECT_EQ(count(kDefault), 2);
    EXPECT_EQ(card->currentNodeId(), kDefault);
    QStringList expected = groupIds(defaultTodoGroups());
    // Both lists are sorted because only the set of groups matters here, not their order in the
    // file.
    expected.sort();
    QStringList stored = groupIds(saved().groups);
    stored.sort();
    EXPECT_EQ(stored, expected);
}

TEST_F(TodoCardTest, ExportsTheCurrentNodeToCsv)
{
    writeGuest({todo("a", "导出我", today, kDefault), todo("b", "不导出", today, kWork)});
    openCard();
    const QString path = install.scratchPath() + QStringLiteral("/export.csv");
    testsupport::MessageBoxAnswers answers(6);
    // Returns before the export has ended; its end is seen by the message box, so the test waits
    // for that.
    card->startExport(path);
    QTRY_COMPARE_WITH_TIMEOUT(answers.texts.size(), 1, 10000);
    EXPECT_EQ(answers.texts.first(), QStringLiteral("已成功导出 1 条待办！"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("导出我")));
    // This to-do lies in the work group, while the default group is the chosen node.
    EXPECT_FALSE(text.contains(QStringLiteral("不导出")));

    // A file that cannot be written is reported as a failure, not as "-1 exported".
    answers.texts.clear();
    // The folder does not exist, so the file cannot be created.
    card->startExport(install.scratchPath() + QStringLiteral("/missing/folder/export.csv"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.texts.size(), 1, 10000);
    EXPECT_TRUE(answers.texts.first().startsWith(QStringLiteral("导出待办失败")))
        << qPrintable(answers.texts.first());
}

TEST_F(TodoCardTest, AReloadKeepsTheListInStepWithTheDocument)
{
    writeGuest({todo("a", "a", today, kDefault), todo("b", "b", today, kDefault), todo("c", "c", today, kWork)});
    openCard();
    // Shows the rows of both groups, so that a lost or doubled one is seen wherever it belongs.
    card->selectNode(QStringLiteral("ID_STATUS_ALL"));
    // The document changes under the card: a is gone, b moved to another day.
    manager->slotTodoChanged(
        1, document({todo("b", "b", past, kDefault), todo("c", "c", today, kWork), todo("d", "new", past, kWork)},
                    QStringLiteral("GUEST")));
    // The row must go with its record, since it refers to one that the new document no longer has.
    EXPECT_EQ(card->rowOfTodo("a"), nullptr);
    ASSERT_NE(card->rowOfTodo("b"), nullptr);
    // A changed date moves the row to a section that did not exist before, and the new to-do d
    // joins the same one.
    EXPECT_EQ(card->rowOfTodo("b")->parent(), card->sectionOf(past));
    EXPECT_EQ(card->rowOfTodo("d")->parent(), card->sectionOf(past));
    EXPECT_EQ(visibleIds(), (QStringList{"b", "c", "d"}));
    // Counted from the new document: b is left in the default group, while c and d are in the work
    // group.
    EXPECT_EQ(count(kDefault), 1);
    EXPECT_EQ(count(kWork), 2);
    EXPECT_EQ(card->currentNodeId(), QStringLiteral("ID_STATUS_ALL")) << "the chosen node stays";

    // A document without to-dos leaves the add prompt.
    manager->slotTodoChanged(1, document({}, QStringLiteral("GUEST")));
    EXPECT_EQ(card->contentView()->topLevelItemCount(), 0);
    EXPECT_EQ(card->innerStack()->currentIndex(), 0);
}

TEST_F(TodoCardTest, AChangeDuringASaveIsSavedAfterIt)
{
    writeGuest({todo("a", "a", today, kDefault)});
    openCard();
    record("a")->content = QStringLiteral("first");
    // Starts a save as a task and returns while it runs, which the next line relies on.
    manager->saveChanges();
    ASSERT_TRUE(manager->syncing);
    // This change comes too late for the running save. It needs a second one, and saved() waits
    // until both are through.
    card->setTodoPriority(card->rowOfTodo("a"), 1);
    const QTodoCloud doc = saved();
    ASSERT_EQ(doc.todos.size(), 1);
    // Both changes are in the file, so the second save did not start from an older state.
    EXPECT_EQ(doc.todos.first().content, QStringLiteral("first"));
    EXPECT_EQ(doc.todos.first().priority, 1);
    EXPECT_EQ(card->outerStack()->currentIndex(), 1) << "saves never show the loading page";
}

TEST_F(TodoCardTest, TheWindowCollapsesLocksAndCloses)
{
    writeGuest({});
    openCard();
    QSettingManager *settings = QSettingManager::instance();
    // Noted before the collapse, to check that expanding brings the same height back.
    const int expandedHeight = card->height();

    card->slotTitlebarOperation(QTodoTitleBar::OpCollapse);
    // The height changes in steps, so it is only checked when the animation is over.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !card->isAnimating(); }, 2000));
    EXPECT_EQ(card->height(), 56);
    EXPECT_FALSE(card->deskSettings().expanded());
    EXPECT_FALSE(card->outerStack()->isVisible());
    // The same operation switches back when the card is collapsed.
    card->slotTitlebarOperation(QTodoTitleBar::OpCollapse);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !card->isAnimating(); }, 2000));
    EXPECT_EQ(card->height(), expandedHeight);
    EXPECT_TRUE(card->outerStack()->isVisible());

    card->slotTitlebarOperation(QTodoTitleBar::OpLock);
    EXPECT_TRUE(card->deskSettings().fixed());
    // Unlocks by the other way in; both must work on the same setting.
    card->slotFixCard(false);
    EXPECT_FALSE(card->deskSettings().fixed());

    // "不再提示" ticked and "取消": the card stays, the next close asks nothing.
    settings->setCloseTodoNaverNotice(false);
    settings->setTodoEnabled(true);
    {
        // One number carries both answers: 7 cancels, and the added offset reports the ticked box.
        testsupport::MessageBoxAnswers answers(7 + MessageDialog::CheckBoxOffset);
        card->slotCloseCard();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("确定要关闭“我的待办”吗？")});
    }
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(settings->todoEnabled());
    EXPECT_TRUE(settings->closeTodoNaverNotice());
    {
        // 7 would cancel if a box came up. The card closing all the same, with no text recorded,
        // shows that none did.
        testsupport::MessageBoxAnswers answers(7);
        card->slotCloseCard();
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(settings->todoEnabled());
    // The settings object is shared by the whole process, so the values are put back for the tests
    // that follow.
    settings->setTodoEnabled(true);
    settings->setCloseTodoNaverNotice(false);
}

TEST_F(TodoCardTest, ASectionIsDeletedAndThenDeletedForGood)
{
    writeGuest({todo("a", "a", today, kWork), todo("b", "b", today, kWork), todo("c", "c", today, kDefault)});
    openCard();
    // The section of today holds a, b and c, but this node hides c.
    card->selectNode(kWork);
    {
        testsupport::MessageBoxAnswers answers(6);
        card->deleteSectionTodos(card->sectionOf(today), false);
        EXPECT_EQ(answers.texts,
                  QStringList{QStringLiteral("确定要删除“工作”分组中“%1”下的所有待办吗？").arg(today)});
    }
    EXPECT_TRUE(record("a")->deleted);
    EXPECT_TRUE(record("b")->deleted);
    EXPECT_FALSE(record("c")->deleted) << "only the rows the node shows";
    card->selectNode(QStringLiteral("ID_STATUS_DELETED"));
    {
        testsupport::MessageBoxAnswers answers(6);
        // True removes the to-dos from the document in place of marking them.
        card->deleteSectionTodos(card->sectionOf(today), true);
    }
    EXPECT_EQ(manager->todos.size(), 1);
    EXPECT_EQ(todoIds(saved().todos), QStringList{"c"});
    ASSERT_NE(card->sectionOf(today), nullptr) << "the section keeps the row of c";
    EXPECT_EQ(card->sectionOf(today)->childCount(), 1);
    // The section is still there, yet nothing in it is deleted, so the bin shows its empty page.
    EXPECT_EQ(card->innerStack()->currentIndex(), 1);
}

TEST_F(TodoCardTest, ATickInTheDayPreviewShowsInTheCountsAtOnce)
{
    writeGuest({todo("a", "第一件", today, kDefault), todo("b", "第二件", today, kDefault)});
    openCard();
    const QString done = QStringLiteral("ID_STATUS_DONE");
    const QString open = QStringLiteral("ID_STATUS_NOTDONE");
    // The starting values, so that the changes below can only come from the tick.
    ASSERT_EQ(count(done), 0);
    ASSERT_EQ(count(open), 2);

    card->calendarPanel()->slotCalendarDateClicked(QDate::currentDate(), true);
    QPopupTodoPreview *popup = card->calendarPanel()->preview();
    ASSERT_NE(popup, nullptr);
    // A window not yet on screen may not have laid out or painted its rows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // Painted before checkRect is read, so that the point clicked fits the row as it is drawn.
    popup->view()->viewport()->repaint();
    const QPoint box = popup->model()->rowItem(0)->checkRect.center();
    // The pointer is brought over the box first, as it would be with a real click.
    QTest::mouseMove(popup->view()->viewport(), box);
    QTest::mouseClick(popup->view()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    // The test does not rely on which to-do stands in the first row. It asks only that exactly one
    // of the two was ticked.
    const int ticked = record("a")->done ? 1 : 0;
    ASSERT_EQ(ticked + (record("b")->done ? 1 : 0), 1);
    // The card never changes a to-do's times, a tick included.
    const QTodoData *tickedTodo = ticked ? record("a") : record("b");
    // Both times start out equal here, so a tick that touched the modify time would make them
    // differ.
    EXPECT_EQ(tickedTodo->modifyTime, tickedTodo->createTime);
    // Before the popup closes: the card already counts it.
    EXPECT_EQ(count(done), 1);
    // One of the two open to-dos moved over to the done ones: 0 and 2 became 1 and 1.
    EXPECT_EQ(count(open), 1);

    // Hiding is what makes the popup save; until then the tick is only in the records and the
    // counts.
    popup->hide();
    QTodoCloud stored = saved();
    int storedDone = 0;
    for (const QTodoData &t : stored.todos)
        storedDone += t.done ? 1 : 0;
    EXPECT_EQ(storedDone, 1) << "the popup saves when it closes";
}

TEST_F(TodoCardTest, ADamagedDocumentIsToldOnceAndWhatCanBeReadIsListed)
{
    // Written as raw text, since a cut document cannot be made with writeDocument(). The cut lies
    // in the fourth of five to-dos, so three whole ones are left to read.
    ASSERT_EQ(writeTextFile(guestTodoFilePath(), cutInTheFourthTodo(fiveTodoText()).toStdString()), 0);
    openCard();
    card->selectNode(QStringLiteral("ID_STATUS_ALL"));
    EXPECT_EQ(visibleIds(), (QStringList{"t1", "t2", "t3"}));
    EXPECT_EQ(card->lastToast(),
              QStringLiteral("待办文件已损坏，已载入能读取的待办，原文件已另存为 desktop_todo_guest.json.broken"));

    EXPECT_TRUE(manager->takeDamagedFiles().isEmpty()) << "the card took the notice: it is told once";
}

// The limit is applied before anything is typed, so that no text is lost to a document that cannot
// be saved. The one to-do holds the limit less 32 * 1024 = 32768 bytes of plain letters, each one
// byte long, and the document's own fields take up part of what is left.
TEST_F(TodoCardTest, ADocumentAsLargeAsAFileMayBeTakesNoMoreTodos)
{
    // One to-do whose text leaves less room than another to-do may need.
    writeGuest(
        {todo(QStringLiteral("big"), QString(int(kTodoDocumentMaxBytes - 32 * 1024), QLatin1Char('x')), today)});
    openCard();
    card->selectNode(QStringLiteral("ID_GROUP_0_DEFAULT"));
    // The node is a group, so the size is the only ground for refusing.
    card->addTodo();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(card->lastToast(), QTodoCardSyncFlow::fullText());
    // The card with the toast over it, as the user sees them.
    QImage shot = testsupport::renderWidget(card.get(), QColor(QStringLiteral("#808080")));
    QPainter painter(&shot);
    // The toast is a window of its own and is missing from a picture of the card. It is drawn at
    // its place relative to the card: with the card at (100, 100) and the toast at (180, 300),
    // that is (80, 200).
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != card.get() && top->isVisible() && top->inherits("QTooltipsEx"))
            painter.drawImage(top->geometry().topLeft() - card->geometry().topLeft(),
                              testsupport::renderWidget(top));
    // The painter must let go of the image before it is saved.
    painter.end();
    testsupport::saveScreenshot(shot, "todo-card-document-full.png");
    // The refused to-do is neither in the manager nor in the file, and the large one is still
    // whole enough to be read back.
    EXPECT_EQ(manager->todos.size(), 1);
    EXPECT_TRUE(card->addButton()->isEnabled());
    EXPECT_EQ(todoIds(saved().todos), QStringList{"big"});
}
