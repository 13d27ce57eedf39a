// Renders the desktop cards to PNG files for looking at them (offscreen):
// every skin on a card over a wallpaper (one file per skin and a sheet of
// all of them), and the item painter in every state, as tiles and as rows,
// at every icon size: card_gallery [output folder].
#include "cards/skins/QSkinManager.h"
#include "cards/views/CardItemMetrics.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardHost.h"
#include "cards/views/QCardItem.h"
#include "cards/views/QCardTitleBar.h"
#include "cards/views/QDialogSkinBase.h"
#include "core/ImageHelpers.h"
#include "core/QSettingManager.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Size of both the wallpaper and the host widget. They have to agree, because renderCard uses a
// card's position in the host as the source rectangle in the wallpaper.
constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;

// A wallpaper: a dusk sky over hills with a few soft lights.
QPixmap makeWallpaper()
{
    QImage image(kScreenW, kScreenH, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kScreenH);
    sky.setColorAt(0, QColor(38, 64, 122));
    sky.setColorAt(0.45, QColor(112, 96, 158));
    sky.setColorAt(0.75, QColor(232, 146, 120));
    sky.setColorAt(1, QColor(250, 198, 140));
    p.fillRect(image.rect(), sky);
    const struct
    {
        int x, y, r;
        QColor c;
    } lights[] = {
        {1450, 720, 260, QColor(255, 214, 150, 170)},
        {300, 200, 380, QColor(120, 180, 255, 90)},
        {900, 500, 300, QColor(255, 150, 190, 70)},
    };
    // Each light fades to its own colour at alpha 0, so only its strength changes towards the
    // edge. Beyond the radius the gradient goes on with that last, fully transparent colour, which
    // is why filling the whole image leaves the rest of the sky as it was.
    for (const auto &l : lights) {
        QRadialGradient g(l.x, l.y, l.r);
        g.setColorAt(0, l.c);
        QColor t = l.c;
        t.setAlpha(0);
        g.setColorAt(1, t);
        p.fillRect(image.rect(), g);
    }
    const QColor hills[] = {QColor(92, 70, 120), QColor(62, 48, 92), QColor(36, 30, 60)};
    // The ridges start at 760, 850 and 940 and are painted from back to front, so each nearer one
    // covers the foot of the one behind.
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        const int base = 760 + i * 90;
        path.moveTo(0, kScreenH);
        path.lineTo(0, base);
        // Each step adds one curve 240 wide. For the first ridge the curve from x = 0 has its
        // control point at (120, 670) and ends at (240, 760); the next has (360, 700) and ends at
        // (480, 790). The last step starts at 1920 and ends at 2160, past the right edge, before
        // the path returns to the bottom corner.
        for (int x = 0; x <= kScreenW; x += 240)
            path.quadTo(x + 120, base - 90 + (i * 37 + x) % 70, x + 240, base + ((x / 240 + i) % 2) * 30);
        path.lineTo(kScreenW, kScreenH);
        p.fillPath(path, hills[i]);
    }
    return QPixmap::fromImage(image);
}

// The host that cards find through QCardHost. It has fixed answers: no clean mode, not pinned, a
// null point for snapping and the generated wallpaper as the desktop picture. It registers itself
// when built, so main creates it before the first card and keeps it until the end. It needs a
// running QApplication, being a widget that holds a pixmap.
class GalleryHost : public QWidget, public QCardHost
{
public:
    GalleryHost()
    {
        resize(kScreenW, kScreenH);
        m_wallpaper = makeWallpaper();
        QCardHost::setInstance(this);
    }
    QPoint snapCardGeometry(QDialogSkinBase *, const QRect &, int) override { return QPoint(); }
    void hideSnapGuides(QDialogSkinBase *) override {}
    bool isCleanMode() const override { return false; }
    bool isPinnedTop() const override { return false; }
    QPixmap desktopPicture() override { return m_wallpaper; }
    const QPixmap &wallpaper() const { return m_wallpaper; }

private:
    QPixmap m_wallpaper;
};

