// The card menus on a real X server: a right click on a row shows the quick
// menu while the shell's menu is built and the full popup once it is ready;
// "新建文件夹" from a card's background menu makes the folder and opens its
// rename editor.
#include "tests/cards/DesktopCardFixture.h"
#include "tests/support/FakeShellMenu.h"

#include "cards/DesktopFileFallbackMenu.h"
#include "cards/NewItemRename.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QStandardPaths>
#include <QX11Info>

namespace {

using testsupport::FakeMenuLog;
using testsupport::FakeShellMenu;
using testsupport::MenuGate;

// Drives the menus as real popups. A right click is expected to return only after its menus have
// closed, so a test arms whenShown() first, lets that step act on the menu from a timer, and
// checks the results after rightClick().
class CardMenuX11Test : public DesktopCardTest
{
protected:
    void SetUp() override
    {
        // Skipping here returns before the base SetUp() has run, yet gtest still calls TearDown(),
        // which therefore repeats this check.
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        DesktopCardTest::SetUp();
        ASSERT_TRUE(m_dir.writeFile(QStringLiteral("../home/.config/user-dirs.dirs"),
                                    "XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_desktop) + "\"\n"));
        QSettingManager::instance()->setAutoCollect(true);
        SysContextMenu::resetForTests();
        NewItemRename::clearExpectedFoldersForTests();
    }
    void TearDown() override
    {
        if (!QX11Info::isPlatformX11())
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<FacileMenu *>(w); menu && menu->isVisible())
                menu->closeAll();
        }
        testsupport::endMenuSeams(m_gate);
        DesktopCardTest::TearDown();
    }

    // The visible top-level popup menu (the quick one when `quick`).
    static FacileMenu *shownMenu(bool quick)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<FacileMenu *>(w);
            if (!menu || !menu->isVisible() || menu->parentMenu())
                continue;
            // The cast tells the two kinds apart: non-null means the quick menu, so comparing it
            // with `quick` serves both searches.
            if (bool(qobject_cast<DesktopFileFallbackMenu *>(menu)) == quick)
                return menu;
        }
        return nullptr;
    }
    // Matches by prefix because a text can carry a mnemonic, as in "打开(O)". The first match wins,
    // so "打开" would find that item and not "打开路径" after it; null when none fits.
    static FacileMenuItem *item(FacileMenu *menu, const QString &prefix)
    {
        for (FacileMenuItem *i : menu->items()) {
            if (i->text().startsWith(prefix))
                return i;
        }
        return nullptr;
    }
    // Runs `step` with the menu once it is shown.
    static void whenShown(bool quick, std::function<void(FacileMenu *)> step)
    {
        auto *timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, quick, step] {
            if (FacileMenu *menu = shownMenu(quick)) {
                // Stopped before the step runs, because a step may spin the event loop itself and
                // a live timer would then start it a second time.
                timer->stop();
                timer->deleteLater();
                step(menu);
            }
        });
        timer->start();
    }
    static void rightClick(QWidget *viewport, const QPoint &pos)
    {
        // The synthetic click does not move the real pointer, which the test reads to check the
        // menu's place.
        QCursor::setPos(viewport->mapToGlobal(pos));
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, pos);
    }

    std::shared_ptr<MenuGate> m_gate;
};

TEST_F(CardMenuX11Test, ARightClickShowsTheQuickMenuAndThenTheFullMenu)
{
    make(QStringLiteral("报告.txt"));
    QDialogDesktopCard *card = makeCard(CardFilterFiles);
    publish();
    card->slotUpdateLayout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    m_gate = std::make_shared<MenuGate>();
    auto log = std::make_shared<FakeMenuLog>();
    // The builder blocks until the gate opens, so the full menu cannot be ready before the quick
    // one has been seen.
    SysContextMenu::setItemMenuBuilderForTests(
        [gate = m_gate, log](const QStringList &) -> std::unique_ptr<ShellMenuObject> {
            gate->wait();
            return std::make_unique<FakeShellMenu>(testsupport::standardEntries(), log);
        });

    QElapsedTimer timer;
    qint64 quickAt = -1;
    QRect quickGeometry;
    QPoint cursor;
    QStringList fullTexts;
    whenShown(true, [&](FacileMenu *quick) {
        quickAt = timer.elapsed();
        quickGeometry = quick->geometry();
        cursor = QCursor::pos();
        m_gate->release();
        // The quick menu's last item leads to the full menu and becomes enabled once that is
        // built, hence the release before the wait.
        FacileMenuItem *full = quick->items().last();
        QTest::qWaitFor([&] { return full->isEnabled(); }, 5000);
        // Armed before the click below, which may not return until the full popup has closed.
        whenShown(false, [&](FacileMenu *menu) {
            for (FacileMenuItem *i : menu->items())
                fullTexts << i->text();
            QTest::mouseClick(item(menu, QStringLiteral("属性")), Qt::LeftButton);
        });
        QTest::mouseClick(full, Qt::LeftButton);
    });
    DesktopFileView *view = card->listView();
    timer.start();
    rightClick(view->viewport(), view->visualRect(view->fileModel()->indexOf(card->rows().first())).center());
    // The quick menu must hold off for a while: one shown at once fails the lower bound. Polling
    // adds up to about 20 ms to the measured time.
    EXPECT_GE(quickAt, 250);
    EXPECT_LT(quickAt, 3000);
    EXPECT_LE((quickGeometry.topLeft() - cursor).manhattanLength(), 8) << "at the cursor";
    EXPECT_EQ(fullTexts.mid(0, 2), (QStringList{QStringLiteral("打开(O)"), QStringLiteral("打开路径")}));
    EXPECT_EQ(log->invokedNow(), std::vector<unsigned>{4});
}

TEST_F(CardMenuX11Test, NewFolderFromTheBackgroundMenuOpensItsRenameEditor)
{
    make(QStringLiteral("旧/"));
    QDialogDesktopCard *card = makeCard(CardFilterFolders);
    publish();
    card->slotUpdateLayout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    whenShown(false, [&](FacileMenu *menu) {
        FacileMenuItem *newItem = item(menu, QStringLiteral("新建"));
        ASSERT_TRUE(newItem);
        menu->expandSubMenu(newItem);
        FacileMenu *sub = menu->openSubMenu();
        ASSERT_TRUE(sub);
        QTest::qWaitFor([&] { return sub->isVisible(); }, 2000);
        QTest::mouseClick(item(sub, QStringLiteral("文件夹")), Qt::LeftButton);
    });
    DesktopFileView *view = card->listView();
    // Ten pixels above the bottom edge is below the single row, so the click lands on the
    // background.
    rightClick(view->viewport(), QPoint(view->viewport()->width() / 2, view->viewport()->height() - 10));
    const QString made = m_desktop + QStringLiteral("/新建文件夹");
    // No wait here: the folder must exist by the time the click returns.
    ASSERT_TRUE(QFileInfo(made).isDir());
    // The editor opens on the new folder's row, so the card has to learn of the folder first.
    publish();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->editingRow() && view->editingRow()->fileData().path == made; }, 3000));
}

} // namespace
