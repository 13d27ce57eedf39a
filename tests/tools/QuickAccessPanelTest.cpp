// The quick-access panel window: where it shows first and what it saves,
// its height, a resize by hand, hiding and the pin, the hot-key hint, and
// files dropped from another program.

#include "tests/tools/QuickAccessTestUtil.h"

#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QUrl>

namespace {

// The adders go through QFrequentManager and drop() sends drop events, so the panel has to pick up
// items by its own means. Tests call settle() after adding and before they read tiles, counts or
// sizes.
class QuickAccessPanelTest : public testsupport::QuickAccessFixture
{
protected:
    static QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The content is 16 smaller each way than panel->size(): a window of 540x416 holds 524x400.
    QSize contentSize(QDialogQuickAccess *panel) const { return panel->helper()->contentSize(); }
    void addPrograms(int count)
    {
        // The name carries m_made, not i, so a second call in the same test makes new paths: ten
        // programs and then five give p0 to p9 and p10 to p14. The last argument, 0 here and 1 for
        // folders, picks the section.
        for (int i = 0; i < count; ++i)
            QFrequentManager::instance()->addPathItem(QString(),
                                                      makeProgram(QStringLiteral("bin/p%1").arg(m_made++)), 0);
    }
    void addFolders(int count)
    {
        for (int i = 0; i < count; ++i)
            QFrequentManager::instance()->addPathItem(QString(),
                                                      makeFolder(QStringLiteral("dirs/d%1").arg(m_made++)), 1);
    }
    // Files as a file manager drops them, onto the scroll area (they reach the panel).
    void drop(QDialogQuickAccess *panel, const QStringList &paths)
    {
        // The events keep only a pointer to the mime data, so it has to outlive both of them.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        // The enter goes first, as in a real drag: it brings up the drop frame, which the drop
        // then takes away. isVisible() is false under a hidden parent, so the panel must be shown
        // before this is called.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(panel->dropFrame()->isVisible()) << "the panel shows where the files go";
        QDropEvent dropped(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        EXPECT_FALSE(panel->dropFrame()->isVisible());
        settle();
    }

private:
    int m_made = 0;
};

} // namespace

// With nothing stored, the place comes from the work area. On one of 1920x1040 at the origin, x is
// (1920 - 540) / 2 = 690 and y is 1040 - 416 - 21 = 603.
TEST_F(QuickAccessPanelTest, TheFirstShowIsBottomCentreAndIsSaved)
{
    QDialogQuickAccess *panel = showPanel();
    const QRect area = workArea();
    EXPECT_EQ(panel->size(), QSize(540, 416));
    EXPECT_EQ(panel->pos(), QPoint(area.left() + (area.width() - 540) / 2, area.top() + area.height() - 416 - 21));
    EXPECT_EQ(panel->pageStack()->currentIndex(), QDialogQuickAccess::PageEmpty);
    EXPECT_TRUE(panel->isActiveWindow());
    EXPECT_EQ(QSettingManager::instance()->frequentGeometry(), panel->geometry());
    // Qt::Tool is made of several bits, some shared with other window types. Comparing with the
    // whole value proves that all of them are set, which a test for non-zero would not.
    EXPECT_EQ(panel->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::Tool), Qt::WindowStaysOnTopHint | Qt::Tool);

    // Moved, hidden and shown again: where the user left it.
    panel->move(20, 30);
    panel->hide();
    EXPECT_EQ(QSettingManager::instance()->frequentGeometry(), QRect(20, 30, 540, 416));
    panel->showPanel();
    EXPECT_EQ(panel->pos(), QPoint(20, 30));

    // A new process starts where the last one left it.
    QDialogQuickAccess::resetInstanceForTests();
    // The settings object is dropped as well, so that the place has to come from storage and not
    // from a value kept in memory.
    QSettingManager::resetInstanceForTests();
    EXPECT_EQ(showPanel()->pos(), QPoint(20, 30));
}

// The place of a stored rectangle is used as it is, but its size only if the manual-size flag is
// set too. Without the flag, 600x450 is ignored and the empty panel keeps 540x416.
TEST_F(QuickAccessPanelTest, AStoredRectangleGivesThePlaceAndASizeByHandTheSize)
{
    QSettingManager::instance()->setFrequentGeometry(QRect(50, 40, 600, 450));
    QDialogQuickAccess *panel = showPanel();
    EXPECT_EQ(panel->pos(), QPoint(50, 40));
    EXPECT_FALSE(panel->isManualSize());
    EXPECT_EQ(contentSize(panel), QSize(524, 400)) << "the height follows the tiles";

    // The old panel goes first, because a panel writes its own rectangle to this same setting when
    // it hides.
    QDialogQuickAccess::resetInstanceForTests();
    QSettingManager::instance()->setFrequentManualSize(true);
    QSettingManager::instance()->setFrequentGeometry(QRect(60, 40, 600, 450));
    panel = showPanel();
    EXPECT_TRUE(panel->isManualSize());
    EXPECT_EQ(panel->pos(), QPoint(60, 40));
    EXPECT_EQ(contentSize(panel), QSize(584, 434));
    addPrograms(12);
    settle();
    EXPECT_EQ(contentSize(panel), QSize(584, 434)) << "sized by hand: tiles do not change it";

    // A rectangle too narrow is not used, and the manual flag with it.
    QDialogQuickAccess::resetInstanceForTests();
    // The manual flag is still set from above, so the panel itself has to drop it together with
    // the rectangle. The stored x of 60 goes too, and the panel is centred with its usual width of
    // 540.
    QSettingManager::instance()->setFrequentGeometry(QRect(60, 40, 261, 450));
    panel = showPanel();
    EXPECT_FALSE(panel->isManualSize());
    EXPECT_EQ(panel->x(), workArea().left() + (workArea().width() - 540) / 2);
}

