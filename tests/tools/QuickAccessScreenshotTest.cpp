// Pictures of the quick-access panel: empty, with tiles in both sections,
// and a tile's states. With NORVO_SCREENSHOT_DIR set they are written there.

#include "tests/support/Screenshots.h"
#include "tests/tools/QuickAccessTestUtil.h"

#include <QImage>

namespace {

// Renders the whole panel to images in three situations: without entries, filled in both sections,
// and after its fix button's slot has run. Entries go in through the store rather than the panel,
// and events are flushed before the page index and the tiles are read. Apart from the page index
// nothing is asserted here; the pictures are left for a person to look at.
class QuickAccessScreenshotTest : public testsupport::QuickAccessFixture
{};

} // namespace

TEST_F(QuickAccessScreenshotTest, EmptyAndFilledPanel)
{
    QDialogQuickAccess *panel = showPanel();
    QImage shot = testsupport::renderWidget(panel, QColor(0x5A, 0x6A, 0x80));
    testsupport::saveScreenshot(shot, "quickaccess-empty.png");
    EXPECT_EQ(panel->pageStack()->currentIndex(), QDialogQuickAccess::PageEmpty);

    QFrequentManager *store = QFrequentManager::instance();
    for (const char *name : {"Documents", "Downloads", "Pictures with a very long folder name"})
        store->addPathItem(QString(), makeFolder(QString::fromLatin1(name)), 1);
    store->addPathItem(QString(), makeLauncher(QStringLiteral("editor.desktop"), QStringLiteral("文本编辑器")), 0);
    store->addPathItem(QString(), makeProgram(QStringLiteral("bin/backup")), 0);
    store->addSpecialItem(FrequentSpecialComputer, QStringLiteral("此电脑"), 0);
    store->addSpecialItem(FrequentSpecialControlPanel, QStringLiteral("控制面板"), 0);
    settle();
    EXPECT_EQ(panel->pageStack()->currentIndex(), QDialogQuickAccess::PageContent);
    // Seven entries were added above, so indexes 1 to 3 lie inside the tile list. Each tile gets a
    // different state directly, so that one picture shows selection, drop side and pointer state
    // together.
    panel->tiles().at(1)->setSelected(true);
    panel->tiles().at(2)->setDropSide(2);
    panel->tiles().at(3)->setPointerState(1);
    settle();
    shot = testsupport::renderWidget(panel, QColor(0x5A, 0x6A, 0x80));
    testsupport::saveScreenshot(shot, "quickaccess-tiles.png");
    panel->slotBtnFixClicked();
    settle();
    shot = testsupport::renderWidget(panel, QColor(0x5A, 0x6A, 0x80));
    testsupport::saveScreenshot(shot, "quickaccess-pinned.png");
}
