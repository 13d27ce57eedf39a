/*
 * Exercises how a card item measures itself, paints itself, captions its file, styles its rename
 * editor and loads images, mostly by rendering and reading pixels back. The fixture's helpers
 * build a file record and paint an item into a transparent image; tests then probe single pixels
 * or compare two whole images. Sizes come from the desktop icon size setting, which is shared
 * state, so expected numbers such as 78 x 84 depend on the step in force. Colours come from
 * accents the test sets, or from a skin applied before painting.
 */
#include "cards/skins/QSkinManager.h"
#include "cards/views/CardItemMetrics.h"
#include "cards/views/QCardItem.h"
#include "core/ImageHelpers.h"
#include "tests/cards/CardsTestFixture.h"
#include "tests/support/LargePng.h"
#include "widgets/QLineEditKx.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

class CardItemTest : public CardsTest
{
protected:
    // Distinct alphas on a red accent, so that a pixel tells which one filled it.
    std::array<SkinColor, 6> accents() const
    {
        // Painted alpha is 255 times the factor, rounded: .14 gives 36, .2 gives 51, .25 gives 64,
        // .31 gives 79 and .52 gives 133. No two coincide, so keep them distinct when changing
        // one, or the background tests can no longer tell the entries apart.
        std::array<SkinColor, 6> a{};
        const float alphas[6] = {1.0f, .14f, .2f, .25f, .52f, .31f};
        for (int i = 0; i < 6; ++i)
            a[size_t(i)] = SkinColor{255, 0, 0, alphas[i]};
        return a;
    }

    QFileData document(const QString &name = QStringLiteral("报告")) const
    {
        // The record is filled in by hand and no file is created at the path. The base name has no
        // suffix and the suffix keeps its dot, which is what the caption test relies on to get
        // "报告.docx".
        QFileData d;
        d.path = QStringLiteral("/tmp/") + name + QStringLiteral(".docx");
        d.baseName = name;
        d.suffix = QStringLiteral(".docx");
        QPixmap icon(48, 48);
        icon.fill(Qt::blue);
        d.icon = icon;
        return d;
    }

    // Style 0 is painted at the tile size, another style as a row 245 px wide. The image starts
    // fully transparent, so an alpha read back from it comes from the item's own painting and not
    // from a backdrop.
    QImage paint(QCardItem &item, const QFileData &data, bool selected, bool hovered, int drop = 0,
                 bool editing = false, bool showExt = false, int special = 0) const
    {
        const QSize size =
            item.itemStyle() == 0 ? QCardItem::metrics().tile : QSize(245, QCardItem::metrics().rowHeight);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        item.paintRow(&p, QRect(QPoint(), size), data, special, selected, hovered, showExt, drop, editing);
        return image;
    }
};

} // namespace

TEST_F(CardItemTest, MetricsBySizeStep)
{
    // Comparing addresses shows that an out-of-range step shares the very entry of step 4 instead
    // of getting a copy. Step -1 falls back to the same tile size.
    const CardItemMetrics &out = CardItemMetrics::forSize(12);
    const CardItemMetrics &four = CardItemMetrics::forSize(4);
    EXPECT_EQ(&out, &four);
    EXPECT_EQ(four.tile, QSize(78, 84));
    EXPECT_EQ(four.iconSideIcon, 48);
    EXPECT_EQ(four.captionPixelSize, 12);
    EXPECT_EQ(CardItemMetrics::forSize(-1).tile, QSize(78, 84));
    EXPECT_EQ(CardItemMetrics::forSize(0).tile, QSize(58, 64));
    EXPECT_EQ(CardItemMetrics::forSize(9).rowHeight, 46);
    EXPECT_EQ(CardItemMetrics::forSize(7).marginsList, QMargins(10, 0, 12, 10));

    // The setting is written before the item is built, since the size expected next is that of
    // step 0. Later the test changes the setting and calls the slot itself, and the row height
    // follows from 28 to 46.
    QSettingManager::instance()->setDeskIconSize(0);
    QCardItem tile(0);
    tile.setItemStyle(0);
    EXPECT_EQ(tile.size(), QSize(58, 64));
    tile.setItemStyle(1);
    EXPECT_EQ(tile.size(), QSize(245, 28));
    QSettingManager::instance()->setDeskIconSize(9);
    tile.slotIconSizeChanged(9);
    EXPECT_EQ(tile.height(), 46);
}