TEST_F(QuickAccessPanelTest, TheHeightFollowsTheTilesAndStaysOnTheScreen)
{
    QDialogQuickAccess *panel = showPanel();
    addPrograms(10);
    settle();
    EXPECT_EQ(panel->applicationLayout()->count(), 10);
    // Five tiles fit in a row at this width, so ten programs make two rows, which still fit in the
    // height of the empty panel.
    EXPECT_EQ(contentSize(panel), QSize(524, 400));
    addPrograms(5);
    addFolders(5);
    settle();
    EXPECT_EQ(contentSize(panel), QSize(524, 558));
    // The panel first stands with its bottom 21 px above the end of the work area. The content has
    // grown by 158, from 400 to 558, so the top has to move up.
    EXPECT_LE(panel->geometry().bottom(), workArea().bottom());
    EXPECT_EQ(panel->applicationCountLabel()->text(), QStringLiteral("15 项"));
    EXPECT_EQ(panel->folderCountLabel()->text(), QStringLiteral("5 项"));
}

TEST_F(QuickAccessPanelTest, AResizeByHandIsKept)
{
    QDialogQuickAccess *panel = showPanel();
    panel->resize(600, 480);
    // The strip's signal stands in for a resize with the mouse. The flag and the stored size are
    // read right after it with no settle(), so the panel has to handle it at once.
    emit panel->helper()->strip(7)->sigSizeChanged(panel->size());
    EXPECT_TRUE(panel->isManualSize());
    EXPECT_TRUE(QSettingManager::instance()->frequentManualSize());
    EXPECT_EQ(QSettingManager::instance()->frequentGeometry().size(), QSize(600, 480));
    addFolders(3);
    settle();
    EXPECT_EQ(panel->size(), QSize(600, 480));
}

// The pin changes the result only for losing activation; Escape, the close button and the hot key
// hide a pinned panel too.
TEST_F(QuickAccessPanelTest, WhatHidesThePanelAndThePin)
{
    struct Case
    {
        const char *what;
        bool pinned;
        bool hides;
        std::function<void(QDialogQuickAccess *)> act;
    };
    const auto escape = [](QDialogQuickAccess *p) { QTest::keyClick(p, Qt::Key_Escape); };
    QWidget other;
    other.setGeometry(10, 10, 100, 100);
    // Another window really has to become active, since the panel reacts to its own loss of
    // activation. The 200 ms matter for the pinned row as well: a check made too early would find
    // the panel visible whatever it did later.
    const auto deactivate = [&other](QDialogQuickAccess *p) {
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&other] { return other.isActiveWindow(); }, 2000));
        settle();
        EXPECT_FALSE(p->isActiveWindow());
        QTest::qWait(200); // the panel decides once the activation has settled
    };
    const auto closeButton = [](QDialogQuickAccess *p) { p->closeButton()->click(); };
    const auto titleClose = [](QDialogQuickAccess *p) { emit p->helper()->sigTitlebarBtnClicked(16); };
    const Case cases[] = {
        {"Escape", false, true, escape},
        {"Escape while pinned", true, true, escape},
        {"losing activation", false, true, deactivate},
        {"losing activation while pinned", true, false, deactivate},
        {"the close button", true, true, closeButton},
        {"the title bar's close request", false, true, titleClose},
        {"the hot key again", true, true, [](QDialogQuickAccess *p) { p->togglePanel(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDialogQuickAccess *panel = showPanel();
        EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->isActiveWindow(); }, 2000)) << c.what;
        // The button toggles and the pin may carry over from the row before, so it is clicked only
        // when it differs.
        if (panel->isPinned() != c.pinned)
            panel->pinButton()->click();
        // A panel already hidden would let the rows that expect hiding pass without the action
        // doing anything.
        ASSERT_TRUE(panel->isVisible()) << c.what;
        c.act(panel);
        EXPECT_EQ(panel->isHidden(), c.hides) << c.what;
    }

    QDialogQuickAccess *panel = showPanel();
    struct Look
    {
        const char *tooltip;
        const char *footer;
    };
    // The rows above may leave the pin on. Starting unpinned fixes what the clicks below do: the
    // first pins, the second unpins, so the order of looks matters.
    if (panel->isPinned())
        panel->pinButton()->click();
    const Look looks[] = {{"取消固定 · 失焦自动隐藏", "Esc 关闭 · 已固定 · 可拖入添加"},
                          {"固定 · 失焦不隐藏，方便拖入", "Esc 关闭 · 固定后可拖入添加"}};
    for (const Look &look : looks) {
        SCOPED_TRACE(look.tooltip);
        panel->pinButton()->click();
        EXPECT_EQ(panel->pinButton()->toolTip(), QString::fromUtf8(look.tooltip));
        EXPECT_EQ(panel->footerLabel()->text(), QString::fromUtf8(look.footer));
    }
}

