// Selecting and reordering the quick-access tiles with the mouse: Ctrl+click,
// the rubber band, dragging a tile within its section (drop marks, the other
// section disabled, where it lands, what the store keeps) and what ends a drag.

// Mouse events go through the window as the window system delivers them:
// the pressed tile keeps the mouse, moves carry the held button.
#define QTEST_QPA_MOUSE_HANDLING

#include "cards/QDragItem.h"
#include "tests/tools/QuickAccessTestUtil.h"

#include <QRubberBand>

using quickaccess::QQuickItem;

namespace {

// A test fills the store, shows the panel and then sends mouse events to single tiles or the
// viewport. Results are read on two levels: the order of the tiles in the panel and the JSON
// entries from storedList().
class QuickAccessReorderTest : public testsupport::QuickAccessFixture
{
protected:
    // A panel with `apps` programs a0, a1, ... and `folders` folders f0, f1, ...
    QDialogQuickAccess *panelWith(int apps, int folders)
    {
        for (int i = 0; i < apps; ++i)
            QFrequentManager::instance()->addPathItem(QString(), makeProgram(QStringLiteral("bin/a%1").arg(i)), 0);
        for (int i = 0; i < folders; ++i)
            QFrequentManager::instance()->addPathItem(QString(), makeFolder(QStringLiteral("dirs/f%1").arg(i)), 1);
        return showPanel();
    }
    static QPoint centreIn(QDialogQuickAccess *panel, QWidget *tile)
    {
        return tile->mapTo(panel, tile->rect().center());
    }
    // Presses on `tile`, moves past the drag threshold and on to `to` (panel coordinates).
    void dragTo(QDialogQuickAccess *panel, QQuickItem *tile, const QPoint &to, bool release = true)
    {
        const QPoint start = tile->rect().center();
        QTest::mousePress(tile, Qt::LeftButton, {}, start);
        // Two moves are needed. The first, 15 px, is past the 10 px threshold and starts the drag;
        // the second carries it to the target. mapFrom() gives points well outside the tile, and
        // they go to the tile all the same.
        QTest::mouseMove(tile, start + QPoint(15, 0));
        QTest::mouseMove(tile, tile->mapFrom(panel, to));
        // With release false the button stays down, so that marks and preview can be checked. The
        // caller then has to send the release to the same tile.
        if (release)
            QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->mapFrom(panel, to));
        settle();
    }
    static QList<int> dropSides(QDialogQuickAccess *panel, int section)
    {
        // 0 is no mark, 1 a mark on the side before the tile and 2 one on the side after it.
        QList<int> sides;
        for (QQuickItem *tile : panel->sectionTiles(section))
            sides.append(tile->dropSide());
        return sides;
    }
    QList<int> storedIndexes() const
    {
        QList<int> list;
        // toInt() gives 0 for an entry without an index, so such an entry would look like the
        // first one.
        for (const QJsonValue &v : storedList())
            list.append(v.toObject().value(QStringLiteral("index")).toInt());
        return list;
    }
};

} // namespace