TEST_F(CardItemTest, BackgroundBySelectionAndHover)
{
    QCardItem item(0);
    item.setAccentColors(accents());
    // A point left of the icon, above the caption: only the background.
    const QPoint probe(3, 30);
    // The expected alphas are the accents' factors times 255: .31 gives 79, .25 gives 64 and .14
    // gives 36. Selected and hovered together has a colour of its own and is not the two fills
    // laid over each other.
    const struct
    {
        bool selected, hovered;
        int alpha;
    } cases[] = {
        {true, true, 79},
        {true, false, 64},
        {false, true, 36},
        {false, false, 0},
    };
    for (const auto &c : cases) {
        const QImage image = paint(item, document(), c.selected, c.hovered);
        EXPECT_EQ(image.pixelColor(probe).alpha(), c.alpha) << c.selected << c.hovered;
    }
    // A selected item is outlined with the accent at 0.52.
    const QImage selected = paint(item, document(), true, false);
    // The column x = 1 is the left edge of the painted rectangle, which is the item shrunk by 1.
    // The fill alone gives 64 there, so a higher value proves the outline; the exact value is left
    // open because it depends on how the line's edge is blended.
    EXPECT_GT(selected.pixelColor(1, 40).alpha(), 64);
}

TEST_F(CardItemTest, ShortcutArrowSizeAndPlace)
{
    // The expected sizes match a third of the icon's side, rounded down and limited by style. In a
    // tile 32 gives 10, 64 is capped at 16 and 18 is raised to 8; in a row 26 gives 8 and 36 is
    // capped at 10.
    const struct
    {
        int style;
        int side;
        int arrow;
    } cases[] = {
        {0, 48, 16}, {0, 32, 10}, {0, 64, 16}, {0, 18, 8}, {1, 18, 6}, {1, 36, 10}, {1, 26, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        const QRect icon(15, 5, c.side, c.side);
        const QRect a = QCardItem::shortcutArrowRect(icon, c.style);
        EXPECT_EQ(a.size(), QSize(c.arrow, c.arrow)) << c.style << " " << c.side;
        EXPECT_EQ(a.left(), icon.left());
        // QRect::bottom() is the last row inside the rectangle. For a 48 px icon at y = 5 that is
        // 52, so the arrow ends at 51 and, being 16 high, starts at 36.
        EXPECT_EQ(a.bottom(), icon.bottom() - 1);
    }

    QCardItem item(0);
    item.initForSkin(0);
    QFileData link = document();
    link.isLink = true;
    item.hideLinkIcon = false;
    const QImage withArrow = paint(item, link, false, false);
    item.hideLinkIcon = true;
    EXPECT_NE(withArrow, paint(item, link, false, false));
    // With the arrow hidden a link must look exactly like a plain file, so nothing else in the
    // painting may depend on isLink.
    EXPECT_EQ(paint(item, link, false, false), paint(item, document(), false, false));
}

TEST_F(CardItemTest, PlaceholderIconAndCaption)
{
    QCardItem item(0);
    item.initForSkin(0);
    QFileData folder = document(QStringLiteral("资料"));
    folder.isDir = true;
    folder.icon = QPixmap();
    QFileData stock = folder;
    stock.icon = QPixmap::fromImage(stockFolderOrDocumentIcon(true));
    // An icon not loaded yet shows the stock folder.
    EXPECT_EQ(paint(item, folder, false, false), paint(item, stock, false, false));

    // While the rename editor is open the caption is not drawn.
    QFileData unnamed = document(QString());
    // The unnamed record has the same icon and no text, so equal images mean that editing removes
    // the caption and nothing else. The next check guards against a caption that is never drawn,
    // which would make this one pass for nothing.
    EXPECT_EQ(paint(item, document(), false, false, 0, true), paint(item, unnamed, false, false));
    EXPECT_NE(paint(item, document(), false, false), paint(item, unnamed, false, false));

    // Long captions end in an ellipsis within the width minus 5 px; the
    // suffix belongs to the elided text.
    const QFont font = item.font();
    // The available width is 78 - 5 = 73 px. The ellipsis stands at the very end, so a caption
    // that is too long loses its suffix first.
    const QString elided = QCardItem::elidedCaption(QStringLiteral("一个很长很长很长很长的名字.docx"), font, 78);
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(elided), 73);
    item.setItem(document());
    item.showExt = true;
    EXPECT_EQ(item.displayText(), QStringLiteral("报告.docx"));
    // The flag is changed without another setItem(), so displayText() has to follow the current
    // flag and not a text stored earlier.
    item.showExt = false;
    EXPECT_EQ(item.displayText(), QStringLiteral("报告"));
}

