// Files dropped into cards: the copy-or-move rule, drops of the wrong kind,
// name collisions, failed moves, drops at the cursor onto folder rows and
// into custom cards, and the table of what a drop onto a row does.
#include "tests/cards/DesktopCardFixture.h"

#include "core/CustomsFilter.h"
#include "platform/base/mounts.h"
#include "platform/keystate_p.h"
#include "tests/support/ScratchMount.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCursor>
#include <QScrollBar>
#include <QStandardPaths>

namespace {

// Gives an empty array for a file that cannot be opened as well as for an empty one, so comparing
// with a non-empty expected text also fails when the file is absent.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Missing parent folders are created first, and an existing file is truncated by WriteOnly. The
// result is true only if the file opened and write accepted every byte; f closes and flushes as it
// leaves scope, so the caller can read the file straight away.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Reads tooltip instance 2, the one SetUp blanks before each test. An empty result is therefore
// taken to mean that nothing has been reported since the last blanking.
QString lastToast()
{
    return QTooltipsEx::instance(2)->text();
}

} // namespace

// Extends the card fixture for drops: SetUp points Qt's desktop location at m_desktop and makes a
// separate source folder, and TearDown lifts the forced key states. A test typically fixes Ctrl
// and Shift, builds a card, creates a source with outside() and calls a drop method. Accepted
// drops finish in the background, so their results are awaited with waitFor, while refusals are
// checked at once through the return value and lastToast.
class CardDropTest : public DesktopCardTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the lines below use its m_desktop and m_dir.
        DesktopCardTest::SetUp();
        // On Linux QStandardPaths takes the desktop folder from user-dirs.dirs in the
        // configuration folder. For m_desktop "/tmp/t/Desktop" the line written is
        // XDG_DESKTOP_DIR="/tmp/t/Desktop"; the quotes belong to the file format.
        const QByteArray dirs = "XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_desktop) + "\"\n";
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        ASSERT_TRUE(writeFile(config + QStringLiteral("/user-dirs.dirs"), dirs));
        // Ends the set-up if Qt still resolves another desktop folder, because code that asks Qt
        // for the location would then work on a different folder from the one the tests inspect.
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), m_desktop);
        // Tests that expect a plain drop to move rely on this folder lying on the same file system
        // as m_desktop.
        m_outside = m_dir.scratchPath() + QStringLiteral("/outside");
        ASSERT_TRUE(QDir().mkpath(m_outside));
        // The tooltip is reached through a shared instance, so a message from an earlier test
        // could otherwise be mistaken for one from this test.
        QTooltipsEx::instance(2)->popupText(QString(), 0, 2, QPoint());
    }
    void TearDown() override
    {
        // The tests force a key with 1 for held and 0 for not held. Setting -1 ends both forced
        // states, so the next test does not inherit them.
        platform::setControlKeyDownOverride(-1);
        platform::setShiftKeyDownOverride(-1);
        DesktopCardTest::TearDown();
    }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed write is
    // recorded as a failure, yet the path is still returned and the test goes on.
    QString outside(const QString &name, const QByteArray &content = "o")
    {
        const QString path = m_outside + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(path, content));
        return path;
    }

    // Waits until `path` exists (or not) as the move task ends.
    static bool waitFor(const QString &path, bool exists = true)
    {
        // qWaitFor keeps processing events while it polls, so results queued for this thread can
        // still arrive. It gives up with false after 10 seconds. Only existence is tested, so
        // callers that care about the bytes compare them separately.
        return QTest::qWaitFor([&] { return QFileInfo::exists(path) == exists; }, 10000);
    }

    // Source folder for dropped files, set in SetUp without a trailing slash; whoever builds a
    // path from it adds the separator.
    QString m_outside;
};