TEST_F(QuickAccessReorderTest, DraggingTheThirdTileOntoTheRightHalfOfTheFifth)
{
    QDialogQuickAccess *panel = panelWith(5, 2);
    QList<QQuickItem *> apps = panel->sectionTiles(FrequentSectionApps);
    ASSERT_EQ(apps.size(), 5);
    const QRect fifth(apps.at(4)->mapTo(panel, QPoint(0, 0)), apps.at(4)->size());
    dragTo(panel, apps.at(2), QPoint(fifth.right() - 15, fifth.center().y()), false);

    EXPECT_TRUE(panel->dragPreview()->isVisible());
    EXPECT_EQ(dropSides(panel, FrequentSectionApps), (QList<int>{0, 0, 0, 0, 2}));
    // dropTarget() holds the row and column of the tile that the dragged one will go in front of.
    // Nothing follows the fifth app, so it is (-1, -1) here; after a drag has been broken off it
    // is (-2, -2).
    EXPECT_EQ(panel->dropTarget(), QPoint(-1, -1));
    for (QQuickItem *folder : panel->sectionTiles(FrequentSectionFolders))
        EXPECT_FALSE(folder->isEnabled()) << "the other section takes no part";
    EXPECT_TRUE(apps.at(0)->isEnabled());

    QTest::mouseRelease(apps.at(2), Qt::LeftButton, {},
                        apps.at(2)->mapFrom(panel, fifth.center() + QPoint(30, 0)));
    settle();
    EXPECT_FALSE(panel->dragPreview()->isVisible());
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionApps)),
              (QStringList{QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a3"), QStringLiteral("a4"),
                           QStringLiteral("a2")}));
    for (QQuickItem *tile : panel->tiles()) {
        EXPECT_TRUE(tile->isEnabled());
        EXPECT_EQ(tile->dropSide(), 0);
    }
    // The drop numbers the whole store anew from 0, apps first and then folders, not just the
    // section that changed.
    EXPECT_EQ(storedIndexes(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(storedNames(),
              (QStringList{QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a3"), QStringLiteral("a4"),
                           QStringLiteral("a2"), QStringLiteral("f0"), QStringLiteral("f1")}));
    EXPECT_TRUE(processes.starts.isEmpty()) << "a drag is no click";
}

TEST_F(QuickAccessReorderTest, DraggingAcrossRows)
{
    QDialogQuickAccess *panel = panelWith(7, 0);
    QList<QQuickItem *> apps = panel->sectionTiles(FrequentSectionApps);
    // The points and marks below hold only with five tiles in a row, so the layout is checked
    // first. row_col is a QPoint with the row in x and the column in y.
    ASSERT_EQ(apps.at(4)->property("row_col").toPoint(), QPoint(0, 4));
    ASSERT_EQ(apps.at(5)->property("row_col").toPoint(), QPoint(1, 0));

    // Onto the left part of the second row's first tile: the last of the
    // first row is marked right, the first of the second row left.
    const QRect sixth(apps.at(5)->mapTo(panel, QPoint(0, 0)), apps.at(5)->size());
    dragTo(panel, apps.at(1), QPoint(sixth.left() + 12, sixth.center().y()), false);
    // The gap between a4 and a5 lies across the row break, so each side of it gets its mark: 2 on
    // a4 and 1 on a5. Dropped there, a1 leaves its place and comes in before a5.
    EXPECT_EQ(dropSides(panel, FrequentSectionApps), (QList<int>{0, 0, 0, 0, 2, 1, 0}));
    EXPECT_EQ(panel->dropTarget(), QPoint(1, 0));
    QTest::mouseRelease(apps.at(1), Qt::LeftButton, {},
                        apps.at(1)->mapFrom(panel, QPoint(sixth.left() + 12, sixth.center().y())));
    settle();
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionApps)),
              (QStringList{QStringLiteral("a0"), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a4"),
                           QStringLiteral("a1"), QStringLiteral("a5"), QStringLiteral("a6")}));

    // Up again, onto the top half of the tile above: marks run vertically.
    apps = panel->sectionTiles(FrequentSectionApps);
    // The list is read again because the old one keeps the old order. Index 1 is now a2 and index
    // 6 is a6, so a6 lands between a0 and a2.
    const QRect second(apps.at(1)->mapTo(panel, QPoint(0, 0)), apps.at(1)->size());
    dragTo(panel, apps.at(6), QPoint(second.center().x(), second.top() + 4), false);
    EXPECT_EQ(dropSides(panel, FrequentSectionApps), (QList<int>{2, 1, 0, 0, 0, 0, 0}));
    QTest::mouseRelease(apps.at(6), Qt::LeftButton, {},
                        apps.at(6)->mapFrom(panel, QPoint(second.center().x(), second.top() + 4)));
    settle();
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionApps)),
              (QStringList{QStringLiteral("a0"), QStringLiteral("a6"), QStringLiteral("a2"), QStringLiteral("a3"),
                           QStringLiteral("a4"), QStringLiteral("a1"), QStringLiteral("a5")}));

    // The order survives a restart.
    QDialogQuickAccess::resetInstanceForTests();
    // The store is reset and loaded before a new panel is shown, so the order can only come from
    // what was saved.
    QFrequentManager::instance()->resetForTests();
    QFrequentManager::instance()->load();
    EXPECT_EQ(captions(showPanel()->sectionTiles(FrequentSectionApps)),
              (QStringList{QStringLiteral("a0"), QStringLiteral("a6"), QStringLiteral("a2"), QStringLiteral("a3"),
                           QStringLiteral("a4"), QStringLiteral("a1"), QStringLiteral("a5")}));
}

