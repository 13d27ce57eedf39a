// The quick-access tile: caption, renaming in place, clicks and pointer
// states, its painting (background, selection, disabled look, drop marks),
// the icons of tools and special items, and the rubber band's look.

#include "tests/support/Screenshots.h"
#include "tests/tools/QuickAccessTestUtil.h"
#include "widgets/SelectionRubberBandStyle.h"

#include "widgets/QLineEditKx.h"

#include <QPainter>
#include <QRubberBand>
#include <QSignalSpy>
#include <QStyleOptionRubberBand>

#include <cmath>
#include <memory>

using quickaccess::QQuickItem;

namespace {

// Drives single tiles without a panel: each test builds one from plain item data, sends it key,
// mouse or focus events or calls its setters, then checks the tile's state, its signals or
// rendered pixels. Pixel checks use fixed positions in the 92 x 78 tile, so a change to its size
// or layout moves what they probe. The last test needs no tile and draws the rubber band style
// straight into images. Tiles belong to the test body and are gone before the fixture's TearDown
// resets the store and settings.
class QuickAccessTileTest : public testsupport::QuickAccessFixture
{
protected:
    // The default of -1 for both ids stands for neither a special item nor a tool. The tile has no
    // parent, so the returned pointer is its sole owner. The wait uses EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    std::unique_ptr<QQuickItem> makeTile(const QString &name, const QString &oriName, int specialType = -1,
                                         int clientId = -1)
    {
        QFrequentData data;
        data.name = name;
        data.oriName = oriName;
        data.specialType = specialType;
        data.clientId = clientId;
        data.index = 1;
        auto tile = std::make_unique<QQuickItem>(nullptr, data);
        tile->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tile.get()));
        return tile;
    }
    // Tells a drop mark from the tile's pale backgrounds mainly by red: the frame colour #597FD6
    // has red 89 and blue 214 and passes, while the normal background #F8F9FC has red 248 and
    // fails.
    static bool isStrongMark(const QColor &c) { return c.alpha() > 200 && c.blue() > 200 && c.red() < 120; }
};