// Fixes the order of the rule: Ctrl decides first, then Shift, and only with neither held are the
// file systems of source and target compared. Ctrl and Shift together thus give a copy, while
// Shift alone gives a move even for a source that does not exist.
TEST_F(CardDropTest, CopyOrMoveRuleFollowsKeysAndFileSystems)
{
    const QString same = outside(QStringLiteral("same.txt"));
    // Never created, so there is no file whose file system could be looked up.
    const QString missing = m_outside + QStringLiteral("/gone.txt");
    testsupport::ScratchMount other(1 << 20);
    QString foreign;
    // The extra mount may not be available on every machine. foreign then stays empty and the
    // cases that need a second file system are left out, while the others still run.
    if (other.isMounted()) {
        foreign = other.path() + QStringLiteral("/foreign.txt");
        ASSERT_TRUE(writeFile(foreign, "f"));
        // Proves that the mount really differs from the desktop's file system; without that, the
        // cases expecting a copy would test nothing about crossing a boundary.
        ASSERT_NE(platform::fileSystemIdOf(foreign), platform::fileSystemIdOf(m_desktop));
    }
    struct Case
    {
        int ctrl, shift;
        QStringList paths;
        bool copy;
        const char *what;
    };
    QList<Case> cases = {
        {0, 0, {same}, false, "same file system moves"},
        {1, 0, {same}, true, "Ctrl copies"},
        {1, 1, {same}, true, "Ctrl wins over Shift"},
        {0, 1, {missing}, false, "Shift moves whatever the source"},
        {0, 0, {missing}, true, "an unreadable source is copied"},
    };
    // The mixed case shows that one decision covers the whole list: same.txt alone moves, but
    // together with foreign.txt it is copied too.
    if (!foreign.isEmpty()) {
        cases.append({0, 0, {foreign}, true, "another file system copies"});
        cases.append({0, 0, {same, foreign}, true, "one foreign item makes the whole drop a copy"});
        cases.append({0, 1, {foreign}, false, "Shift moves across file systems"});
    }
    for (const Case &c : cases) {
        // Both keys are set for each case, so no case depends on the one before it.
        platform::setControlKeyDownOverride(c.ctrl);
        platform::setShiftKeyDownOverride(c.shift);
        EXPECT_EQ(QDialogDesktopCard::decideCopy(c.paths, m_desktop), c.copy) << c.what;
    }
    // The loop may end on the case with Shift held, which would force a move before the unreadable
    // target is considered.
    platform::setControlKeyDownOverride(0);
    platform::setShiftKeyDownOverride(0);
    EXPECT_TRUE(QDialogDesktopCard::decideCopy({same}, m_desktop + QStringLiteral("/no-such-folder")))
        << "a target that cannot be read copies";
}

TEST_F(CardDropTest, DropOntoFolderMovesOnTheSameFileSystemAndCopiesFromAnother)
{
    platform::setControlKeyDownOverride(0);
    platform::setShiftKeyDownOverride(0);
    const QString folder = make(QStringLiteral("Box/"));
    auto *card = makeCard(CardFilterFolders);
    publish();
    // The space, "#" and "%" have special meaning in URLs. The name must arrive unchanged, which
    // would fail if the path were parsed as an encoded URL on the way.
    const QString src = outside(QStringLiteral("a #1 %.txt"), "moved");
    // A true result means the drop was accepted, not that it is finished, hence the waits on the
    // file system that follow.
    ASSERT_TRUE(card->dropFiles({src}, folder, QDialogDesktopCard::DropDecide));
    EXPECT_TRUE(waitFor(folder + QStringLiteral("/a #1 %.txt")));
    // The source is awaited separately because it may disappear a little later than the target
    // appears.
    EXPECT_TRUE(waitFor(src, false)) << "a move removes the original";

    testsupport::ScratchMount other(1 << 20);
    // The skip comes after the same-file-system half, so that half is checked even on machines
    // without a second mount.
    if (!other.isMounted())
        GTEST_SKIP() << qPrintable(other.skipReason());
    const QString foreign = other.path() + QStringLiteral("/far.txt");
    ASSERT_TRUE(writeFile(foreign, "far"));
    ASSERT_TRUE(card->dropFiles({foreign}, folder, QDialogDesktopCard::DropDecide));
    EXPECT_TRUE(waitFor(folder + QStringLiteral("/far.txt")));
    EXPECT_TRUE(QFileInfo::exists(foreign)) << "a drop from another file system copies";
}