// Sample items with the icon theme's icons.
QList<QFileData> sampleItems(const QString &folder)
{
    struct Sample
    {
        const char *name;
        bool dir;
        bool link;
    };
    // The order matters to StateSheet, which picks entries by position: 0 to 7 for ordinary
    // states, 8 as the link and 9 as the long name. New samples belong at the end.
    const Sample samples[] = {
        {"工作周报.docx", false, false}, {"季度预算.xlsx", false, false},
        {"产品方案.pdf", false, false},  {"项目资料", true, false},
        {"旅行照片.png", false, false},  {"会议录音.mp3", false, false},
        {"演示视频.mp4", false, false},  {"源码备份.zip", false, false},
        {"终端", false, true},           {"一个名字特别特别长的文档以便看到省略号.txt", false, false},
        {"设计稿", true, false},         {"读书笔记.md", false, false},
    };
    QList<QFileData> items;
    for (const Sample &s : samples) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(s.name);
        if (s.dir)
            QDir().mkpath(path);
        else
            QFile(path).open(QIODevice::WriteOnly);
        QFileData d;
        d.path = path;
        d.isDir = s.dir;
        d.isLink = s.link;
        d.baseName = displayFileName(path);
        d.suffix = s.dir ? QString() : fileSuffix(path);
        // The link takes its icon from a fixed system folder, the other samples from their own
        // path.
        d.icon = fileIconPixmap(s.link ? QStringLiteral("/usr/share/applications") : path, 64, 2.0);
        items << d;
    }
    return items;
}

// A card's item area: tiles in a grid, painted through one QCardItem.
class ItemGrid : public QWidget
{
public:
    ItemGrid(const QList<QFileData> &items, QWidget *parent)
        : QWidget(parent)
        , m_items(items)
        , m_painter(new QCardItem(0, this))
    {
        // The QCardItem only lends its painting code here. Left visible, it would appear as a
        // child widget on top of the grid.
        m_painter->hide();
    }
    QCardItem *painter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const CardItemMetrics &m = QCardItem::metrics();
        // At least one column, which also keeps the divisions below from dividing by zero. With a
        // width of 300 and tiles 70 wide, 292 / 70 gives 4 columns, and the 20 pixels left over
        // put the first one at x = 10.
        const int columns = std::max(1, (width() - 8) / m.tile.width());
        const int left = (width() - columns * m.tile.width()) / 2;
        for (int i = 0; i < m_items.size(); ++i) {
            const QRect cell(left + (i % columns) * m.tile.width(), 4 + (i / columns) * m.tile.height(),
                             m.tile.width(), m.tile.height());
            // Tiles are laid out row by row, so once one reaches too low, no later one can lie
            // higher and the loop can end.
            if (cell.bottom() > height())
                break;
            // Item 1 is painted selected and item 2 hovered, in the argument order that paintState
            // uses, so a card shows both looks next to plain tiles.
            m_painter->paintRow(&p, cell, m_items[i], 0, i == 1, i == 2, false, 0, false);
        }
    }

private:
    QList<QFileData> m_items;
    QCardItem *m_painter;
};

// A partition card as the gallery shows it: title bar, separator, item
// grid and bottom bar over the card base.
class GalleryCard : public QDialogSkinBase
{
public:
    GalleryCard(const QString &ini, const QList<QFileData> &items, QWidget *host)
        : QDialogSkinBase(ini, host)
    {
        m_minimumContentSize = QSize(256, 300);
        m_collapsedHeight = 40;
        m_titleBar = new QCardTitleBar(QStringLiteral("桌面 · 文档"), centralContent());
        m_separator = new QLabel(centralContent());
        m_separator->setFixedHeight(1);
        m_grid = new ItemGrid(items, centralContent());
        m_bottomBar = new QCardBottomBar(centralContent());
        auto *layout = new QVBoxLayout(centralContent());
        layout->setSpacing(0);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(m_titleBar, 0, Qt::AlignTop);
        layout->addWidget(m_separator);
        layout->addWidget(m_grid, 1);
        layout->addWidget(m_bottomBar, 0, Qt::AlignBottom);
        m_titleBar->setState(true, false);
    }