// Dark caption pixels in the caption rows: their leftmost and rightmost column.
QPair<int, int> captionExtent(const QImage &image)
{
    // These start values let the first dark pixel win both comparisons. An image without any gives
    // {width, -1}, a left bound greater than the right one.
    int left = image.width();
    int right = -1;
    for (int y = 54; y <= 69; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160 && qAlpha(image.pixel(x, y)) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

TEST_F(QuickAccessTileTest, AnUnnamedTileShowsAndRenamesToTheFilesName)
{
    auto tile = makeTile(QString(), QStringLiteral("report"));
    EXPECT_EQ(tile->size(), QSize(92, 78));
    EXPECT_EQ(tile->captionText(), QStringLiteral("report"));
    EXPECT_EQ(tile->toolTip(), QStringLiteral("report"));
    QSignalSpy renamed(tile.get(), &QQuickItem::sigRenameFile);

    QTest::keyClick(tile.get(), Qt::Key_F2);
    ASSERT_TRUE(tile->isRenaming());
    QLineEditKx *editor = tile->renameEditor();
    EXPECT_TRUE(editor->isVisible());
    // The editor spans columns 2 to 89 and rows 51 to 74, which leaves 2 px free on both sides and
    // 3 px below it in the 92 x 78 tile.
    EXPECT_EQ(editor->geometry(), QRect(2, 51, 88, 24));
    EXPECT_EQ(editor->text(), QStringLiteral("report"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("report"));
    // Enter at once: "report" differs from the empty name.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(tile->isRenaming());
    EXPECT_FALSE(editor->isVisible());
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), QStringLiteral("report"));
    EXPECT_EQ(tile->itemData().name, QStringLiteral("report"));
}

TEST_F(QuickAccessTileTest, RenamingEndsWithoutASignalForAnEmptyOrUnchangedName)
{
    auto tile = makeTile(QStringLiteral("工程"), QStringLiteral("projects"));
    QSignalSpy renamed(tile.get(), &QQuickItem::sigRenameFile);
    tile->setRenaming(true);
    tile->renameEditor()->clear();
    QTest::keyClick(tile->renameEditor(), Qt::Key_Enter);
    EXPECT_FALSE(tile->isRenaming());
    // Second round: Escape must leave the editor open, so the Return after it is what ends this
    // round. The test types nothing in between, hence no signal.
    tile->setRenaming(true);
    QTest::keyClick(tile->renameEditor(), Qt::Key_Escape); // no cancel key
    EXPECT_TRUE(tile->isRenaming());
    QTest::keyClick(tile->renameEditor(), Qt::Key_Return);
    EXPECT_TRUE(renamed.isEmpty());
    EXPECT_EQ(tile->captionText(), QStringLiteral("工程"));

    // Leaving the editor commits.
    QWidget other;
    other.show();
    tile->activateWindow();
    tile->setRenaming(true);
    tile->renameEditor()->setText(QStringLiteral("新名字"));
    // The event is built and sent by hand, so the commit does not depend on the platform really
    // moving the focus to the other window. sendEvent returns after delivery, and the result can
    // be checked at once.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(tile->renameEditor(), &focusOut);
    EXPECT_FALSE(tile->isRenaming());
    // The spy has been counting since the top of the test, so exactly one signal also confirms
    // that the two earlier rounds sent none.
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(tile->captionText(), QStringLiteral("新名字"));
}

TEST_F(QuickAccessTileTest, ClicksAndPointerStates)
{
    auto tile = makeTile(QStringLiteral("a"), QString());
    QSignalSpy clicked(tile.get(), &QQuickItem::sigClicked);
    const QPoint inside(40, 40);

    QTest::mouseMove(tile.get(), inside);
    EXPECT_EQ(tile->pointerState(), QQuickItem::PointerHover);
    QTest::mousePress(tile.get(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(tile->pointerState(), QQuickItem::PointerPressed);
    QTest::mouseRelease(tile.get(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(tile->pointerState(), QQuickItem::PointerNormal);

    // Pressed inside, released outside: no click, and the pressed look stays
    // until the pointer leaves.
    QTest::mousePress(tile.get(), Qt::LeftButton, {}, inside);
    // x = 200 lies well beyond the 92 px wide tile. The spy's count is cumulative: staying at 1
    // means that this release added no click to the earlier one.
    QTest::mouseRelease(tile.get(), Qt::LeftButton, {}, QPoint(200, 40));
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(tile->pointerState(), QQuickItem::PointerPressed);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tile.get(), &leave);
    EXPECT_EQ(tile->pointerState(), QQuickItem::PointerNormal);

    // The right button: the normal look again, no click.
    QTest::mousePress(tile.get(), Qt::RightButton, {}, inside);
    EXPECT_EQ(tile->pointerState(), QQuickItem::PointerPressed);
    QTest::mouseRelease(tile.get(), Qt::RightButton, {}, inside);
    EXPECT_EQ(tile->pointerState(), QQuickItem::PointerNormal);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(QuickAccessTileTest, Painting)
{
    auto tile = makeTile(QString(), QStringLiteral("a rather long caption that cannot fit"));
    QImage image = testsupport::renderWidget(tile.get());
    testsupport::saveScreenshot(image, "quickaccess-tile-long.png");
    EXPECT_EQ(image.pixelColor(10, 40), QColor(QStringLiteral("#F8F9FC")));
    EXPECT_EQ(qAlpha(image.pixel(0, 40)), 0) << "the left column stays free";
    const auto extent = captionExtent(image);
    // The caption may use columns 3 to 88, which are exactly the 86 px: 3 + 86 - 1 = 88.
    EXPECT_GE(extent.first, 3);
    EXPECT_LE(extent.second, 88) << "cut at 86 px";

    tile->setName(QStringLiteral("短"));
    image = testsupport::renderWidget(tile.get());
    const auto shortExtent = captionExtent(image);
    // 46 is half of the tile's 92 px. The tolerance of 3 is there because a glyph's dark pixels
    // need not sit evenly within its advance width.
    EXPECT_NEAR((shortExtent.first + shortExtent.second) / 2.0, 46, 3) << "centred";

    tile->setSelected(true);
    image = testsupport::renderWidget(tile.get());
    EXPECT_EQ(image.pixelColor(10, 40), QColor(QStringLiteral("#E5EDFF")));
    // Column 1 belongs to the selection's frame, column 10 to its fill. rgb() reports an opaque
    // value, so the frame is compared by colour alone, whatever its alpha.
    EXPECT_EQ(image.pixelColor(1, 40).rgb(), QColor(QStringLiteral("#597FD6")).rgb());
    tile->setSelected(false);

    tile->setPointerState(QQuickItem::PointerHover);
    EXPECT_EQ(testsupport::renderWidget(tile.get()).pixelColor(10, 40), QColor(QStringLiteral("#F0F4FF")));
    tile->setPointerState(QQuickItem::PointerNormal);

    // Drop side 3: a bracket along the top edge, its arms 10 px down both sides.
    tile->setDropSide(3);
    image = testsupport::renderWidget(tile.get());
    testsupport::saveScreenshot(image, "quickaccess-tile-drop-top.png");
    for (int x : {2, 46, 90})
        EXPECT_TRUE(isStrongMark(image.pixelColor(x, 1))) << x;
    // The left arm is strong near the top edge but no longer at row 9. Rows 20 and 40 must match
    // because both lie past the 10 px arm and show the plain tile. The right arm is only compared
    // with the background beside it.
    EXPECT_TRUE(isStrongMark(image.pixelColor(1, 2)));
    EXPECT_FALSE(isStrongMark(image.pixelColor(1, 9)));
    EXPECT_NE(image.pixelColor(91, 8), image.pixelColor(80, 8)) << "the right arm";
    EXPECT_EQ(image.pixelColor(1, 20), image.pixelColor(1, 40)) << "no mark below the arms";
    EXPECT_FALSE(isStrongMark(image.pixelColor(46, 77))) << "nothing at the bottom";
    tile->setDropSide(0);

    tile->setEnabled(false);
    image = testsupport::renderWidget(tile.get());
    EXPECT_EQ(qAlpha(image.pixel(10, 40)), 0) << "no background when disabled";
    const auto dim = captionExtent(image);
    Q_UNUSED(dim);
    // At 60 % opacity a fully covered pixel has an alpha of about 153 (0.6 * 255), just under the
    // limit of 160. This works only because the disabled tile has no background, which would
    // otherwise fill these rows with opaque pixels.
    bool faded = true;
    for (int y = 54; y <= 69; ++y)
        for (int x = 0; x < 92; ++x)
            if (qAlpha(image.pixel(x, y)) > 160)
                faded = false;
    EXPECT_TRUE(faded) << "the caption is painted at 60 %";
}

TEST_F(QuickAccessTileTest, ToolsAndSpecialItemsDrawTheirOwnIcons)
{
    // The big-file finder of the tool box, drawn in its accent colour #C26401.
    auto tool = makeTile(QStringLiteral("大文件查找"), QString(), -1, 3);
    // makeTile sets no icon, so one found here was supplied by the tile itself from the client id.
    EXPECT_FALSE(tool->itemData().icon.isNull());
    const QImage image = testsupport::renderWidget(tool.get());
    bool accent = false;
    // Scans a 36 x 36 square centred across the tile, as (92 - 36) / 2 = 28, and stops at the
    // first match. The accent has red 194 and blue 1; the pale background fails on its blue of
    // 252.
    for (int y = 11; y < 47 && !accent; ++y)
        for (int x = 28; x < 64 && !accent; ++x)
            accent = image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).blue() < 60;
    EXPECT_TRUE(accent) << "drawn in the tool's accent colour";

    for (int type : {1, 2, 3})
        EXPECT_FALSE(makeTile(QString(), QString(), type)->itemData().icon.isNull()) << type;
    // An unknown special type or client id must leave the icon null instead of borrowing another
    // one.
    EXPECT_TRUE(makeTile(QString(), QString(), 9)->itemData().icon.isNull());
    EXPECT_TRUE(makeTile(QStringLiteral("unknown tool"), QString(), -1, 42)->itemData().icon.isNull());
}

TEST_F(QuickAccessTileTest, TheRubberBandsFrameIsOneDevicePixelPerScale)
{
    SelectionRubberBandStyle style;
    EXPECT_EQ(style.styleHint(QStyle::SH_RubberBand_Mask), 0);
    const QColor band = SelectionRubberBandStyle::bandColor();
    struct Case
    {
        double ratio;
        int frame;
    };
    for (const Case c : {Case{1.0, 1}, Case{1.5, 2}, Case{2.0, 2}}) {
        QImage image(int(40 * c.ratio), int(40 * c.ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionRubberBand option;
        option.rect = QRect(4, 4, 20, 20);
        option.shape = QRubberBand::Rectangle;
        style.drawControl(QStyle::CE_RubberBand, &option, &painter);
        painter.end();
        // Logical positions become device pixels here. At ratio 1.5 the band's left edge is 4 *
        // 1.5 = 6 and its middle 14 * 1.5 = 21, so columns 6 and 7 are frame, column 8 is fill and
        // column 5 stays transparent.
        const int left = int(std::lround(4 * c.ratio));
        const int middle = int(std::lround(14 * c.ratio));
        for (int i = 0; i < c.frame; ++i)
            EXPECT_EQ(image.pixelColor(left + i, middle).rgba(), band.rgba()) << c.ratio << " column " << i;
        const QColor inside = image.pixelColor(left + c.frame, middle);
        EXPECT_EQ(inside.alpha(), 85) << c.ratio;
        EXPECT_EQ(qAlpha(image.pixel(left - 1, middle)), 0) << c.ratio;
    }
}
