// The host's custom partitions and the documents card's split and merge:
// creating a partition through the dialog (from a card's menu or from a
// folder named by another program), editing and deleting it, and switching
// between the documents card and the folders and files cards.
#include "tests/desktop/CustomPartitionFixture.h"

#include "cards/QDialogDesktopCard.h"
#include "cards/views/QCardTitleBar.h"
#include "core/SystemUtils.h"
#include "desktop/DesktopHost.h"
#include "desktop/QDialogNewCard.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/QDesktopManager.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/MessageDialog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using testsupport::CustomPartitionTest;

namespace {

// Takes an attached host through creating, editing and deleting custom partitions and through
// splitting and merging the documents card. Dialogs do not wait for a user: answerDialogs()
// installs a function that replies in their place, and it has to be set before the host call that
// opens the dialog. It stays in force until another is installed or TearDown() clears it. Results
// are checked in three places, the host's cards, the settings' card list and the partition files
// on disk, because an operation has to keep them in step.
class CustomPartitionSetTest : public CustomPartitionTest
{
protected:
    void TearDown() override
    {
        // The installed answer holds a pointer to this test object and is stored outside it, so it
        // must be cleared before the object goes. Otherwise a dialog in a later test would call
        // into a destroyed one.
        QDialogEx::setExecAnswer({});
        CustomPartitionTest::TearDown();
    }

    // Answers every dialog: the new-partition dialog with `fill` and then
    // its create button, message boxes with `messageAnswer`.
    void answerDialogs(std::function<void(QDialogNewCard &)> fill, int messageAnswer = 6)
    {
        // Replaces the previous answer but leaves the counters alone, so m_dialogRuns and
        // m_messages add up over the whole test.
        QDialogEx::setExecAnswer([this, fill, messageAnswer](QDialogEx *dialog) {
            if (auto *d = qobject_cast<QDialogNewCard *>(dialog)) {
                ++m_dialogRuns;
                // Read before `fill` can change anything, so it records what the host put into the
                // dialog.
                m_lastDialogDir = d->organizeDir();
                if (fill)
                    fill(*d);
                // It is this click that makes the partition, not the returned number: the
                // cancelling test returns 1 without the click and gets no card.
                d->findChild<QPushButtonKx *>(QStringLiteral("createButton"))->click();
                return 0;
            }
            // A dialog of another kind is taken for a message box. The tests use 6 to agree and 7
            // to decline.
            ++m_messages;
            return messageAnswer;
        });
    }

    QList<QDialogDesktopCard *> customCards(QDialogDesktopManager &host) const
    {
        // Keeps the order of host.cards(). Callers rely on it when they take last() as the card
        // just made and first() as the oldest.
        QList<QDialogDesktopCard *> result;
        for (QDialogSkinBase *base : host.cards()) {
            auto *card = qobject_cast<QDialogDesktopCard *>(base);
            if (card && card->cardType() == CardFilterCustom)
                result.append(card);
        }
        return result;
    }

    // Every file under the scratch folder with its content, for "nothing
    // else changed" checks.
    QMap<QString, QByteArray> snapshot(const QString &root) const
    {
        // Keyed by full path, so comparing two snapshots shows added, missing and altered files
        // alike. Empty folders leave no trace in it.
        QMap<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            files.insert(it.filePath(), f.readAll());
        }
        return files;
    }

    int m_dialogRuns = 0;
    int m_messages = 0;
    QString m_lastDialogDir;
};