// Each refused drop returns false, and the toast tells the reasons apart: wrong kind of file,
// unusable target folder or unusable organise folder. Dropping a folder onto itself is refused
// without a message.
TEST_F(CardDropTest, RefusedDropsMoveNothingAndSayWhy)
{
    const QString folder = make(QStringLiteral("Box/"));
    auto *apps = makeCard(CardFilterApps);
    auto *folders = makeCard(CardFilterFolders, QPoint(300, 20));
    publish();
    const QString text = outside(QStringLiteral("notes.txt"));
    const QString tool = outside(QStringLiteral("tool"));
    // The owner's execute bit is what makes this file a program, so notes.txt is the only item
    // that does not suit the applications card.
    QFile(tool).setPermissions(QFile(tool).permissions() | QFile::ExeOwner);

    // A document and a program together into the applications card: both stay.
    EXPECT_FALSE(apps->dropFiles({tool, text}, QString(), QDialogDesktopCard::DropDecide));
    EXPECT_EQ(lastToast(), QStringLiteral("只能放入本分区支持的文件类型"));
    // Gives a move started by mistake 100 ms of event processing to show itself before the files
    // are checked.
    QTest::qWait(100);
    EXPECT_TRUE(QFileInfo::exists(tool));
    EXPECT_TRUE(QFileInfo::exists(text));
    EXPECT_FALSE(QFileInfo::exists(m_desktop + QStringLiteral("/tool")));

    // The target is named but does not exist, so the message is about the folder and not about the
    // kind of file.
    EXPECT_FALSE(
        folders->dropFiles({text}, m_desktop + QStringLiteral("/missing"), QDialogDesktopCard::DropDecide));
    EXPECT_EQ(lastToast(), QStringLiteral("目标文件夹无效或不可用，无法放入文件"));

    // A folder dropped onto itself: nothing at all.
    QTooltipsEx::instance(2)->popupText(QString(), 0, 2, QPoint());
    // The added slash makes source and target differ as strings although they name the same
    // folder, so a plain string comparison would miss the match.
    EXPECT_FALSE(folders->dropFiles({folder}, folder + QLatin1Char('/'), QDialogDesktopCard::DropDecide));
    EXPECT_TRUE(lastToast().isEmpty());
    EXPECT_FALSE(folders->dropFiles({}, folder, QDialogDesktopCard::DropDecide));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // The wrong kind of card for the drop core.
    auto *custom = makeCard(CardFilterCustom, QPoint(600, 20));
    // dropFiles does not serve custom cards. dropIntoCustom does, but no organise folder has been
    // set for this card, so it refuses as well and gives the message checked below.
    EXPECT_FALSE(custom->dropFiles({text}, QString(), QDialogDesktopCard::DropMove));
    EXPECT_FALSE(custom->dropIntoCustom({text}, QString(), QDialogDesktopCard::DropMove));
    EXPECT_EQ(lastToast(), QStringLiteral("整理目录无效或不可用，无法放入文件"));
}