    // Changes the skin through the slot of the base class instead of calling applySkinColors,
    // which covers just the parts that this class adds.
    void showSkin(int id, bool preview) { slotSkinChanged(id, preview); }

protected:
    // Hands the skin to the parts this card owns. The bars take the id, the separator gets its
    // colour through a style sheet, and the hidden item painter gets the colours that the grid
    // will use at its next paint.
    void applySkinColors(int skinId, bool preview) override
    {
        m_bottomBar->applySkin(skinId);
        m_titleBar->applySkin(skinId);
        m_separator->setStyleSheet(QStringLiteral("background:%1").arg(QSkinManager::skinHighlightColor(skinId)));
        m_grid->painter()->setAccentColors(QSkinManager::findSkinPreset(skinId).accentColors);
        m_grid->painter()->setCaptionColor(
            QSkinManager::cardPaletteForSkin(skinId).color(CardPalette::TextSecondary));
        // The casts give the braced list a single element type, which the loop needs if the
        // buttons are of different classes. Setting the visibility both ways brings the buttons
        // back when a normal view follows a preview.
        for (QWidget *b :
             {static_cast<QWidget *>(m_titleBar->collapseButton()),
              static_cast<QWidget *>(m_titleBar->lockButton()), static_cast<QWidget *>(m_titleBar->menuButton()),
              static_cast<QWidget *>(m_titleBar->skinButton())})
            b->setVisible(!preview);
        // The tiles are drawn by the grid and not by its hidden painter, so the grid is what has
        // to repaint.
        m_grid->update();
    }

private:
    QCardTitleBar *m_titleBar;
    QLabel *m_separator;
    ItemGrid *m_grid;
    QCardBottomBar *m_bottomBar;
};