TEST_F(CardItemTest, InsertionMarks)
{
    QCardItem item(0);
    item.setAccentColors(accents());
    QFileData blank = document(QString());
    // A transparent 1 x 1 pixmap is used because a null one can be replaced by a stock icon, as
    // for the folder above. With no caption either, the insertion mark is all that leaves pixels.
    blank.icon = QPixmap(1, 1);
    blank.icon.fill(Qt::transparent);
    const QSize tile = QCardItem::metrics().tile;
    // The rectangle painted is the item shrunk by 1.
    const QRect r(1, 1, tile.width() - 2, tile.height() - 2);
    const QImage right = paint(item, blank, false, false, QCardItem::DropRight);
    EXPECT_EQ(right.pixelColor(r.right(), r.center().y()), QColor(255, 255, 255));
    EXPECT_GT(right.pixelColor(r.right() - 5, r.top()).alpha(), 0); // ticks point left
    EXPECT_EQ(right.pixelColor(r.left(), r.center().y()).alpha(), 0);
    const QImage bottom = paint(item, blank, false, false, QCardItem::DropBottom);
    EXPECT_EQ(bottom.pixelColor(r.center().x(), r.bottom()), QColor(255, 255, 255));
    EXPECT_GT(bottom.pixelColor(r.left(), r.bottom() - 5).alpha(), 0); // ticks point up
    // A drop value that stands for no mark, here 9, paints the same as 0.
    EXPECT_EQ(paint(item, blank, false, false, 0), paint(item, blank, false, false, 9));
}

TEST_F(CardItemTest, SpecialItemsHaveNamesIconsAndAPin)
{
    QCardItem item(0);
    item.initForSkin(0);
    const struct
    {
        int id;
        const char *name;
    } specials[] = {
        {QCardItem::SpecialComputer, "此电脑"},
        {QCardItem::SpecialRecycleBin, "回收站"},
        {QCardItem::SpecialControlPanel, "控制面板"},
    };
    for (const auto &s : specials) {
        SCOPED_TRACE(testing::Message() << "case " << &s - specials);
        // The id has to be set first, because applySpecialItem() takes the name, icon and tooltip
        // from it.
        item.setSpecialId(s.id);
        item.applySpecialItem(48);
        EXPECT_EQ(item.item().baseName, QString::fromUtf8(s.name));
        EXPECT_FALSE(item.item().icon.isNull());
        EXPECT_EQ(item.toolTip(), QString::fromUtf8(s.name));
    }
    // The pin reaches above the icon's top edge.
    const QFileData computer = item.item();
    const QImage image = paint(item, computer, false, false, 0, false, false, QCardItem::SpecialComputer);
    // The icon starts at (78 - 48) / 2 + 1 = 16 and y = 6, so its right edge is 63. The scan
    // covers x from 55 to 68 at y = 4, two pixels above the icon, where an unselected item has no
    // background.
    const QRect icon((78 - 48) / 2 + 1, 1 + 5, 48, 48);
    bool pinAbove = false;
    for (int x = icon.right() - 8; x <= icon.right() + 5; ++x)
        pinAbove = pinAbove || image.pixelColor(x, icon.top() - 2).alpha() > 0;
    EXPECT_TRUE(pinAbove);
}