TEST_F(QuickAccessPanelTest, TheHotKeyHintFollowsTheSetting)
{
    QDialogQuickAccess *panel = showPanel();
    EXPECT_EQ(panel->headerHotkeyLabel()->text(), QStringLiteral("  Alt+X  "));
    EXPECT_EQ(panel->emptyHotkeyLabel()->text(), QStringLiteral("  Alt+X  "));
    QSettingManager::instance()->setFrequentPanelShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Q")));
    EXPECT_EQ(panel->headerHotkeyLabel()->text(), QStringLiteral("  Ctrl+Shift+Q  "));
    EXPECT_EQ(panel->emptyHotkeyLabel()->text(), QStringLiteral("  Ctrl+Shift+Q  "));
}

TEST_F(QuickAccessPanelTest, DroppedFoldersAndProgramsBecomeTiles)
{
    QDialogQuickAccess *panel = showPanel();
    QSignalSpy dropped(panel, &QDialogQuickAccess::sigDropFiles);
    const QString folder = makeFolder(QStringLiteral("Work"));
    const QString program = makeProgram(QStringLiteral("bin/backup"));
    const QString launcher = makeLauncher(QStringLiteral("editor.desktop"), QStringLiteral("Editor"));
    const QString text = makeFile(QStringLiteral("notes.txt"));
    drop(panel, {text, program, folder, launcher});

    ASSERT_EQ(dropped.size(), 1);
    QStringList sorted{text, program, folder, launcher};
    // The signal carries the paths sorted, not in the order they were dropped.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(dropped.at(0).at(0).toStringList(), sorted);
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionFolders)), QStringList{QStringLiteral("Work")});
    // The two are the program and the .desktop launcher. The text file is refused and reported
    // without holding back the other three.
    EXPECT_EQ(panel->sectionTiles(FrequentSectionApps).size(), 2);
    EXPECT_EQ(panel->pageStack()->currentIndex(), QDialogQuickAccess::PageContent);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.first(), QStringLiteral("1 个文件添加失败！"));
    EXPECT_EQ(boxes.details.first(), QStringLiteral("只允许添加应用或文件夹。"));
    EXPECT_EQ(boxes.titles.first(), QStringLiteral("添加快捷访问"));
    EXPECT_EQ(boxes.flags.first(), 0x40);

    // The same folder again: still one tile, and nothing to say.
    drop(panel, {folder});
    EXPECT_EQ(panel->sectionTiles(FrequentSectionFolders).size(), 1);
    // The recorded boxes add up over the whole test, so a size still 1 means the second drop
    // opened none.
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(QFrequentManager::instance()->count(), 3);
}

TEST_F(QuickAccessPanelTest, DropsOfNoLocalFilesAreRefused)
{
    QDialogQuickAccess *panel = showPanel();
    QMimeData mime;
    mime.setText(QStringLiteral("plain words"));
    mime.setUrls({QUrl(QStringLiteral("https://example.com/a"))});
    // The mime data does hold a URL, so having URLs is not enough: one must be a local file. The
    // refusal comes at the enter, before any drop.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(panel->dropFrame()->isVisible());
}

TEST_F(QuickAccessPanelTest, TheEmptyPagesButtonsAddThroughFileDialogs)
{
    QDialogQuickAccess *panel = showPanel();
    const QString program = makeProgram(QStringLiteral("bin/tool"));
    const QString folder = makeFolder(QStringLiteral("Photos"));
    QList<filedialogs::Kind> asked;
    QStringList answers{program, QString(), folder};
    // Replies are handed out in order, one for each dialog. takeFirst() needs a list that is not
    // empty, so three dialogs are the limit here.
    filedialogs::setAnswer([&](filedialogs::Kind kind, const QString &caption, const QString &, const QString &) {
        asked.append(kind);
        EXPECT_EQ(caption, QStringLiteral("添加快捷访问"));
        return answers.takeFirst();
    });
    panel->slotBtnAddAppClicked();
    panel->slotBtnAddDirClicked(); // cancelled
    panel->slotBtnAddDirClicked();
    settle();
    // Three dialogs were asked for but only two tiles appear: the cancelled one is recorded and
    // adds nothing.
    EXPECT_EQ(asked, (QList<filedialogs::Kind>{filedialogs::Kind::OpenFile, filedialogs::Kind::ExistingDirectory,
                                               filedialogs::Kind::ExistingDirectory}));
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionApps)), QStringList{QStringLiteral("tool")});
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionFolders)), QStringList{QStringLiteral("Photos")});
    EXPECT_TRUE(panel->isVisible());
}
