// The folder quick-open menu on its own, over a stand-in card: a folder's
// menu lists folders first, then files, by name, leaves hidden entries
// out, makes sub-menus only of folders with entries, and stops at
// Desktop/FastOpenDeep levels.
#include "tests/cards/StandInCardFixture.h"

#include "cards/QCardFolderMenu.h"

namespace {

class QCardFolderMenuTest : public StandInCardTest
{
protected:
    // A name ending in a slash becomes an empty folder, and another name becomes an empty file.
    // "Alpha/" thus gives a folder without entries, while "Zeta/inner.txt" gives a folder with
    // one.
    QString folderWith(const QStringList &names)
    {
        const QString root = m_dir.scratchPath() + QStringLiteral("/menu-root");
        for (const QString &name : names) {
            const QString path = root + QLatin1Char('/') + name;
            if (name.endsWith(QLatin1Char('/'))) {
                EXPECT_TRUE(QDir().mkpath(path));
                continue;
            }
            // Opening a file for writing does not create its folder, so the parent has to exist
            // first.
            EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return root;
    }
};

TEST_F(QCardFolderMenuTest, EntriesInOrderWithSubMenusOnlyForFoldersWithEntries)
{
    const QString root = folderWith({QStringLiteral("b.txt"), QStringLiteral("a.txt"), QStringLiteral(".hidden"),
                                     QStringLiteral("Zeta/inner.txt"), QStringLiteral("Alpha/")});
    std::unique_ptr<StandInCard> card = standIn(CardFilterFolders);
    QCardFolderMenu folders(*card, *card->window);
    auto *menu = new FacileMenu(card->window.get());

    // Level 0 is the top, and the menu is supplied by the test, so the handler fills it without
    // making one of its own.
    ASSERT_TRUE(folders.fillFolderMenu(root, menu, 0));
    QStringList rows;
    // Each row becomes its text plus " >" when it has a sub-menu, so one comparison covers order,
    // hidden entries and sub-menus. Zeta holds inner.txt and reads "Zeta >", while the empty Alpha
    // stays plain.
    for (FacileMenuItem *item : menu->items())
        rows << item->text() + (item->subMenu() ? QStringLiteral(" >") : QString());
    EXPECT_EQ(rows, (QStringList{"Alpha", "Zeta >", "a.txt", "b.txt"}));
    EXPECT_EQ(folders.lastFolderMenu(), nullptr) << "a menu handed in is no top-level menu";
    delete menu;
}

TEST_F(QCardFolderMenuTest, NothingBelowTheDeepestLevelOrForAnEmptyFolder)
{
    const QString root = folderWith({QStringLiteral("a.txt"), QStringLiteral("Empty/")});
    // With a depth of 2, levels 0 and 1 may be filled and level 2 is refused, even though the same
    // root has entries.
    QSettingManager::instance()->setFastOpenDeep(2);
    std::unique_ptr<StandInCard> card = standIn(CardFilterFolders);
    QCardFolderMenu folders(*card, *card->window);
    const struct
    {
        const char *name;
        QString folder;
        int level;
        bool filled;
    } cases[] = {
        {"the level above the deepest", root, 1, true},
        {"the deepest level", root, 2, false},
        {"an empty folder", root + QStringLiteral("/Empty"), 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *menu = new FacileMenu(card->window.get());
        EXPECT_EQ(folders.fillFolderMenu(c.folder, menu, c.level), c.filled);
        // The return value and the menu must agree: a refused folder leaves no rows behind.
        EXPECT_EQ(menu->items().isEmpty(), !c.filled);
        delete menu;
    }
    card->tornDown = true;
    // The same root at level 0 lies within the depth limit and has entries, so the torn-down flag
    // alone accounts for the refusal.
    auto *menu = new FacileMenu(card->window.get());
    EXPECT_FALSE(folders.fillFolderMenu(root, menu, 0)) << "torn down";
    delete menu;
}

} // namespace