TEST_F(CustomPartitionSetTest, AFolderFromAnotherProgramBecomesACardAtAFreePlace)
{
    QDialogDesktopManager &host = attachedHost();
    answerDialogs(nullptr);
    // No anchor card is given, just a folder, so the host has to choose the place itself.
    host.createCustomCard(nullptr, m_folder);
    ASSERT_EQ(m_dialogRuns, 1);
    EXPECT_EQ(m_lastDialogDir, QDir::toNativeSeparators(m_folder)) << "the dialog came filled in";
    EXPECT_EQ(m_messages, 0);

    const QList<QDialogDesktopCard *> custom = customCards(host);
    ASSERT_EQ(custom.size(), 1);
    QDialogDesktopCard *card = custom.first();
    const QString ini = card->deskSettings().path();
    const QString name = QFileInfo(ini).fileName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^desktop_custom_\\d{13,}\\.ini$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_TRUE(QSettingManager::instance()->cardList().contains(ini));
    const QDeskSettingManger s(ini);
    // Nothing was typed into the dialog, so the title is the folder's own name.
    EXPECT_EQ(s.title(), QStringLiteral("Work"));
    EXPECT_EQ(s.filterType(), int(CardFilterCustom));
    EXPECT_EQ(s.customs().organizeDir, normalizeDirPath(m_folder));
    // Sizes in the settings are those of the content. The window is 8 px larger on each side, so
    // 256 x 300 makes a 272 x 316 window.
    EXPECT_EQ(s.size(), QSize(256, 300));
    EXPECT_TRUE(s.expanded());
    EXPECT_FALSE(s.fixed());
    EXPECT_EQ(s.jsonPath(), ini.left(ini.size() - 4) + QStringLiteral(".json"));
    EXPECT_EQ(card->titleBar()->titleLabel()->text(), QStringLiteral("Work"));
    EXPECT_TRUE(card->isVisible());
    for (QDialogSkinBase *other : host.cards()) {
        // Both rectangles lose their 8 px margin first, since the margins of neighbouring windows
        // may overlap while the cards inside them do not.
        if (other != card && other->isVisible())
            EXPECT_FALSE(
                other->geometry().adjusted(8, 8, -8, -8).intersects(card->geometry().adjusted(8, 8, -8, -8)))
                << "the new card covers no other";
    }

    // A second one on the same folder: asked first; declined, nothing is made.
    answerDialogs(nullptr, 7);
    host.createCustomCard(nullptr, m_folder);
    // The counter still stood at 0 after the first creation, so this 1 is the question about the
    // folder already in use.
    EXPECT_EQ(m_messages, 1);
    EXPECT_EQ(customCards(host).size(), 1);
    answerDialogs(nullptr, 6);
    host.createCustomCard(nullptr, m_folder);
    EXPECT_EQ(customCards(host).size(), 2) << "allowed after the warning";
}

TEST_F(CustomPartitionSetTest, ACancelledDialogChangesNothing)
{
    QDialogDesktopManager &host = attachedHost();
    const QStringList before = QSettingManager::instance()->cardList();
    // Closes the dialog without pressing the create button, yet returns 1 where answerDialogs()
    // returns 0, so a host that went by the return value would be caught.
    QDialogEx::setExecAnswer([](QDialogEx *dialog) {
        dialog->close(); // closed without the create button
        return 1;
    });
    host.createCustomCard(nullptr, m_folder);
    EXPECT_TRUE(customCards(host).isEmpty());
    EXPECT_EQ(QSettingManager::instance()->cardList(), before);
}

