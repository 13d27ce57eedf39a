// File actions on the quick-search view's rows: open with the keyboard, web
// searches, the context menu of the host (a recording handler stands in for
// the host's menu), the view's own menu with copy, cut, copy path and
// delete, and rows of vanished files. Openers are recorded through Qt's URL
// handlers; the trash is the test's own home.

#include "SearchAppFixture.h"

#include "platform/base/trash.h"
#include "search/app/QTableViewKxEx.h"
#include "search/app/RecycleBin.h"
#include "search/app/ResultClipboard.h"
#include "search/app/ResultShellMenu.h"
#include "widgets/QLineEditKx.h"
#include "widgets/frameless/QDialogEx.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

using searchapp::QViewQuickSearch;
using searchapp::ShellMenuRequest;

namespace {

// QDesktopServices calls a handler by object and slot name, so this has to be a QObject with a
// slot called "open". It keeps the URLs in order of arrival and launches nothing.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

// Installs process-wide hooks around one view per test: the home folder, the dialog answer, the
// URL handlers and the host menu. Each hook outlives a single test unless TearDown clears it, so a
// new one in SetUp needs its counterpart there.
class QuickSearchActions : public SearchAppTest
{
protected:
    void SetUp() override
    {
        SearchAppTest::SetUp();
        m_savedHome = qgetenv("HOME");
        // cleanPath folds the "/../" as text, so the home folder becomes a sibling of the install
        // folder.
        qputenv("HOME", QFile::encodeName(QDir::cleanPath(m_install.path() + QStringLiteral("/../home"))));
        searchapp::installRecycleConfirmation();
        // Answers every QDialogEx with Yes through the hook, so a delete that asks first does not
        // wait for a user.
        QDialogEx::setExecAnswer([](QDialogEx *) { return int(QDialogEx::ResultYes); });
        for (const char *scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
        // A request is recorded before m_onMenu is consulted, so tests without a callback can
        // still inspect it. The default result, -2, is what makes the view fall back to its own
        // menu.
        searchapp::setShellMenuHandler([this](const ShellMenuRequest &request, QString *verb) {
            m_menuRequests.append(request);
            if (m_onMenu)
                return m_onMenu(request, verb);
            return -2;
        });
        m_view = std::make_unique<QViewQuickSearch>();
        m_view->resize(640, 600);
        m_view->show();
    }
    void TearDown() override
    {
        // The view goes first, while the hooks it may call are still in place. The hooks are then
        // cleared because they refer to this fixture and its recorder, which are about to be
        // destroyed.
        m_view.reset();
        searchapp::setShellMenuHandler({});
        for (const char *scheme : {"file", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QDialogEx::setExecAnswer({});
        platform::setTrashConfirmation({});
        qputenv("HOME", m_savedHome);
        SearchAppTest::TearDown();
    }

    // Waits until the view is idle and has exactly `rows` local rows. Web rows are not in this
    // model, so a query that matches no file waits for 0.
    bool search(const QString &text, int rows)
    {
        m_view->applyKeyword(text);
        return waitFor([&] { return !m_view->isBusy() && m_view->resultModel()->rowCount() == rows; });
    }

    QTableViewKxEx *list() { return m_view->flatList(); }
    QString rowPath(int row) { return m_view->resultModel()->pathForRow(row); }

    // Opens the context menu of a local row; `choice` is picked in the view's own menu when it shows.
    QStringList contextMenuOnLocalRow(int row, const QString &choice = QString())
    {
        QStringList shown;
        if (!choice.isNull()) {
            // The signal emitted below may not return before the menu closes, so the choice has to
            // be scheduled beforehand and is made from the menu's own event loop. The 50 ms give
            // the popup time to appear.
            QTimer::singleShot(50, [&shown, choice] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction *action : menu->actions()) {
                    if (!action->isSeparator())
                        shown << action->text();
                    // Return triggers whichever action is active, so the wanted one is made active
                    // while its text is collected. The loop goes on afterwards so that the
                    // returned list holds the whole menu.
                    if (action->text() == choice)
                        menu->setActiveAction(action);
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
        }
        // Emitting the table's signal stands in for a right click. The host menu test expects this
        // same point back as physicalPos.
        emit list()->localTable()->rowContextMenuRequested(row, QPoint(100, 120));
        return shown;
    }

    QByteArray m_savedHome;
    UrlRecorder m_opened;
    QList<ShellMenuRequest> m_menuRequests;
    // Plays the user's pick in the host's menu: the return value is the command's code and the
    // verb is written through the pointer. While it is empty, the handler returns -2.
    std::function<int(const ShellMenuRequest &, QString *)> m_onMenu;
    // Held by pointer so that the view can be built after the hooks are installed and destroyed
    // before they are removed.
    std::unique_ptr<QViewQuickSearch> m_view;
};

} // namespace

TEST_F(QuickSearchActions, ArrowsInTheBoxWalkTheRowsAndEnterOpensTheFile)
{
    ASSERT_TRUE(search(QStringLiteral("foo"), 2));
    QLineEditKx *box = m_view->queryEdit();
    // The keys go to the box throughout, yet move the active row of the list. Flat indexes count
    // the two web rows first, so three presses of Down from no active row end on 2, which is local
    // row 0.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(list()->activeFlatIndex(), 0); // the first web row
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(list()->activeFlatIndex(), 2);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(m_opened.urls.size(), 1);
    EXPECT_EQ(m_opened.urls.at(0), QUrl::fromLocalFile(rowPath(0)));

    // A double click on a local row opens it too; F2 in the box starts the rename editor.
    emit list()->localTable()->rowDoubleClicked(1, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(m_opened.urls.size(), 2);
    EXPECT_EQ(m_opened.urls.at(1), QUrl::fromLocalFile(rowPath(1)));
    QTest::keyClick(box, Qt::Key_F2);
    EXPECT_TRUE(list()->localTable()->isEditing());
}

TEST_F(QuickSearchActions, WebRowsOpenBothWebSearchesWithTheKeywordEncoded)
{
    ASSERT_TRUE(search(QStringLiteral("foo 报告"), 0));
    // Each signal yields one URL, in the order sent: row 1 gives the "/search" address first, then
    // row 0 the one with "wd=". In both, the space becomes %20 and the Chinese text its UTF-8
    // bytes.
    emit list()->webTable()->rowClicked(1, Qt::LeftButton, Qt::NoModifier);
    emit list()->webTable()->rowDoubleClicked(0, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(m_opened.urls.size(), 2);
    EXPECT_EQ(m_opened.urls.at(0).toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.google.com/search?q=foo%20%E6%8A%A5%E5%91%8A"));
    EXPECT_EQ(m_opened.urls.at(1).path(), QStringLiteral("/s"));
    EXPECT_EQ(m_opened.urls.at(1).query(QUrl::FullyEncoded), QStringLiteral("wd=foo%20%E6%8A%A5%E5%91%8A"));
    // No context menu on a web row.
    emit list()->webTable()->rowContextMenuRequested(0, QPoint(10, 10));
    EXPECT_TRUE(m_menuRequests.isEmpty());
}

TEST_F(QuickSearchActions, TheHostMenuGetsTheSelectedFilesAndItsDeleteRemovesTheirRows)
{
    ASSERT_TRUE(search(QStringLiteral("foo"), 2));
    QTableViewKx *table = list()->localTable();
    table->selectRow(0);
    // The Select flag adds row 1 and leaves row 0 selected, so the menu is opened over two files.
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The handler removes the files itself and then reports the verb. The view is left with
    // dropping the rows, which the final row count checks.
    m_onMenu = [](const ShellMenuRequest &request, QString *verb) {
        for (const QString &path : request.paths)
            QFile::remove(path); // the host carries the command out
        *verb = QStringLiteral("delete");
        return 100;
    };
    // Read before the menu runs, because the delete empties the model and the rows can no longer
    // be asked for their paths.
    const QStringList paths{rowPath(0), rowPath(1)};
    // The clicked row belongs to the selection, so the request carries both files in row order.
    // openPath is the first of them, not the row that was clicked.
    contextMenuOnLocalRow(1);
    ASSERT_EQ(m_menuRequests.size(), 1);
    EXPECT_EQ(m_menuRequests.at(0).paths, paths);
    EXPECT_EQ(m_menuRequests.at(0).flags, 404u);
    EXPECT_EQ(m_menuRequests.at(0).timeoutMs, 15000);
    EXPECT_EQ(m_menuRequests.at(0).openPath, paths.first());
    EXPECT_EQ(m_menuRequests.at(0).physicalPos, QPoint(100, 120)); // scale 1
    EXPECT_EQ(m_view->resultModel()->rowCount(), 0);
}

TEST_F(QuickSearchActions, RenameChosenInTheHostMenuOpensTheInlineEditor)
{
    ASSERT_TRUE(search(QStringLiteral("bar"), 1));
    // The host only names the command here; the view has to start the editor itself. It also makes
    // the row active, which is flat index 2 because two web rows precede local row 0.
    m_onMenu = [](const ShellMenuRequest &, QString *verb) {
        *verb = QStringLiteral("Rename");
        return 101;
    };
    contextMenuOnLocalRow(0);
    ASSERT_EQ(m_menuRequests.size(), 1);
    EXPECT_TRUE(list()->localTable()->isEditing());
    EXPECT_EQ(list()->activeFlatIndex(), 2);
    // Escape closes only the editor, a second one hides the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(list()->localTable()->isEditing());
    EXPECT_TRUE(m_view->isVisible());
    QTest::keyClick(m_view->queryEdit(), Qt::Key_Escape);
    EXPECT_FALSE(m_view->isVisible());
}

TEST_F(QuickSearchActions, WithoutTheHostMenuTheViewsOwnMenuCopiesPaths)
{
    ASSERT_TRUE(search(QStringLiteral("foo"), 2));
    QTableViewKx *table = list()->localTable();
    table->selectRow(0);
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // m_onMenu is empty, so the handler's -2 brings up the view's own menu. The comparison covers
    // the order of its entries, and the copied text joins both selected paths with a newline.
    const QStringList shown = contextMenuOnLocalRow(0, QStringLiteral("复制路径"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("复制"), QStringLiteral("剪切"), QStringLiteral("复制路径"),
                                  QStringLiteral("删除")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), rowPath(0) + QLatin1Char('\n') + rowPath(1));

    // A single file gets the view's menu too; cut marks the files for a move.
    table->clearSelection();
    // With nothing selected, the row under the menu is the one acted on.
    contextMenuOnLocalRow(1, QStringLiteral("剪切"));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(rowPath(1))});
    // The bytes are a 32-bit 2 in little-endian order, the move effect. The explicit length of 4
    // is needed because QByteArray would otherwise end at the first zero byte.
    EXPECT_EQ(data->data(QString::fromLatin1(searchapp::kPreferredDropEffectFormat)), QByteArray("\x02\0\0\0", 4));
}

TEST_F(QuickSearchActions, DeleteInTheViewsOwnMenuMovesTheFileToTheTrashAndDropsItsRow)
{
    ASSERT_TRUE(search(QStringLiteral("bar"), 1));
    // Kept now, since the row is gone once the delete has run.
    const QString path = rowPath(0);
    contextMenuOnLocalRow(0, QStringLiteral("删除"));
    EXPECT_FALSE(QFileInfo::exists(path));
    // Together with the check above, this tells a move to the trash from a plain removal. It
    // relies on HOME pointing into the test's own folder.
    EXPECT_TRUE(QFileInfo::exists(platform::homeTrashFolder() + QStringLiteral("/files/bar.txt")));
    EXPECT_EQ(m_view->resultModel()->rowCount(), 0);
    EXPECT_TRUE(list()->noResults()); // the empty page of the query
}

TEST_F(QuickSearchActions, ARowWhoseFileVanishedIsDroppedWithANotice)
{
    ASSERT_TRUE(search(QStringLiteral("bar"), 1));
    // The file is deleted outside the view, so its row is still there when the menu is requested,
    // and that request has to notice the missing path.
    ASSERT_TRUE(QFile::remove(rowPath(0)));
    contextMenuOnLocalRow(0, QStringLiteral("复制")); // no menu shows at all
    EXPECT_TRUE(m_menuRequests.isEmpty());
    EXPECT_EQ(m_view->resultModel()->rowCount(), 0);
    EXPECT_EQ(m_view->notice(), QStringLiteral("文件已不存在，已从索引中移除"));
    EXPECT_FALSE(m_view->statusRow()->isHidden());
    // The notice goes away without further input, and the status row is hidden along with it.
    ASSERT_TRUE(waitFor([&] { return m_view->notice().isEmpty(); }, 5000));
    EXPECT_TRUE(m_view->statusRow()->isHidden());
}

TEST(ResultClipboard, CopyCutAndPathFormats)
{
    // One name has a space and the other has non-ASCII letters, so the tests below can tell
    // encoded URLs from plain paths.
    const QStringList paths{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/报告.pdf")};
    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<QMimeData> copy(searchapp::makeFilesMimeData(paths, false));
    EXPECT_EQ(copy->urls(), (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));
    EXPECT_FALSE(copy->hasFormat(QString::fromLatin1(searchapp::kPreferredDropEffectFormat)));
    // The first line names the operation and each further line is one encoded URL, with no newline
    // after the last.
    EXPECT_EQ(copy->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/%E6%8A%A5%E5%91%8A.pdf"));

    std::unique_ptr<QMimeData> cut(searchapp::makeFilesMimeData(paths, true));
    EXPECT_EQ(cut->urls(), copy->urls());
    EXPECT_EQ(cut->data(QString::fromLatin1(searchapp::kPreferredDropEffectFormat)), QByteArray("\x02\0\0\0", 4));
    EXPECT_TRUE(
        cut->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("cut\nfile:///tmp/a%20b.txt"));
    // A cut is announced in three ways at once: the drop effect bytes, the word "cut" in the GNOME
    // format and this flag for KDE. A copy carries no drop effect at all.
    EXPECT_EQ(cut->data(QStringLiteral("application/x-kde-cutselection")), QByteArray("1"));

    // Path text keeps spaces and Chinese letters as they are, and the newline stands only between
    // paths, so an empty list gives an empty string.
    EXPECT_EQ(searchapp::pathListText(paths), QStringLiteral("/tmp/a b.txt\n/tmp/报告.pdf"));
    EXPECT_EQ(searchapp::pathListText({}), QString());
}

#include "QuickSearchActionsTest.moc"