// The card over the wallpaper under it, with the shadow margin around.
QImage renderCard(GalleryHost &host, GalleryCard &card)
{
    // The geometry is in host coordinates, which are also wallpaper coordinates. A card at (1200,
    // 560) therefore gets exactly the piece of wallpaper it lies on, drawn at the image's corner.
    const QRect g = card.geometry();
    QImage image(g.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.drawPixmap(QPoint(0, 0), host.wallpaper(), g);
    // Without the flag for the window background, render does not fill the area first, so the
    // wallpaper stays visible wherever the card is translucent.
    card.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Uses one card for all pictures and only switches its skin and size, so anything a skin sets must
// be set again by the next one. Writes a file per skin and the full sheet, then the sheet of small
// cards.
void writeSkins(const QString &dir, GalleryHost &host, const QList<QFileData> &items, const QString &ini)
{
    GalleryCard card(ini, items, &host);
    card.setGeometry(QRect(1200, 560, 316, 376));
    card.show();
    const QList<int> ids = QSkinManager::skinIds();
    const int columns = 6;
    // A cell is the card of 316 by 376 with a gap of 12 beside it and 30 below, where the caption
    // takes 24. These numbers must follow the card geometry set above.
    const int cellW = 316 + 12, cellH = 376 + 30;
    // The row count is rounded up: 29 skins would need (29 + 5) / 6 = 5 rows and a sheet of 1980
    // by 2042.
    QImage sheet(columns * cellW + 12, ((ids.size() + columns - 1) / columns) * cellH + 12,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(24, 26, 32));
    QPainter sp(&sheet);
    sp.setPen(QColor(230, 232, 240));
    for (int i = 0; i < ids.size(); ++i) {
        card.showSkin(ids[i], false);
        // Lets posted events, such as layout requests caused by the new skin, take effect before
        // the card is rendered.
        QApplication::processEvents();
        const QImage image = renderCard(host, card);
        // The id is padded to two digits so that files sort in numeric order: id 7 becomes
        // "skin-07-" followed by the key.
        image.save(QStringLiteral("%1/skin-%2-%3.png")
                       .arg(dir)
                       .arg(ids[i], 2, 10, QLatin1Char('0'))
                       .arg(QSkinManager::skinKey(ids[i])));
        const QPoint at(12 + (i % columns) * cellW, 12 + (i / columns) * cellH);
        sp.drawImage(at, image);
        sp.drawText(QRect(at.x(), at.y() + 376, 316, 24), Qt::AlignCenter,
                    QStringLiteral("%1  %2  (%3)")
                        .arg(ids[i])
                        .arg(QSkinManager::skinName(ids[i]), QSkinManager::skinKey(ids[i])));
    }
    sp.end();
    sheet.save(dir + QStringLiteral("/skins-all.png"));

    // A small card, where compact art is used, a preview badge and a strip.
    card.setGeometry(QRect(1200, 560, 272, 316));
    const int extras[] = {24, 28, 12};
    QImage small(3 * 284 + 12, 316 + 24, QImage::Format_ARGB32_Premultiplied);
    small.fill(QColor(24, 26, 32));
    QPainter smp(&small);
    for (int i = 0; i < 3; ++i) {
        // Only the third card is shown as a preview, which hides its title bar buttons.
        card.showSkin(extras[i], i == 2);
        QApplication::processEvents();
        smp.drawImage(12 + i * 284, 12, renderCard(host, card));
    }
    smp.end();
    small.save(dir + QStringLiteral("/skins-small-and-preview.png"));
}

// Every item state at every size: tiles (icon view) or rows (list view).
class StateSheet : public QWidget
{
public:
    StateSheet(int style, int skin, const QList<QFileData> &items, GalleryHost &host)
        : m_style(style)
        , m_skin(skin)
        , m_items(items)
        , m_host(host)
        , m_item(new QCardItem(style, this))
    {
        m_item->hide();
        m_item->initForSkin(skin);
        m_item->hideLinkIcon = false;
    }

    // States run across, sizes down; rows (wider than tiles) take two
    // blocks of states, one under the other.
    QImage render()
    {
        // Tiles put all 11 states into one block. Rows put 6 in a block, so (11 + 5) / 6 gives 2
        // blocks, the second with the remaining 5 states.
        const int perBlock = m_style == 0 ? kStates : 6;
        const int blocks = (kStates + perBlock - 1) / perBlock;
        // Starts with 40 for the line of state names, then adds each cell with its gap of 16. The
        // drawing loop below advances y by the same amounts, and the two must stay in step or
        // blocks overlap.
        int blockHeight = 40;
        for (int size = 0; size < 10; ++size)
            blockHeight += cellSize(size).height() + 16;
        // The widget takes the size of the picture, so rect() covers the image and child editors
        // share its coordinates. The first 150 pixels hold the size labels; a sheet of rows is 150
        // + 6 * 240 = 1590 wide.
        resize(150 + perBlock * (columnWidth() + 10), blocks * blockHeight);
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        // The source is the largest piece of wallpaper, from its top left corner, with the
        // proportions of the sheet, so the picture is scaled but not distorted. A square sheet
        // would use 1080 by 1080.
        p.drawPixmap(rect(), m_host.wallpaper(),
                     QRect(QPoint(0, 0), size().scaled(m_host.wallpaper().size(), Qt::KeepAspectRatio)));
        QSkinManager::paintCardSkin(m_skin, &p, rect(), 8, 40);
        p.setPen(QSkinManager::cardPaletteForSkin(m_skin).color(CardPalette::Text));
        const char *names[kStates] = {"常态",   "悬停",   "选中",   "选中悬停", "快捷方式", "特殊项",
                                      "重命名", "插入左", "插入右", "插入下",   "长名称"};
        for (int block = 0; block < blocks; ++block) {
            const int top = block * blockHeight;
            const int first = block * perBlock;
            const int last = std::min(kStates, first + perBlock);
            for (int s = first; s < last; ++s)
                p.drawText(QRect(150 + (s - first) * (columnWidth() + 10), top + 8, columnWidth(), 24),
                           Qt::AlignCenter, QString::fromUtf8(names[s]));
            int y = top + 40;
            for (int size = 0; size < 10; ++size) {
                // paintRow is not told a size, so the shared setting has to match the metrics used
                // for the cell before any state is painted.
                QSettingManager::instance()->setDeskIconSize(size);
                const CardItemMetrics &m = CardItemMetrics::forSize(size);
                const QSize cell = cellSize(size);
                p.drawText(QRect(8, y, 140, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                           QStringLiteral("尺寸 %1").arg(size));
                for (int s = first; s < last; ++s)
                    paintState(p, s,
                               QRect(150 + (s - first) * (columnWidth() + 10), y, cell.width(), cell.height()), m);
                y += cell.height() + 16;
            }
        }
        p.end();
        // The setting is shared and outlives this sheet; it is left at 4, whatever it was before.
        QSettingManager::instance()->setDeskIconSize(4);
        return image;
    }

private:
    // Number of entries in the name and drop tables. Their order is the state number that
    // paintState compares against, so a new state needs a change in all three places.
    static constexpr int kStates = 11;

    QSize cellSize(int size) const
    {
        const CardItemMetrics &m = CardItemMetrics::forSize(size);
        return m_style == 0 ? m.tile : QSize(230, m.rowHeight);
    }

    // Uses the tile of size 9, the last one drawn, for every size, so that the columns line up
    // down the sheet; narrower cells start at the left of their column.
    int columnWidth() const { return m_style == 0 ? CardItemMetrics::forSize(9).tile.width() : 230; }

    // Paints one state into the cell r, given in sheet coordinates. It first chooses the item,
    // then turns the state number into the flags of paintRow. States 4 and 10 replace the default
    // choice with the link and the long name, so the sample list needs at least 10 entries.
    void paintState(QPainter &p, int state, const QRect &r, const CardItemMetrics &m)
    {
        QFileData item = m_items[state % 8];
        int special = 0;
        if (state == 4)
            item = m_items[8];
        if (state == 10)
            item = m_items[9];
        if (state == 5) {
            // The special item is prepared inside the painter: the id is set first, then the item
            // is filled in for this icon size, and only then can it be read back.
            special = QCardItem::SpecialComputer;
            m_item->setSpecialId(special);
            m_item->applySpecialItem(m.iconSide(m_style));
            item = m_item->item();
        }
        // Only states 7, 8 and 9, the three insert marks, have a drop value: 1, 2 and 4.
        const int drop[kStates] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 0};
        p.save();
        // The cell is painted as if its corner were the origin, and the clip keeps anything larger
        // than the cell off its neighbours.
        p.translate(r.topLeft());
        p.setClipRect(QRect(QPoint(), r.size()));
        // State 3 sets both the selected and the hovered flag, state 10 the one for the long name
        // and state 6 the one for renaming.
        m_item->paintRow(&p, QRect(QPoint(), r.size()), item, special, state == 2 || state == 3,
                         state == 1 || state == 3, state == 10, drop[state], state == 6);
        p.restore();
        // Comes after restore because the editor is placed by r and drawn at its own position,
        // both in sheet coordinates; with the translation still active it would be shifted twice.
        // The editor is rendered into the picture by hand, since the sheet itself is not shown. As
        // its parent, the sheet also deletes it if no event loop has done so before.
        if (state == 6) {
            auto *editor = new QLineEditKx(this);
            m_item->styleRenameEditor(editor);
            editor->setText(item.baseName);
            editor->selectAll();
            m_item->placeRenameEditor(editor, r);
            editor->show();
            editor->render(&p, editor->pos(), QRegion(), QWidget::DrawChildren);
            editor->deleteLater();
        }
    }

    int m_style;
    int m_skin;
    QList<QFileData> m_items;
    GalleryHost &m_host;
    QCardItem *m_item;
};

} // namespace

int main(int argc, char **argv)
{
    // The platform is read when QApplication is constructed, so this has to come first. A value
    // set by the caller is kept, which allows a run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and the widgets, so it is destroyed after them and the
    // folder remains for the whole run.
    QTemporaryDir install;
    qputenv("NORVO_INSTALL_DIR", install.path().toUtf8());
    QApplication app(argc, argv);
    // Without an argument the pictures go to "card-gallery" in the current folder.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("card-gallery");
    QDir().mkpath(dir);

    GalleryHost host;
    // A child widget becomes visible only when its parent is, so the host is shown before the
    // cards placed on it.
    host.show();
    const QList<QFileData> items = sampleItems(install.path() + QStringLiteral("/items"));
    const QString ini = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_docs.ini");
    writeSkins(dir, host, items, ini);

    // Gives four files, tiles and rows for skins 0 and 24, such as "items-rows-skin24.png".
    for (int style = 0; style < 2; ++style) {
        for (int skin : {0, 24}) {
            StateSheet sheet(style, skin, items, host);
            sheet.render().save(QStringLiteral("%1/items-%2-skin%3.png")
                                    .arg(dir, style == 0 ? QStringLiteral("tiles") : QStringLiteral("rows"))
                                    .arg(skin));
        }
    }
    std::printf("card gallery written to %s\n", qPrintable(QDir(dir).absolutePath()));
    return 0;
}