TEST_F(QuickAccessReorderTest, APressWithoutADragOpensTheItemAndKeepsTheOrder)
{
    QDialogQuickAccess *panel = panelWith(3, 0);
    const QByteArray before = install.readFile(QStringLiteral("config/frequent.json"));
    QQuickItem *tile = panel->sectionTiles(FrequentSectionApps).at(1);
    const QPoint p = tile->rect().center();
    QTest::mousePress(tile, Qt::LeftButton, {}, p);
    // 8 across and 6 down is a straight distance of exactly 10, still no drag. Their sum is 14, so
    // measuring with manhattanLength() against 10 would start one here and the click would be
    // lost.
    QTest::mouseMove(tile, p + QPoint(8, 6)); // within 10 px
    QTest::mouseRelease(tile, Qt::LeftButton, {}, p + QPoint(8, 6));
    settle();
    EXPECT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(install.readFile(QStringLiteral("config/frequent.json")), before);

    // Dropped back onto itself: nothing moves, nothing is written.
    panel = showPanel();
    tile = panel->sectionTiles(FrequentSectionApps).at(1);
    QTest::mousePress(tile, Qt::LeftButton, {}, p);
    // 20 px start the drag, and coming back to 2 px does not undo it: the release counts as a
    // drop, so no second process is started.
    QTest::mouseMove(tile, p + QPoint(20, 0));
    QTest::mouseMove(tile, p + QPoint(2, 0));
    QTest::mouseRelease(tile, Qt::LeftButton, {}, p + QPoint(2, 0));
    settle();
    EXPECT_EQ(install.readFile(QStringLiteral("config/frequent.json")), before);
    EXPECT_EQ(processes.starts.size(), 1);
}

TEST_F(QuickAccessReorderTest, EscapeDuringADragHidesThePanelAndKeepsTheOrder)
{
    QDialogQuickAccess *panel = panelWith(4, 0);
    const QByteArray before = install.readFile(QStringLiteral("config/frequent.json"));
    QList<QQuickItem *> apps = panel->sectionTiles(FrequentSectionApps);
    dragTo(panel, apps.at(0), centreIn(panel, apps.at(3)), false);
    // The drag has to be running, or the checks after Escape would prove nothing.
    ASSERT_TRUE(panel->dragPreview()->isVisible());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(panel->dragPreview()->isVisible());
    EXPECT_EQ(panel->dropTarget(), QPoint(-2, -2));
    // The button comes up only after the panel is hidden. This late release must not move a0,
    // although it lies over a3.
    QTest::mouseRelease(apps.at(0), Qt::LeftButton, {}, apps.at(0)->mapFrom(panel, centreIn(panel, apps.at(3))));
    settle();
    EXPECT_EQ(
        captions(panel->sectionTiles(FrequentSectionApps)),
        (QStringList{QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}));
    // Hiding through Escape leaves the file as it was, while hidePanel() in the next test does
    // write it.
    EXPECT_EQ(install.readFile(QStringLiteral("config/frequent.json")), before);
}

TEST_F(QuickAccessReorderTest, HidingAtQuitWritesTheOrder)
{
    panelWith(2, 1);
    // Added items are numbered from 1, and hidePanel() writes the order from 0. The change from
    // {1, 2, 3} to {0, 1, 2} shows that it wrote.
    EXPECT_EQ(storedIndexes(), (QList<int>{1, 2, 3}));
    QDialogQuickAccess::instance()->hidePanel();
    EXPECT_EQ(storedIndexes(), (QList<int>{0, 1, 2}));
    // Writing the order must keep the other fields of each entry, so the keys are counted.
    for (const QJsonValue &v : storedList())
        EXPECT_EQ(v.toObject().keys().size(), 8);
}