// Covers the name clash from drop to display: the existing file stays untouched, the dropped one
// gets a free name, and the card claims that free name rather than the one first wanted.
TEST_F(CardDropTest, DropNeverReplacesAFileAndTheCardClaimsTheNewName)
{
    platform::setControlKeyDownOverride(0);
    platform::setShiftKeyDownOverride(0);
    // The two files share a name but differ in content, so the checks can tell which bytes ended
    // up under which name.
    const QString onDesktop = make(QStringLiteral("report.txt"), "desktop copy");
    auto *docs = makeCard(CardFilterDocuments);
    publish();
    const QString src = outside(QStringLiteral("report.txt"), "dropped copy");
    ASSERT_TRUE(docs->dropFiles({src}, QString(), QDialogDesktopCard::DropDecide));
    // Checked right after the call returns and before waiting for the file, since a claim on the
    // wanted name would take a file that was there before the drop.
    EXPECT_FALSE(docs->claimedPaths().contains(onDesktop)) << "the taken name stays its owner's";
    // Numbering of taken names starts at 2: report.txt exists, so the dropped file becomes "report
    // (2).txt".
    const QString renamed = m_desktop + QStringLiteral("/report (2).txt");
    ASSERT_TRUE(waitFor(renamed));
    EXPECT_EQ(contentOf(onDesktop), QByteArray("desktop copy"));
    EXPECT_EQ(contentOf(renamed), QByteArray("dropped copy"));
    // The row may follow the file by some time, so it has its own wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return docs->rowForPath(renamed) != nullptr; }, 10000))
        << "the card shows the item under its new name";
    EXPECT_TRUE(docs->claimedPaths().contains(renamed));
    // Rules out a claim on the old file without a row to show for it.
    EXPECT_FALSE(docs->claimedPaths().contains(onDesktop) && !docs->rowForPath(onDesktop));

    // A file that already lies on the desktop is taken at once, not moved.
    const QString already = make(QStringLiteral("plan.md"));
    // There is no publish between creating plan.md and this drop, so the row expected on the next
    // line must come from the drop itself. Moving the file onto its own folder would clash with
    // its own name; the check for "plan (2).md" shows that this does not happen.
    ASSERT_TRUE(docs->dropFiles({already}, QString(), QDialogDesktopCard::DropMove));
    EXPECT_TRUE(docs->rowForPath(already));
    EXPECT_TRUE(QFileInfo::exists(already));
    EXPECT_FALSE(QFileInfo::exists(m_desktop + QStringLiteral("/plan (2).md")));
}

TEST_F(CardDropTest, FailedMoveIsReported)
{
    const QString folder = make(QStringLiteral("Box/"));
    auto *card = makeCard(CardFilterFolders);
    publish();
    // The missing source does not make dropFiles refuse: it returns true once the work is handed
    // over, and the failure is known only later, through the toast.
    ASSERT_TRUE(
        card->dropFiles({m_outside + QStringLiteral("/vanished.txt")}, folder, QDialogDesktopCard::DropMove));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lastToast().isEmpty(); }, 10000));
    EXPECT_EQ(lastToast(), QStringLiteral("部分文件未能移动，请检查文件是否仍在或是否有权限"));
}

TEST_F(CardDropTest, DropAtCursorGoesIntoTheFolderRowUnderIt)
{
    platform::setShiftKeyDownOverride(0);
    platform::setControlKeyDownOverride(0);
    const QString folder = make(QStringLiteral("Inbox/"));
    auto *card = makeCard(CardFilterFolders);
    publish();
    shown(card);
    DesktopFileRow *row = card->rowForPath(folder);
    ASSERT_TRUE(row);
    // visualRect gives viewport coordinates, so the centre is mapped to global ones, which serve
    // both the cursor and, mapped back, the card.
    const QRect r = card->listView()->visualRect(card->listView()->fileModel()->indexOf(row));
    const QPoint global = card->listView()->viewport()->mapToGlobal(r.center());
    const int scroll = card->listView()->verticalScrollBar()->value();
    // folderRowAt is given a position in the card with the scrolled distance added to y.
    // Unscrolled, the added value is 0.
    EXPECT_EQ(card->folderRowAt(card->mapFromGlobal(global) + QPoint(0, scroll)), row);
    EXPECT_EQ(card->folderRowAt(QPoint(2, 2)), nullptr) << "the title bar holds no row";

    // dropFilesAtCursor receives only the file list, so the target row is chosen through the real
    // cursor position, which must be set first.
    QCursor::setPos(global);
    const QString src = outside(QStringLiteral("letter.txt"));
    ASSERT_TRUE(card->dropFilesAtCursor({src}));
    EXPECT_TRUE(waitFor(folder + QStringLiteral("/letter.txt")));
}