TEST_F(CardItemTest, RenameEditorStyleAndPlace)
{
    QCardItem item(0);
    item.setAccentColors(accents());
    QLineEditKx editor;
    item.styleRenameEditor(&editor);
    EXPECT_EQ(editor.cornerRadius(), 6);
    EXPECT_FALSE(editor.glowEnabled());
    EXPECT_EQ(editor.textColor(), QColor(26, 30, 46));
    EXPECT_EQ(editor.focusBorderColor(), QColor(255, 0, 0));
    // The border and highlight take the accent's red with alphas of their own, 90 and 55, which
    // match none of the factors in accents().
    EXPECT_EQ(editor.borderColor(), QColor(255, 0, 0, 90));
    EXPECT_EQ(editor.alignment(), Qt::AlignCenter);
    EXPECT_EQ(editor.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(editor.palette().color(QPalette::Highlight), QColor(255, 0, 0, 55));
    EXPECT_EQ(editor.font().pixelSize(), 12);

    item.placeRenameEditor(&editor, QRect(10, 20, 78, 84));
    // The tile's editor is inset by 2 px on both sides, so 78 becomes 74, and starts below the
    // icon at 20 + 5 + 4 + 48 = 77. In a row it is centred vertically instead: 100 + (36 - 24) / 2
    // = 106.
    EXPECT_EQ(editor.geometry(), QRect(12, 20 + 5 + 4 + 48, 74, 24));

    QCardItem row(1);
    row.styleRenameEditor(&editor);
    EXPECT_EQ(editor.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    row.placeRenameEditor(&editor, QRect(0, 100, 245, 36));
    EXPECT_EQ(editor.geometry(), QRect(44, 106, 191, 24));
}

// The rename editor of a tile shows the whole name when it fits the card's
// width (it grows from the tile's width), and the name's start when even
// that is too narrow.
TEST_F(CardItemTest, TheRenameEditorShowsTheWholeNameThatFits)
{
    QWidget viewport;
    viewport.resize(240, 300);
    const struct
    {
        const char *name;
        int style;
        bool fits;
    } cases[] = {
        {"新建文件夹 (2)", 0, true},
        {"Quarterly Q3", 0, true},
        {"QQ", 0, true},
        {"新建文件夹 (2)", 1, true},
        {"一个非常非常长的名字，比整张卡片都要宽得多的文件夹名称", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QCardItem item(c.style);
        item.setAccentColors(accents());
        // The editor is a child of the viewport, whose width limits how far it may grow. It is
        // destroyed at the end of each turn, before its parent, which outlives the loop.
        QLineEditKx editor(&viewport);
        item.styleRenameEditor(&editor);
        const QString name = QString::fromUtf8(c.name);
        editor.setText(name);
        // Selecting backwards from the end leaves the cursor at position 0. A line edit scrolls to
        // keep its cursor visible, so a name that is too long then shows its start.
        editor.setSelection(name.size(), -name.size());
        item.placeRenameEditor(&editor, c.style == 0 ? QRect(81, 0, 78, 84) : QRect(0, 0, 240, 36));
        EXPECT_GE(editor.x(), 0);
        EXPECT_LE(editor.geometry().right(), viewport.width() - 1);
        editor.grab(); // lays the text out as it is painted
        const int y = editor.height() / 2;
        EXPECT_EQ(editor.cursorPositionAt(QPoint(1, y)), 0) << "the first character shows";
        if (c.fits)
            EXPECT_EQ(editor.cursorPositionAt(QPoint(editor.width() - 2, y)), name.size()) << "and the last";
    }
}

TEST_F(CardItemTest, LoadScaledImage)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    // This format has no alpha channel, so the transparent bars checked below must be added by the
    // loader.
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(QColor(200, 120, 40));
    ASSERT_TRUE(big.save(photo));
    const QImage fitted = loadScaledImage(photo, QSize(96, 96));
    ASSERT_EQ(fitted.size(), QSize(96, 96));
    // 96 x 72 centred: 12 transparent rows above and below.
    EXPECT_EQ(fitted.pixelColor(48, 11).alpha(), 0);
    EXPECT_EQ(fitted.pixelColor(48, 12).alpha(), 255);
    EXPECT_EQ(fitted.pixelColor(48, 83).alpha(), 255);
    EXPECT_EQ(fitted.pixelColor(48, 84).alpha(), 0);

    const QString icon = dir.filePath(QStringLiteral("icon"));
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(QColor(0, 128, 255));
    ASSERT_TRUE(small.save(icon, "PNG")); // no suffix: the format comes from the contents
    const QImage enlarged = loadScaledImage(icon, QSize(96, 96));
    ASSERT_EQ(enlarged.size(), QSize(96, 96));
    // A small square image is enlarged to fill the whole target, since even the corner pixel has
    // its colour, and is not centred at its own size.
    EXPECT_EQ(enlarged.pixelColor(0, 0), QColor(0, 128, 255));

    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some text, not an image\n");
    f.close();
    // A suffix that promises an image does not help: contents that cannot be decoded give a null
    // image, as a missing file does, and callers have to check for it.
    EXPECT_TRUE(loadScaledImage(text, QSize(96, 96)).isNull());
    EXPECT_TRUE(loadScaledImage(dir.filePath(QStringLiteral("missing.jpg")), QSize(96, 96)).isNull());

    // 81 megapixels in a small file: refused from its header, never decoded.
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    QFile h(huge);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write(testsupport::largeBlackPng(9000, 9000));
    h.close();
    EXPECT_TRUE(loadScaledImage(huge, QSize(96, 96)).isNull());
}