TEST_F(QuickAccessReorderTest, CtrlClickSelectsAndAPlainClickClears)
{
    QDialogQuickAccess *panel = panelWith(3, 0);
    // Pinned, the panel stays when it loses activation. Hiding clears the selection, so without
    // the pin the checks after the plain click could pass for the wrong reason.
    panel->pinButton()->click();
    QList<QQuickItem *> apps = panel->sectionTiles(FrequentSectionApps);
    QTest::mouseClick(apps.at(0), Qt::LeftButton, Qt::ControlModifier, QPoint(40, 40));
    QTest::mouseClick(apps.at(1), Qt::LeftButton, Qt::ControlModifier, QPoint(40, 40));
    settle();
    EXPECT_TRUE(apps.at(0)->isSelected());
    EXPECT_TRUE(apps.at(1)->isSelected());
    EXPECT_TRUE(processes.starts.isEmpty()) << "Ctrl+click opens nothing";
    // Again: unselected.
    QTest::mouseClick(apps.at(1), Qt::LeftButton, Qt::ControlModifier, QPoint(40, 40));
    EXPECT_FALSE(apps.at(1)->isSelected());
    // a1 is selected once more, so that the plain click on a2 has two tiles to clear.
    QTest::mouseClick(apps.at(1), Qt::LeftButton, Qt::ControlModifier, QPoint(40, 40));

    QTest::mouseClick(apps.at(2), Qt::LeftButton, {}, QPoint(40, 40));
    settle();
    EXPECT_FALSE(apps.at(0)->isSelected());
    EXPECT_FALSE(apps.at(1)->isSelected());
    EXPECT_EQ(processes.starts.size(), 1) << "the plain click opens";
}

TEST_F(QuickAccessReorderTest, TheRubberBandSelectsWhatItTouches)
{
    QDialogQuickAccess *panel = panelWith(4, 0);
    QList<QQuickItem *> apps = panel->sectionTiles(FrequentSectionApps);
    QWidget *viewport = panel->scrollViewport();
    const auto inViewport = [viewport](QWidget *tile, const QPoint &p) { return tile->mapTo(viewport, p); };

    // From the blank spot below the row, up into the first two tiles.
    const QPoint start = inViewport(apps.at(0), QPoint(10, 110));
    const QPoint end = inViewport(apps.at(1), QPoint(30, 40));
    // The press goes to the viewport, since a press on a tile would begin a click or a drag of
    // that tile.
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    EXPECT_TRUE(panel->isRubberBandActive());
    QTest::mouseMove(viewport, end);
    EXPECT_TRUE(panel->rubberBand()->isVisible());
    // The band runs from x 10 in a0 to x 30 in a1 and covers neither fully: touching is enough.
    // The tiles are selected during the move, before the release.
    EXPECT_TRUE(apps.at(0)->isSelected());
    EXPECT_TRUE(apps.at(1)->isSelected());
    EXPECT_FALSE(apps.at(2)->isSelected());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    EXPECT_FALSE(panel->isRubberBandActive());
    EXPECT_FALSE(panel->rubberBand()->isVisible());

    // With Ctrl the earlier selection stays; without it the band starts afresh.
    const QPoint third = inViewport(apps.at(2), QPoint(10, 110));
    const QPoint fourth = inViewport(apps.at(3), QPoint(30, 40));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, third);
    QTest::mouseMove(viewport, fourth);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier, fourth);
    QList<bool> selected;
    for (QQuickItem *tile : apps)
        selected.append(tile->isSelected());
    EXPECT_EQ(selected, (QList<bool>{true, true, true, true}));
    // The same band without Ctrl drops a0 and a1 and leaves only what it touches itself.
    QTest::mousePress(viewport, Qt::LeftButton, {}, third);
    QTest::mouseMove(viewport, fourth);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, fourth);
    selected.clear();
    for (QQuickItem *tile : apps)
        selected.append(tile->isSelected());
    EXPECT_EQ(selected, (QList<bool>{false, false, true, true}));

    // Hiding the panel clears the selection.
    panel->hide();
    for (QQuickItem *tile : apps)
        EXPECT_FALSE(tile->isSelected());
}