TEST_F(CardDropTest, CustomCardTakesFilesIntoItsOrganiseFolderAndSaysWhatTheFilterHides)
{
    platform::setShiftKeyDownOverride(0);
    platform::setControlKeyDownOverride(0);
    const QString organise = m_dir.scratchPath() + QStringLiteral("/Organise");
    ASSERT_TRUE(QDir().mkpath(organise + QStringLiteral("/Sub")));
    auto *custom = makeCard(CardFilterCustom);
    // customs() is copied into a local value here, so the changes below take effect only once
    // setCustoms stores them back.
    QCustomsData rules = custom->deskSettings().customs();
    rules.organizeDir = organise;
    rules.typeId = CustomTypeAll;
    rules.hideTemp = true;
    custom->deskSettings().setCustoms(rules);

    const QString temp = outside(QStringLiteral("scratch.tmp"));
    // The filter governs what the card shows, not what it accepts: the .tmp file goes into the
    // organise folder even though hideTemp hides it, and the toast warns about that.
    ASSERT_TRUE(custom->dropIntoCustom({temp}, QString(), QDialogDesktopCard::DropMove));
    EXPECT_EQ(lastToast(), QStringLiteral("已放入整理目录；部分文件可能因筛选规则不在分区中显示"));
    EXPECT_TRUE(waitFor(organise + QStringLiteral("/scratch.tmp")));

    const QString doc = outside(QStringLiteral("doc.txt"));
    // An explicit target below the organise folder is used as given, and the toast names only its
    // last part, "Sub". DropCopy asks for a copy although no key is held.
    ASSERT_TRUE(custom->dropIntoCustom({doc}, organise + QStringLiteral("/Sub"), QDialogDesktopCard::DropCopy));
    EXPECT_EQ(lastToast(), QStringLiteral("已复制到「Sub」"));
    EXPECT_TRUE(waitFor(organise + QStringLiteral("/Sub/doc.txt")));
    EXPECT_TRUE(QFileInfo::exists(doc));

    // The hint: nothing for files already directly in the organise folder.
    EXPECT_TRUE(custom->customDropHintText({organise + QStringLiteral("/scratch.tmp")}).isEmpty());
    // doc.txt still lies outside because it was copied, and with both keys up on one file system
    // the hint speaks of moving.
    EXPECT_TRUE(custom->customDropHintText({doc}).contains(QStringLiteral("移动到")));
}

TEST_F(CardDropTest, HintsNameTheCardAndFollowCtrl)
{
    auto *docs = makeCard(CardFilterDocuments);
    publish();
    const QString src = outside(QStringLiteral("x.txt"));
    platform::setControlKeyDownOverride(1);
    EXPECT_TRUE(docs->dropHintText({src}).contains(QStringLiteral("复制到")));
    platform::setControlKeyDownOverride(0);
    platform::setShiftKeyDownOverride(0);
    // With both keys released the file systems decide, and a source beside the desktop gives the
    // move wording.
    const QString hint = docs->dropHintText({src});
    EXPECT_TRUE(hint.contains(QStringLiteral("移动到")));
    EXPECT_TRUE(hint.contains(QStringLiteral("#2879FF")));
    // The hint is rich text, so the title has to be compared in its escaped form.
    EXPECT_TRUE(hint.contains(docs->deskSettings().title().toHtmlEscaped()));

    // Names are escaped in the rich-text tips.
    const QString tip =
        QDialogDesktopCard::dropTipText(QStringLiteral("移动到"), QStringLiteral("<b>a&b"), QString());
    // Traced: "<b>a&b" becomes "&lt;b&gt;a&amp;b". The next check also requires that no literal
    // <b> is left anywhere in the tip.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;a&amp;b"))) << qPrintable(tip);
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));

    const QString here = make(QStringLiteral("here.txt"));
    // The card must learn of here.txt first, as only items it already shows lead to the empty
    // hint.
    publish();
    EXPECT_TRUE(docs->dropHintText({here}).isEmpty()) << "items the card already shows";
    auto *apps = makeCard(CardFilterApps, QPoint(300, 20));
    EXPECT_TRUE(apps->dropHintText({src}).isEmpty()) << "items the card would refuse";
}