// From a card's menu the new card goes 40 px beside that card, which would
// cover it and its neighbours: it takes the nearest place where it covers no
// card, with the built-in cards all present.
TEST_F(CustomPartitionSetTest, FromACardsMenuTheNewCardGoesToTheNearestFreePlaceBesideThatCard)
{
    QDialogDesktopManager &host = attachedHost();
    const QRect work = workAreaRelativeToScreen();
    answerDialogs(nullptr);
    QDialogDesktopCard *apps = host.cardByType(CardFilterApps);
    ASSERT_NE(apps, nullptr);
    // Hidden cards do not count as covered, and windows are again compared without their margins.
    const auto coversNoCard = [&host](QDialogSkinBase *card) {
        for (QDialogSkinBase *other : host.cards()) {
            if (other != card && other->isVisible()
                && other->geometry().adjusted(8, 8, -8, -8).intersects(card->geometry().adjusted(8, 8, -8, -8)))
                return false;
        }
        return true;
    };
    // The order of the cases matters: the second takes its anchor from the custom card that the
    // first one made. That is why the anchor is a function, called when its case runs and not when
    // the table is built.
    const struct
    {
        const char *name;
        std::function<QDialogSkinBase *()> anchor;
        bool freePlaceLeft;
    } cases[] = {
        {"the applications card", [&] { return apps; }, true},
        // On the 800 x 600 test screen no place is free any more: the card
        // goes where the rule puts it, to the anchor's left.
        {"a card at the right edge of the work area, no free place left",
         [&]() -> QDialogSkinBase * {
             QDialogDesktopCard *edge = customCards(host).first();
             // Leaves 20 px to the right of the window. In a work area 800 px wide from x = 0,
             // right() is 799, so x is 799 - 20 - 272 + 1 = 508 and the window ends at 779.
             edge->setCardGeometry(QRect(QPoint(work.right() - 20 - 272 + 1, work.top() + 40), QSize(272, 316)),
                                   true);
             return edge;
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDialogSkinBase *anchor = c.anchor();
        const int before = customCards(host).size();
        // The rule puts the card 40 px to the right of the anchor's left edge, unless that window
        // plus 40 px of room passes the area's right edge less 20 px. For a 272 px wide anchor at
        // x = 508 the sum is 859, beyond 779, so the card goes left to 508 - 40 - 272 = 196.
        const QPoint wanted(anchor->x() + 40 + anchor->width() + 39 > work.adjusted(20, 20, -20, -20).right()
                                ? anchor->x() - 40 - anchor->width()
                                : anchor->x() + 40,
                            anchor->y());
        host.createCustomCard(anchor, m_folder);
        ASSERT_EQ(customCards(host).size(), before + 1);
        QDialogDesktopCard *made = customCards(host).last();
        if (!c.freePlaceLeft) {
            // With no free place the wanted position is taken exactly. The checks below are
            // skipped, since they ask for a place that covers no card.
            EXPECT_EQ(made->pos(), wanted);
            continue;
        }
        EXPECT_TRUE(coversNoCard(made)) << "at " << made->x() << "," << made->y();
        EXPECT_TRUE(work.contains(made->geometry()));
        EXPECT_EQ(made->deskSettings().pos(), made->pos()) << "kept for the next start";
        // The new partition takes over the anchor's content size, not the default 256 x 300.
        EXPECT_EQ(made->deskSettings().size(), anchor->helper()->contentSize());
        // The distance is the horizontal plus the vertical shift. For a 272 x 316 anchor it has to
        // stay below 2 * (272 + 316) = 1176.
        const QPoint d = made->pos() - wanted;
        EXPECT_LT(d.manhattanLength(), 2 * (anchor->width() + anchor->height())) << "beside the card, not far off";
    }
}

TEST_F(CustomPartitionSetTest, FreePlacesAreTriedInTheirOrder)
{
    // Starts with no partition cards, so the places taken are the ones this test occupies itself.
    QDialogDesktopManager &host = attachedHostWithoutPartitions();
    const QRect work = workAreaRelativeToScreen();
    const QRect a = work.adjusted(20, 20, -20, -20);
    const int w = 272, h = 316;
    const auto clamp = [&](const QPoint &p) {
        // Keeps the whole window inside the area. The + 1 is needed because QRect::right() and
        // bottom() name the last pixel inside. The lower bound is applied last, so in an area
        // smaller than the window the top left corner wins.
        return QPoint(std::max(a.left(), std::min(p.x(), a.right() - w + 1)),
                      std::max(a.top(), std::min(p.y(), a.bottom() - h + 1)));
    };
    // The fixed candidates in their order (on a small screen two of them
    // may be one place).
    QList<QPoint> order;
    // The candidates are two thirds down the left edge, half way down it, and the bottom right
    // corner. With an 800 x 600 work area at (0, 0), the first two come to y = 393 and 299. Both
    // are clamped to 579 - 316 + 1 = 264 and so become one place, leaving (20, 264) and (508,
    // 264).
    for (const QPoint &p :
         {QPoint(a.left(), ((a.bottom() - a.top()) * 2 + 2) / 3 + a.top()),
          QPoint(a.left(), (a.top() + a.bottom()) / 2), QPoint(a.right() - w + 1, a.bottom() - h + 1)}) {
        if (!order.contains(clamp(p)))
            order.append(clamp(p));
    }
    // Puts a real card at the given window rectangle, so that the next search has to look
    // elsewhere.
    const auto occupy = [&](const QRect &r) {
        auto *card = new testsupport::TestCard(CardFilterApps, true, r);
        host.addCard(card);
        card->show();
    };
    // Uses the same 8 px inset as the other overlap checks, so touching margins do not make a
    // place taken.
    const auto covers = [&](const QRect &r) {
        for (QDialogSkinBase *card : host.cards()) {
            if (card->geometry().adjusted(8, 8, -8, -8).intersects(r.adjusted(8, 8, -8, -8)))
                return true;
        }
        return false;
    };
    for (const QPoint &expected : qAsConst(order)) {
        const QRect place = host.findFreeCardRect(QSize(256, 300), nullptr);
        // A candidate can be lost to an earlier one. With a 1920 x 1040 work area at (0, 0) the
        // first is at y = 686 and the second at y = 519, and a window 316 px high there runs into
        // the first.
        if (covers(QRect(expected, QSize(w, h))))
            continue;
        EXPECT_EQ(place.topLeft(), expected);
        occupy(place);
    }
    // Then the first free place of the 24 px grid, when there is one.
    const QRect grid = host.findFreeCardRect(QSize(256, 300), nullptr);
    EXPECT_TRUE(a.contains(grid));
    // Tries the grid positions here, apart from the host's own search, stopping at the first free
    // one. The host's answer may overlap a card exactly when none of them is free.
    bool gridFree = false;
    for (int y = a.top(); y <= a.bottom() - h + 1 && !gridFree; y += 24)
        for (int x = a.left(); x <= a.right() - w + 1 && !gridFree; x += 24)
            gridFree = !covers(QRect(x, y, w, h));
    EXPECT_EQ(covers(grid), !gridFree);

    // A full desktop: still inside the area, where the window covers least.
    occupy(work);
    // A card now fills the whole work area, so no free place remains, yet the result must still
    // keep the 20 px border.
    EXPECT_TRUE(a.contains(host.findFreeCardRect(QSize(256, 300), nullptr)));
}

TEST_F(CustomPartitionSetTest, EditingTheNameKeepsTheRulesAndAChangedFolderIsWatchedAnew)
{
    QDialogDesktopManager &host = attachedHost();
    // Switching a type chip gives the partition rules of its own choosing, so the later comparison
    // covers more than the defaults.
    answerDialogs([](QDialogNewCard &d) { d.findChild<QPushButton *>(QStringLiteral("typeChip1"))->click(); });
    host.createCustomCard(nullptr, m_folder);
    ASSERT_EQ(customCards(host).size(), 1);
    QDialogDesktopCard *card = customCards(host).first();
    const QString ini = card->deskSettings().path();
    {
        // A period the dialog does not offer, stored earlier.
        QDeskSettingManger s(ini);
        QCustomsData rules = s.customs();
        rules.recentOnly = true;
        rules.recentDays = 14;
        s.setCustoms(rules);
    }
    // The 14 days were written through a second settings object, so the card's own is loaded again
    // before its rules become the reference.
    card->deskSettings().load();
    const QCustomsData before = card->deskSettings().customs();

    // Touches the name field alone. The period the dialog cannot show has to survive its create
    // button all the same.
    answerDialogs([](QDialogNewCard &d) {
        auto *name = d.findChild<QLineEditKx *>(QStringLiteral("nameEdit"));
        name->setText(QStringLiteral("工作资料"));
    });
    host.editCustomCard(card);
    EXPECT_EQ(QDeskSettingManger(ini).title(), QStringLiteral("工作资料"));
    EXPECT_EQ(card->titleBar()->titleLabel()->text(), QStringLiteral("工作资料"));
    EXPECT_EQ(QDeskSettingManger(ini).customs(), before) << "the rules, the 14 days too, are unchanged";
    EXPECT_EQ(card->customRoot(), before.organizeDir);

    const QString other = m_dir.scratchPath() + QStringLiteral("/Other");
    ASSERT_TRUE(QDir().mkpath(other));
    QCustomsData moved = before;
    moved.organizeDir = normalizeDirPath(other);
    // Applied directly by file path, with no dialog involved. The card found for that file moves
    // its registration from the old folder to the new one.
    EXPECT_TRUE(host.applyCustomCardEdit(ini, moved, QStringLiteral("别处")));
    EXPECT_EQ(card->customRoot(), moved.organizeDir);
    CustomRootMonitorService *monitor = QDesktopManager::instance()->customRootMonitor();
    EXPECT_EQ(monitor->refCount(moved.organizeDir), 1);
    // Drops to 0 because this was the one card on the old folder.
    EXPECT_EQ(monitor->refCount(before.organizeDir), 0) << "the old folder was given back";
    EXPECT_FALSE(host.applyCustomCardEdit(QSettingManager::desktopCacheDir() + QStringLiteral("desktop_app.ini"),
                                          moved, QStringLiteral("x")))
        << "only custom partitions";
}

TEST_F(CustomPartitionSetTest, DeletingRemovesOnlyThePartitionsOwnTwoFiles)
{
    QDialogDesktopManager &host = attachedHost();
    makeFile(QStringLiteral("keep.txt"));
    answerDialogs(nullptr);
    host.createCustomCard(nullptr, m_folder);
    ASSERT_EQ(customCards(host).size(), 1);
    QDialogDesktopCard *card = customCards(host).first();
    const QString ini = card->deskSettings().path();
    const QString json = ini.left(ini.size() - 4) + QStringLiteral(".json");
    // The pair file is written by hand so that there is something to delete. The card's setting is
    // pointed at another file afterwards.
    ASSERT_TRUE(m_dir.writeFile(json, "{}"));
    // The partition file names an item-order file elsewhere: that file is
    // not the partition's to delete.
    const QString foreign = m_dir.scratchPath() + QStringLiteral("/notes.json");
    ASSERT_TRUE(m_dir.writeFile(foreign, "user data"));
    card->deskSettings().setJsonPath(foreign);
    // Writes the foreign path out, so the partition file on disk really names notes.json when the
    // deletion runs.
    card->deskSettings().sync();
    QDialogEx::setExecAnswer({});

    // Declined: nothing happens.
    answerDialogs(nullptr, 7);
    host.deleteCustomCard(card);
    EXPECT_EQ(customCards(host).size(), 1);
    EXPECT_TRUE(QFile::exists(ini));

    QSettingManager::instance()->sync();
    QMap<QString, QByteArray> before = snapshot(m_dir.path());
    answerDialogs(nullptr, 6);
    host.deleteCustomCard(card);
    EXPECT_TRUE(customCards(host).isEmpty());
    EXPECT_FALSE(QSettingManager::instance()->cardList().contains(ini));
    // The window goes through deleteLater(), and waiting alone need not deliver such events, so
    // they are sent explicitly. The files are checked after that, so a card that wrote its
    // settings while being destroyed would show up here.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFile::exists(ini));
    EXPECT_FALSE(QFile::exists(json));
    QSettingManager::instance()->sync();
    QMap<QString, QByteArray> after = snapshot(m_dir.path());
    // The expected losses are taken out of the first snapshot. The two maps then being equal shows
    // that no other file was removed, added or altered.
    before.remove(ini);
    before.remove(json);
    // The settings file lost the card from its list; every other file is as it was.
    const QString settingsFile = m_dir.filePath(QStringLiteral("config/settings.ini"));
    before.remove(settingsFile);
    after.remove(settingsFile);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/keep.txt")));
}

TEST_F(CustomPartitionSetTest, DeletingAPartitionListedOutsideThePartitionFolderKeepsItsFile)
{
    QDialogDesktopManager &host = attachedHost();
    // Has the name pattern of a custom partition but lies outside desktopCacheDir(), so the card
    // may go while its files must stay.
    const QString outside = m_dir.scratchPath() + QStringLiteral("/desktop_custom_1.ini");
    QCustomsData rules;
    rules.organizeDir = normalizeDirPath(m_folder);
    writeCustomPartition(outside, QStringLiteral("外面"), rules);
    ASSERT_TRUE(m_dir.writeFile(m_dir.scratchPath() + QStringLiteral("/desktop_custom_1.json"), "[]"));
    // Another partition of the same name lives in the partition folder: its
    // pair must not go with the one listed elsewhere.
    const QString twinIni = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_custom_1.ini");
    const QString twinJson = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_custom_1.json");
    writeCustomPartition(twinIni, QStringLiteral("里面"), rules);
    ASSERT_TRUE(m_dir.writeFile(twinJson, "[{\"index\":0,\"path\":\"twin\"}]"));
    // Keeps the exact bytes, so that rewriting the twin would be noticed as well as deleting it.
    const QByteArray twinIniBytes = m_dir.readFile(twinIni);
    // Listing the partition and opening its window are separate steps. Both are needed to give the
    // card the state it would have in use.
    QSettingManager::instance()->addCard(outside);
    QDialogDesktopCard *card = host.addCardWindow(outside);
    answerDialogs(nullptr, 6);
    host.deleteCustomCard(card);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(customCards(host).isEmpty());
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(m_dir.scratchPath() + QStringLiteral("/desktop_custom_1.json")));
    // A deletion that went by file name alone would have hit this pair in the partition folder.
    EXPECT_EQ(m_dir.readFile(twinIni), twinIniBytes);
    EXPECT_EQ(m_dir.readFile(twinJson), QByteArray("[{\"index\":0,\"path\":\"twin\"}]"));
}

TEST_F(CustomPartitionSetTest, MergeThenSplitThenMergeRestoresEachSidesGeometry)
{
    QDialogDesktopManager &host = attachedHost();
    const QString dir = QSettingManager::desktopCacheDir();
    QDialogDesktopCard *docs = host.cardByType(CardFilterDocuments);
    ASSERT_NE(docs, nullptr);
    // setCardGeometry() takes the window's rectangle, hence the 16 px added to the content's 256 x
    // 320. The settings read next hold the content size.
    docs->setCardGeometry(QRect(300, 40, 256 + 16, 320 + 16), true);
    // A documents card comes back at least 256 x 300.
    const QRect docsPlace(docs->deskSettings().pos(), docs->deskSettings().size().expandedTo(QSize(256, 300)));

    host.mergeFolderFileCards();
    EXPECT_EQ(host.cardByType(CardFilterDocuments), docs) << "no folders and files cards to merge";

    host.splitDocsCard();
    // Lets the replaced card be destroyed before its files are looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.cardByType(CardFilterDocuments), nullptr);
    QDialogDesktopCard *folders = host.cardByType(CardFilterFolders);
    QDialogDesktopCard *files = host.cardByType(CardFilterFiles);
    ASSERT_TRUE(folders && files);
    EXPECT_TRUE(QFile::exists(dir + "desktop_docs.ini.split.bak"));
    EXPECT_FALSE(QSettingManager::instance()->cardList().contains(dir + "desktop_docs.ini"));
    const QDeskSettingManger apps(dir + "desktop_app.ini");
    // The two new windows together fill the height of the applications window: two contents, a 6
    // px gap and 16 px of margins. A content 640 px high gives (640 + 16 - 22) / 2 = 317, and 2 *
    // 317 + 22 is 656 again. A height of 600 gives 297, which is raised to 300.
    const int h = std::max(300, (apps.size().height() + 16 - 22) / 2);
    // Stored positions are those of the window, sizes those of the content. Adding the content
    // width and 6 therefore leaves 6 px between the visible cards while their margins overlap.
    EXPECT_EQ(folders->deskSettings().pos(), QPoint(apps.pos().x() + apps.size().width() + 6, apps.pos().y()));
    EXPECT_EQ(folders->deskSettings().size(), QSize(256, h));
    EXPECT_EQ(files->deskSettings().pos(), folders->deskSettings().pos() + QPoint(0, h + 6));
    EXPECT_EQ(folders->deskSettings().jsonPath(), dir + "desktop_folder.json");
    host.splitDocsCard();
    EXPECT_EQ(host.cardByType(CardFilterFolders), folders) << "split once only";

    // The user moves the folders card and locks it; merging keeps its flags.
    folders->setCardGeometry(QRect(420, 30, 280 + 16, 310 + 16), true);
    folders->slotFixCard(true);
    // Copied by value, since merging deletes the folders card and its settings with it. The
    // pointer is not used again until it is fetched anew after the second split.
    const QRect folderPlace(folders->deskSettings().pos(), folders->deskSettings().size());
    host.mergeFolderFileCards();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDialogDesktopCard *merged = host.cardByType(CardFilterDocuments);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(host.cardByType(CardFilterFolders), nullptr);
    EXPECT_EQ(QRect(merged->deskSettings().pos(), merged->deskSettings().size()), docsPlace)
        << "back where it was before the split";
    // The documents card was never locked in this test, so the flag must come from the folders
    // card, while the place comes from before the split.
    EXPECT_TRUE(merged->deskSettings().fixed());
    EXPECT_TRUE(QSettingManager::instance()->cardList().contains(dir + "desktop_docs.ini"));
    EXPECT_TRUE(QFile::exists(dir + "desktop_folder.ini.merged.bak"));

    // This second split finds a backup of the folders card, so it restores the place the user
    // chose and does not compute one beside the applications card as the first did.
    host.splitDocsCard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    folders = host.cardByType(CardFilterFolders);
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(QRect(folders->deskSettings().pos(), folders->deskSettings().size()), folderPlace)
        << "the folders card comes back from its backup";
    EXPECT_TRUE(folders->deskSettings().fixed());
}

} // namespace