// Needs no fixture, since dropTargetKind is called on the class with plain values and no card is
// built. The same row can give different results by card: a program takes drops on the
// applications card but not on the folders card. The shell flag outranks the folder flag, as the
// last case shows with both set and DropOnNothing expected.
TEST(CardDropTable, WhatADropOntoARowDoes)
{
    using C = QDialogDesktopCard;
    struct Case
    {
        int card, special;
        bool shell, dir, program;
        int expected;
    };
    const Case cases[] = {
        {CardFilterApps, DesktopFileRow::RecycleBin, false, false, false, C::DropOnRecycleBin},
        {CardFilterApps, DesktopFileRow::Computer, false, false, false, C::DropOnInertItem},
        {CardFilterApps, DesktopFileRow::ControlPanel, false, false, false, C::DropOnInertItem},
        {CardFilterApps, DesktopFileRow::Ordinary, false, false, true, C::DropOnProgram},
        {CardFilterApps, DesktopFileRow::Ordinary, true, false, false, C::DropOnNothing},
        {CardFilterFolders, DesktopFileRow::Ordinary, false, true, false, C::DropOnFolder},
        {CardFilterFolders, DesktopFileRow::Ordinary, false, false, true, C::DropOnNothing},
        {CardFilterFiles, DesktopFileRow::Ordinary, false, true, false, C::DropOnFolder},
        {CardFilterFiles, DesktopFileRow::Ordinary, false, false, true, C::DropOnProgram},
        {CardFilterFiles, DesktopFileRow::Ordinary, false, false, false, C::DropOnNothing},
        {CardFilterDocuments, DesktopFileRow::Ordinary, false, true, false, C::DropOnFolder},
        {CardFilterDocuments, DesktopFileRow::Ordinary, false, false, false, C::DropOnNothing},
        {CardFilterUncollected, DesktopFileRow::Ordinary, false, true, false, C::DropOnFolder},
        {CardFilterUncollected, DesktopFileRow::Ordinary, false, false, true, C::DropOnProgram},
        {CardFilterCustom, DesktopFileRow::Ordinary, false, true, false, C::DropOnFolder},
        {CardFilterCustom, DesktopFileRow::Ordinary, false, false, true, C::DropOnProgram},
        {CardFilterCustom, DesktopFileRow::Ordinary, true, true, false, C::DropOnNothing},
    };
    for (const Case &c : cases)
        EXPECT_EQ(C::dropTargetKind(c.card, c.special, c.shell, c.dir, c.program), c.expected)
            << "card " << c.card << " special " << c.special << " dir " << c.dir << " program " << c.program;
}

// The uncategorised card takes dropped files onto the desktop by the same
// copy-or-move rule as every card, not always by a move.
TEST_F(CardDropTest, UncategorisedCardDropsOntoTheDesktopByTheRule)
{
    auto *uncategorised = makeCard(CardFilterUncollected);
    uncategorised->show();
    platform::setShiftKeyDownOverride(0);
    platform::setControlKeyDownOverride(0);
    // Lies on the desktop's file system and no key is held, so the rule gives a move: the file
    // appears on the desktop and the source goes.
    const QString moved = outside(QStringLiteral("moved.txt"));
    ASSERT_TRUE(uncategorised->dropFilesAtCursor({moved}));
    EXPECT_TRUE(waitFor(m_desktop + QStringLiteral("/moved.txt")));
    EXPECT_TRUE(waitFor(moved, false));

    // Must be set before the drop, because the rule reads the key state then. The same kind of
    // source is now copied and stays in place.
    platform::setControlKeyDownOverride(1);
    const QString copied = outside(QStringLiteral("copied.txt"));
    ASSERT_TRUE(uncategorised->dropFilesAtCursor({copied}));
    EXPECT_TRUE(waitFor(m_desktop + QStringLiteral("/copied.txt")));
    EXPECT_TRUE(QFileInfo::exists(copied));
}
