// Renders the widget library's widgets in their styles, sizes and states to
// PNG files, one page per family: widget_gallery [output folder].
#include "DialogsPage.h"
#include "GalleryPage.h"

#include "cards/skins/QSkinManager.h"
#include "widgets/ComboBoxKxPopup.h"
#include "widgets/FillHelpers.h"
#include "widgets/QAvatarLabelLw.h"
#include "widgets/QCardWidgetKx.h"
#include "widgets/QCheckBoxKx.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QIconWidget.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPasswordLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QRadioButtonKx.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QScrollAreaEx.h"
#include "widgets/QSettingSwitchKx.h"
#include "widgets/QSkinChipItemKx.h"
#include "widgets/QSliderKx.h"
#include "widgets/QSpinBoxKx.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QSuspendedScrollBar.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/QTabButton.h"
#include "widgets/QTotoSyncButton.h"
#include "widgets/SvgTint.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Icon file names are appended as they are, so the prefix has to keep its trailing slash.
const QString kIcons = QStringLiteral(":/Img/res/colorsvg/");

// Imitates a pointer resting on the middle of the widget. The calls in this file are made from
// later() steps, because the enter and leave events of showing a window would otherwise override
// the result.
void hoverOn(QWidget *w)
{
    // Set before the events so that handlers asking underMouse() already see the hovered state.
    // Sending an event by hand does not set this attribute.
    w->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w, &enter);
    const QPointF c = QRectF(w->rect()).center();
    // The old position (-1, -1) lies outside the widget, so the event reads as a pointer coming in
    // from elsewhere. The move that follows then gives position-dependent widgets the centre
    // point.
    QHoverEvent hoverEnter(QEvent::HoverEnter, c, QPointF(-1, -1));
    QApplication::sendEvent(w, &hoverEnter);
    QHoverEvent hoverMove(QEvent::HoverMove, c, c);
    QApplication::sendEvent(w, &hoverMove);
    w->update();
}

// The order is part of the contract: loops cast their column number to State, and kStateNames is
// indexed by the same number. A new value has to be inserted in both places.
enum State { Normal, Hover, Pressed, Disabled, Loading };
const char *kStateNames[] = {"常态", "悬停", "按下", "禁用", "加载中"};

// Disabled, pressed and loading are set at once, as they survive showing the page. Hover is
// deferred through GalleryPage::later() and is applied while save() runs.
void applyState(GalleryPage &page, QAbstractButton *b, State s)
{
    if (s == Disabled)
        b->setEnabled(false);
    if (s == Pressed)
        b->setDown(true);
    // A pressed button is also hovered, as it would be under a real pointer.
    if (s == Hover || s == Pressed)
        page.later([b] { hoverOn(b); });
    if (s == Loading) {
        // Loading exists for QPushButtonKx; for another kind of button the cast gives null and the
        // state leaves it unchanged.
        if (auto *kx = qobject_cast<QPushButtonKx *>(b))
            kx->setLoading(true);
    }
}

// Returns the button it was given, so that a factory call can be wrapped and passed straight on.
QPushButtonKx *iconButton(QPushButtonKx *b, const QString &icon)
{
    b->setSvgIcon(kIcons + icon);
    return b;
}

// Builds the button tables row by row: header labels in row 0, then one row for each style with
// the state taken from the column. Nothing is hovered until the save at the end.
void kxPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("按钮 QPushButtonKx"));

    page.section(QStringLiteral("样式与状态"));
    struct Row
    {
        QPushButtonKx::Style style;
        const char *name;
        const char *text;
    };
    const Row rows[] = {
        {QPushButtonKx::StylePrimary, "Primary", "确定"},
        {QPushButtonKx::StyleOutline, "Outline", "取消"},
        {QPushButtonKx::StyleOutlineSoft, "OutlineSoft", "稍后提醒"},
        {QPushButtonKx::StyleDangerOutline, "DangerOutline", "删除分区"},
        {QPushButtonKx::StyleLink, "Link", "查看详情"},
    };
    // Headers occupy row 0, which is why the style rows start at 1.
    for (int c = 0; c < 5; ++c)
        page.add(0, c, new QLabel(QString::fromUtf8(kStateNames[c])));
    int r = 1;
    for (const Row &row : rows) {
        page.addRowLabel(r, QString::fromLatin1(row.name));
        for (int c = 0; c < 5; ++c) {
            auto *b = new QPushButtonKx(QString::fromUtf8(row.text), row.style);
            // The loading text is in place before applyState() switches loading on.
            if (c == Loading)
                b->setLoadingText(QStringLiteral("处理中…"));
            applyState(page, b, State(c));
            page.add(r, c, b);
        }
        ++r;
    }
    page.addRowLabel(r, QStringLiteral("IconTile"));
    // Stops before the fifth column, so the tile row has no loading state.
    for (int c = 0; c < 4; ++c) {
        auto *b = iconButton(QPushButtonKx::createIconTileButton(QIcon()), QStringLiteral("icon-folder.svg"));
        applyState(page, b, State(c));
        page.add(r, c, b);
    }

    page.section(QStringLiteral("尺寸"));
    page.addRowLabel(0, QStringLiteral("SizeNormal"));
    page.addRowLabel(1, QStringLiteral("SizeSmall"));
    // The number serves as grid row and, by cast, as SizePreset. The two row labels above
    // therefore have to follow the order of the enum values.
    for (int preset = 0; preset < 2; ++preset) {
        int c = 0;
        for (auto style :
             {QPushButtonKx::StylePrimary, QPushButtonKx::StyleOutline, QPushButtonKx::StyleOutlineSoft}) {
            auto *b = new QPushButtonKx(QStringLiteral("立即登录"), style);
            b->setSizePreset(QPushButtonKx::SizePreset(preset));
            // The size hint is read after the preset is applied, so the caption gives the size of
            // that preset.
            page.add(preset, c++, b,
                     QStringLiteral("%1 × %2").arg(b->sizeHint().width()).arg(b->sizeHint().height()));
        }
        auto *loading = new QPushButtonKx(QStringLiteral("登录"), QPushButtonKx::StylePrimary);
        loading->setSizePreset(QPushButtonKx::SizePreset(preset));
        loading->setLoadingText(QStringLiteral("登录中…"));
        loading->setLoading(true);
        page.add(preset, c++, loading, QStringLiteral("加载中"));
    }

    page.section(QStringLiteral("标题栏按钮"), QStringLiteral("#FAFBFC"));
    // The kinds share one table so that each row shows the same four states. The fifth column is
    // filled for the menu button alone.
    const struct
    {
        QPushButtonKx::IconKind kind;
        const char *name;
    } kinds[] = {{QPushButtonKx::IconMinimize, "最小化"},
                 {QPushButtonKx::IconMaximize, "最大化"},
                 {QPushButtonKx::IconRestore, "还原"},
                 {QPushButtonKx::IconMenu, "菜单"},
                 {QPushButtonKx::IconClose, "关闭"}};
    for (int c = 0; c < 4; ++c)
        page.add(0, c, new QLabel(QString::fromUtf8(kStateNames[c])));
    r = 1;
    for (const auto &k : kinds) {
        page.addRowLabel(r, QString::fromUtf8(k.name));
        for (int c = 0; c < 4; ++c) {
            auto *b = QPushButtonKx::createTitleBarButton(k.kind);
            applyState(page, b, State(c));
            page.add(r, c, b);
        }
        // Adds a checked example in column 4, beyond the four state columns; it has its own
        // caption since no header stands above it.
        if (k.kind == QPushButtonKx::IconMenu) {
            auto *b = QPushButtonKx::createTitleBarButton(k.kind);
            b->setCheckable(true);
            b->setChecked(true);
            page.add(r, 4, b, QStringLiteral("选中"));
        }
        ++r;
    }
    page.addRowLabel(r, QStringLiteral("Chrome 28×28"));
    page.add(r, 0, QPushButtonKx::createChromeCloseButton());
    auto *hoverClose = QPushButtonKx::createChromeCloseButton();
    // The lambda keeps a plain pointer. It stays valid because the page owns the button and runs
    // the step inside its own save().
    page.later([hoverClose] { hoverOn(hoverClose); });
    page.add(r, 1, hoverClose);
    page.add(r, 2, iconButton(QPushButtonKx::createChromeIconButton(QIcon()), QStringLiteral("icon-skin.svg")));
    auto *hoverIcon =
        iconButton(QPushButtonKx::createChromeIconButton(QIcon()), QStringLiteral("icon-search.svg"));
    page.later([hoverIcon] { hoverOn(hoverIcon); });
    page.add(r, 3, hoverIcon);

    // The blue background counts as dark in GalleryPage::section(), which switches captions and
    // row labels to light text.
    page.section(QStringLiteral("品牌色标题栏与同步按钮"), QStringLiteral("#4A6CF7"));
    // Three states are shown here, and each cell carries its own caption because this section has
    // no header row.
    for (int c = 0; c < 3; ++c) {
        auto *b = QPushButtonKx::createAuthCloseButton();
        applyState(page, b, State(c));
        page.add(0, c, b, QString::fromUtf8(kStateNames[c]));
    }
    page.addRowLabel(0, QStringLiteral("AuthBrandClose"));
    page.addRowLabel(1, QStringLiteral("QTotoSyncButton"));
    auto *sync = new QTotoSyncButton;
    // White with alpha 30, 60 and 80 of 255 is about 12, 24 and 31 percent, so the blue of the
    // section shows through with decreasing strength.
    sync->setBackgroundColors(QColor(255, 255, 255, 30), QColor(255, 255, 255, 60), QColor(255, 255, 255, 80));
    page.add(1, 0, sync, QStringLiteral("空闲"));
    auto *syncHover = new QTotoSyncButton;
    syncHover->setBackgroundColors(QColor(255, 255, 255, 30), QColor(255, 255, 255, 60),
                                   QColor(255, 255, 255, 80));
    page.later([syncHover] { hoverOn(syncHover); });
    page.add(1, 1, syncHover, QStringLiteral("悬停"));
    auto *syncing = new QTotoSyncButton;
    syncing->setBackgroundColors(QColor(255, 255, 255, 30), QColor(255, 255, 255, 60), QColor(255, 255, 255, 80));
    // Set before the page is shown, so the button is already in its syncing state when save() lets
    // the event loop run.
    syncing->setSyncing(true);
    page.add(1, 2, syncing, QStringLiteral("同步中"));

    page.save(dir + QStringLiteral("/buttons_kx.png"));
}

// Gives the buttons a common size of 96 by 32; callers that need more room change it afterwards.
QPushButtonLw *lwButton(int type, const QString &text)
{
    auto *b = new QPushButtonLw(type, text, QSize(96, 32));
    return b;
}

// Shows the presets as a table, then single buttons with their own colours, icons and badges, and
// at last a navigation bar made of tabs inside a gradient panel.
void lwPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("图片按钮 QPushButtonLw 与导航标签"));

    page.section(QStringLiteral("类型预设 × 状态"));
    // A separate list is used because the fifth column shows the checked state here, where
    // kStateNames has loading.
    const char *names[] = {"常态", "悬停", "按下", "禁用", "选中"};
    for (int c = 0; c < 5; ++c)
        page.add(0, c, new QLabel(QString::fromUtf8(names[c])));
    const char *texts[] = {"浅色按钮", "蓝色描边", "蓝色填充", "危险操作"};
    // Types start at 1, so the number doubles as the grid row below the header, and the text array
    // is read at type - 1: type 1 takes the first text.
    for (int type = 1; type <= 4; ++type) {
        page.addRowLabel(type, QStringLiteral("类型 %1").arg(type));
        for (int c = 0; c < 5; ++c) {
            auto *b = lwButton(type, QString::fromUtf8(texts[type - 1]));
            b->imageStyle()->cornerRadius = 6;
            // Column 4 must not reach applyState(), where State(4) would mean Loading.
            if (c == 4) {
                b->setCheckable(true);
                b->setChecked(true);
            } else {
                applyState(page, b, State(c));
            }
            page.add(type, c, b);
        }
    }

    page.section(QStringLiteral("状态颜色、图标与角标"));
    auto *custom = lwButton(0, QStringLiteral("自定义"));
    // Type 0 gets its colours from here: five for the background and five for the border. The
    // button after it repeats the same values so that the two cells differ in hover alone.
    custom->setBackgroundColors(QColor("#F5F7FB"), QColor("#EEF2FF"), QColor("#E4EAFF"), QColor("#F7F8FA"),
                                QColor("#EEF2FF"));
    custom->setBorderColors(QColor("#E8EAEF"), QColor("#4A6CF7"), QColor("#3D5AFE"), QColor("#E8EAEF"),
                            QColor("#4A6CF7"));
    custom->setTextColor(QColor("#1A1E2E"));
    custom->imageStyle()->cornerRadius = 8;
    page.add(0, 0, custom, QStringLiteral("常态"));
    auto *customHover = lwButton(0, QStringLiteral("自定义"));
    customHover->setBackgroundColors(QColor("#F5F7FB"), QColor("#EEF2FF"), QColor("#E4EAFF"), QColor("#F7F8FA"),
                                     QColor("#EEF2FF"));
    customHover->setBorderColors(QColor("#E8EAEF"), QColor("#4A6CF7"), QColor("#3D5AFE"), QColor("#E8EAEF"),
                                 QColor("#4A6CF7"));
    customHover->setTextColor(QColor("#1A1E2E"));
    customHover->imageStyle()->cornerRadius = 8;
    page.later([customHover] { hoverOn(customHover); });
    page.add(0, 1, customHover, QStringLiteral("悬停"));

    // Builds one SVG from five tinted variants of the icon; the 5 given to setImageData() below is
    // that same count and has to change with the list. "#7f7882a0" starts with its alpha byte, 127
    // of 255, which makes that variant half transparent.
    const SvgStateSheet sheet = buildSvgStateSheet(
        kIcons + QStringLiteral("tool-clock.svg"),
        {QColor("#7882A0"), QColor("#2879FF"), QColor("#246DE6"), QColor("#7f7882a0"), QColor("#2879FF")});
    auto *withIcon = lwButton(1, QStringLiteral("定时关机"));
    // Widened by 16 pixels over the common 96, as much as the icon itself is wide.
    withIcon->setFixedSize(112, 32);
    withIcon->imageStyle()->cornerRadius = 6;
    withIcon->setImageData(sheet.svg.toUtf8(), QSize(16, 16), 5, 6);
    page.add(0, 2, withIcon, QStringLiteral("图标在左"));
    auto *above = new QPushButtonLw(1, QStringLiteral("工具"), QSize(64, 60));
    above->imageStyle()->cornerRadius = 12;
    above->setImageData(sheet.svg.toUtf8(), QSize(16, 16), 5, 6);
    // Moves the icon above the text, which is why this button is 60 high while the others have 32.
    above->imageStyle()->imagePosition = 1;
    page.later([above] { hoverOn(above); });
    page.add(0, 3, above, QStringLiteral("图标在上 · 悬停"));
    auto *dot = lwButton(1, QStringLiteral("消息"));
    dot->imageStyle()->cornerRadius = 6;
    // A badge without a count appears as a dot; the next button sets the count to 3 and shows the
    // number.
    dot->imageStyle()->badgeShown = true;
    page.add(0, 4, dot, QStringLiteral("红点"));
    auto *count = lwButton(1, QStringLiteral("消息"));
    count->imageStyle()->cornerRadius = 6;
    count->imageStyle()->badgeShown = true;
    count->imageStyle()->badgeCount = 3;
    page.add(0, 5, count, QStringLiteral("数字角标"));

    page.section(QStringLiteral("导航标签 QTabButton"), QStringLiteral("#4A6CF7"));
    // The bar is the parent of its tabs and is itself adopted by the page, so the whole group is
    // freed along with it.
    auto *bar = new QRoundWidget;
    bar->setBackgroundGradient(accentGradientStops(), 2);
    bar->setRadius(12, 12, 12, 12);
    auto *v = new QVBoxLayout(bar);
    v->setContentsMargins(12, 16, 12, 16);
    v->setSpacing(6);
    const struct
    {
        const char *icon;
        const char *text;
    } tabs[] = {{"nav-workbench.svg", "工作台"},
                {"nav-desktop.svg", "桌面整理"},
                {"nav-toolbox.svg", "工具箱"},
                {"nav-messages.svg", "消息中心"},
                {"nav-settings.svg", "设置"}};
    // Filled at index 2 of the loop below. The loop always passes that index, so the pointer is
    // set before the deferred step copies it.
    QTabButton *hoverTab = nullptr;
    for (int i = 0; i < 5; ++i) {
        auto *tab =
            new QTabButton(kIcons + QString::fromLatin1(tabs[i].icon), QString::fromUtf8(tabs[i].text), bar);
        if (i == 0)
            tab->setChecked(true);
        if (i == 2)
            hoverTab = tab;
        if (i == 3) {
            tab->imageStyle()->badgeShown = true;
            tab->imageStyle()->badgeCount = 3;
        }
        v->addWidget(tab);
    }
    page.later([hoverTab] { hoverOn(hoverTab); });
    page.add(0, 0, bar, QStringLiteral("工作台选中 · 工具箱悬停 · 消息角标"));

    page.save(dir + QStringLiteral("/buttons_lw.png"));
}

// Assembles a card from an icon tile on the left and a title with a wrapped hint on the right. The
// widgets are children of the card, and the caller receives it without a parent.
QCardWidgetKx *card(QCardWidgetKx::CardStyle style, const QString &title, const QString &hint)
{
    auto *c = new QCardWidgetKx;
    c->setCardStyle(style);
    // Status cards are 24 pixels taller than the others: 104 against 80.
    c->setFixedSize(176, style == QCardWidgetKx::CardStatus ? 104 : 80);
    // The gradient is set for the quick style alone; the other styles keep the background they
    // choose themselves.
    if (style == QCardWidgetKx::CardQuick)
        c->setBackgroundGradient(QCardWidgetKx::defaultGradientStops(), 135);
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(14, 10, 12, 12);
    h->setSpacing(10);
    auto *icon = new QIconWidget(c);
    icon->setFixedSize(32, 32);
    icon->image().loadSvgData(tintSvg(kIcons + QStringLiteral("tool-clock.svg"), QColor("#FFB020")).toUtf8(), 1,
                              1);
    // These strings carry the alpha first: 0x26 is 38 of 255, about 15 percent, for the fill, and
    // 0x66 is 102, or 40 percent, for the border.
    icon->setColors(QStringLiteral("#26FFB020"), QStringLiteral("#66FFB020"));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *t = new QLabel(title, c);
    // The transparent background lets the card's own painting show behind the text, including its
    // hover and checked looks.
    t->setStyleSheet(QStringLiteral("color:#1A1E2E; font-size:13px; font-weight:600; background:transparent;"));
    auto *d = new QLabel(hint, c);
    d->setStyleSheet(QStringLiteral("color:#8B90A0; font-size:11px; background:transparent;"));
    d->setWordWrap(true);
    text->addWidget(t);
    text->addWidget(d);
    // Pushes the two labels to the top when the card is higher than they need.
    text->addStretch(1);
    h->addLayout(text, 1);
    return c;
}

// The style table uses one column per state, and the skin chips sit in a single cell with a grid
// of their own.
void cardsPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("卡片 QCardWidgetKx 与皮肤色块"));
    page.section(QStringLiteral("卡片样式 × 状态"), QStringLiteral("#F5F7FB"));
    const char *names[] = {"静止", "悬停", "选中", "禁用"};
    for (int c = 0; c < 4; ++c)
        page.add(0, c, new QLabel(QString::fromUtf8(names[c])));
    const struct
    {
        QCardWidgetKx::CardStyle style;
        const char *name;
    } styles[] = {{QCardWidgetKx::CardQuick, "Quick"},
                  {QCardWidgetKx::CardStatus, "Status"},
                  {QCardWidgetKx::CardScenario, "Scenario"},
                  {QCardWidgetKx::CardPlain, "Plain"}};
    int r = 1;
    for (const auto &s : styles) {
        page.addRowLabel(r, QString::fromLatin1(s.name));
        for (int c = 0; c < 4; ++c) {
            // Each cell gets a new card, since a widget can have one parent and one state at a
            // time.
            auto *k = card(s.style, QStringLiteral("定时关机"), QStringLiteral("到点自动关机，提前提醒"));
            if (c == 1)
                page.later([k] { hoverOn(k); });
            // Checking needs a checkable card first; setChecked() has no effect on a button that
            // is not checkable.
            if (c == 2) {
                k->setCheckable(true);
                k->setChecked(true);
            }
            if (c == 3)
                k->setEnabled(false);
            page.add(r, c, k);
        }
        ++r;
    }

    page.section(QStringLiteral("皮肤色块 QSkinChipItemKx"), QStringLiteral("#FFFFFF"));
    auto *grid = new QWidget;
    auto *g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(8);
    // The chips follow the list of the skin manager, so the number of rows grows with the skins it
    // reports.
    const QList<int> ids = QSkinManager::skinIds();
    for (int i = 0; i < ids.size(); ++i) {
        auto *chip = new QSkinChipItemKx(ids[i], grid);
        chip->setChipName(QSkinManager::skinName(ids[i]));
        if (i == 0)
            chip->setChecked(true);
        // With fewer than four skins the condition is not met and no chip is hovered.
        if (i == 3)
            page.later([chip] { hoverOn(chip); });
        // Replaces the name set a few lines above with a long one, to show how the last chip
        // shortens it.
        if (i == ids.size() - 1)
            chip->setChipName(QStringLiteral("一个很长很长的皮肤名字"));
        // Ten chips to a row: index 13 goes to row 1, column 3.
        g->addWidget(chip, i / 10, i % 10);
    }
    page.add(0, 0, grid, QStringLiteral("第一个选中 · 第四个悬停 · 最后一个名字过长被省略"));
    page.save(dir + QStringLiteral("/cards.png"));
}

// Shows the switches in both positions and three states, then again inside a panel of setting rows
// as they would be used.
void switchesPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("开关 QSettingSwitchKx"));
    page.section(QStringLiteral("状态"));
    const char *names[] = {"常态", "悬停", "禁用"};
    for (int c = 0; c < 3; ++c)
        page.add(0, c, new QLabel(QString::fromUtf8(names[c])));
    // The number is the checked value and, plus one, the grid row: off in row 1, on in row 2, with
    // the headers in row 0.
    for (int on = 0; on < 2; ++on) {
        page.addRowLabel(on + 1, on ? QStringLiteral("开") : QStringLiteral("关"));
        for (int c = 0; c < 3; ++c) {
            auto *s = new QSettingSwitchKx;
            // Pins the switch to its preferred size so that the grid cannot stretch it.
            s->setFixedSize(s->sizeHint());
            s->setChecked(on);
            if (c == 1)
                page.later([s] { hoverOn(s); });
            if (c == 2)
                s->setEnabled(false);
            page.add(on + 1, c, s);
        }
    }
    page.section(QStringLiteral("设置行"));
    auto *rowHost = new QRoundWidget(Qt::white);
    rowHost->setFixedWidth(420);
    auto *v = new QVBoxLayout(rowHost);
    v->setContentsMargins(16, 8, 16, 8);
    const char *labels[] = {"开机自动启动", "桌面整理", "皮肤跟随壁纸"};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QHBoxLayout;
        auto *t = new QLabel(QString::fromUtf8(labels[i]));
        t->setStyleSheet(QStringLiteral("color:#1A1E2E; font-size:13px;"));
        line->addWidget(t);
        // The stretch takes the free width, which moves the switch to the right edge of the panel.
        line->addStretch(1);
        auto *s = new QSettingSwitchKx;
        // The first two rows are on and the third is off.
        s->setChecked(i != 2);
        line->addWidget(s);
        v->addLayout(line);
    }
    page.add(0, 0, rowHost);
    page.save(dir + QStringLiteral("/switches.png"));
}

// Paints a small landscape in code, so the picture avatar needs no image file. It is 144 pixels
// square, twice the 72 pixel avatar it is used for, and so has to be scaled down.
QPixmap samplePicture()
{
    QPixmap pm(144, 144);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 144);
    g.setColorAt(0, QColor("#9CC8FF"));
    g.setColorAt(1, QColor("#E6F0FF"));
    // Covers the whole pixmap; a new QPixmap has undefined contents until it is painted.
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#FFC56E"));
    p.drawEllipse(QPointF(100, 44), 16, 16);
    p.setBrush(QColor("#5C8F6B"));
    QPolygonF hill;
    // The outline starts in the bottom left corner, follows the ridge and ends in the bottom
    // right, so closing it runs along the lower edge.
    hill << QPointF(0, 144) << QPointF(0, 104) << QPointF(40, 70) << QPointF(80, 108) << QPointF(110, 86)
         << QPointF(144, 112) << QPointF(144, 144);
    p.drawPolygon(hill);
    return pm;
}

// Collects the smaller display widgets, one section each. The running column counter is reset
// where a new section reuses it, because each section has a fresh grid.
void labelsPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("头像、图标、加载环、面板与滚动区域"));

    page.section(QStringLiteral("头像 QAvatarLabelLw"));
    int c = 0;
    for (int size : {32, 40, 72}) {
        auto *a = new QAvatarLabelLw(size, QAvatarLabelLw::StyleMember);
        a->setName(QStringLiteral("张小凡"));
        page.add(0, c++, a, QStringLiteral("Member %1").arg(size));
    }
    // Left without a name on purpose, to set it beside the named guest that follows.
    auto *guest = new QAvatarLabelLw(40, QAvatarLabelLw::StyleGuest);
    page.add(0, c++, guest, QStringLiteral("Guest 无名"));
    auto *guestNamed = new QAvatarLabelLw(40, QAvatarLabelLw::StyleGuest);
    guestNamed->setName(QStringLiteral("Li"));
    page.add(0, c++, guestNamed, QStringLiteral("Guest"));
    auto *profile = new QAvatarLabelLw(72, QAvatarLabelLw::StyleProfile);
    profile->setPixmap(samplePicture());
    page.add(0, c++, profile, QStringLiteral("Profile 图片"));
    // The same profile style without a picture, so its fallback can be compared with the cell
    // before it.
    auto *profileEmpty = new QAvatarLabelLw(72, QAvatarLabelLw::StyleProfile);
    page.add(0, c++, profileEmpty, QStringLiteral("Profile 无图"));

    page.section(QStringLiteral("图标块 QIconWidget 与图片标签 QSvgLabelLw"));
    // Each row gives the icon, the tile's background, its border and the colour the icon is tinted
    // with. The first two backgrounds have eight digits and lead with their alpha byte; the last
    // is opaque.
    const struct
    {
        const char *icon;
        const char *bg;
        const char *border;
        const char *tint;
    } tiles[] = {{"tool-clock.svg", "#47FFB020", "#FFB020", "#FFB020"},
                 {"icon-search.svg", "#3820D1ED", "#20D1ED", "#14A9C2"},
                 {"icon-folder.svg", "#5F78FD", "#FFFFFF", "#FFFFFF"}};
    c = 0;
    for (const auto &t : tiles) {
        auto *w = new QIconWidget;
        w->setFixedSize(32, 32);
        // The icon is recoloured as SVG text before loading, which is why it is converted to UTF-8
        // bytes and not loaded by path.
        w->image().loadSvgData(
            tintSvg(kIcons + QString::fromLatin1(t.icon), QColor(QString::fromLatin1(t.tint))).toUtf8(), 1, 1);
        w->setColors(QString::fromLatin1(t.bg), QString::fromLatin1(t.border));
        page.add(0, c++, w, QString::fromLatin1(t.bg));
    }
    auto *logo = new QSvgLabelLw(QStringLiteral(":/Img/res/logo.svg"), QSize(48, 48));
    logo->setRadius(10);
    page.add(0, c++, logo, QStringLiteral("logo 48×48 r10"));
    auto *tinted = new QSvgLabelLw;
    tinted->setFixedSize(22, 22);
    tinted->setSvgData(tintSvg(kIcons + QStringLiteral("icon-info.svg"), QColor("#4A6CF7")).toUtf8());
    page.add(0, c++, tinted, QStringLiteral("着色 22×22"));
    // The path stands for an image that fails to load, so the label falls back to the text set on
    // the next line.
    auto *broken = new QSvgLabelLw(QStringLiteral(":/Img/res/missing.svg"), QSize(-1, -1));
    broken->setText(QStringLiteral("图片缺失"));
    broken->setStyleSheet(QStringLiteral("color:#8B90A0;"));
    page.add(0, c++, broken, QStringLiteral("加载失败显示文字"));

    page.section(QStringLiteral("加载环 QRotateCtrlLw"));
    c = 0;
    // Turns each ring by hand to a different position. With a step of 10 degrees per tick, 9 ticks
    // come to 90; the caption prints the angle read back from the widget, not the expected one.
    for (int ticks : {0, 9, 18, 27}) {
        auto *spin = new QRotateCtrlLw;
        spin->setFixedSize(48, 48);
        spin->setStep(10);
        spin->setImageData(
            tintSvg(kIcons + QStringLiteral("icon-user-loading-ring.svg"), QColor("#4A6CF7")).toUtf8());
        for (int i = 0; i < ticks; ++i)
            QMetaObject::invokeMethod(spin, "slot_on_timer");
        page.add(0, c++, spin, QStringLiteral("%1°").arg(spin->angle()));
    }
    auto *withBg = new QRotateCtrlLw;
    withBg->setFixedSize(48, 48);
    withBg->setImageData(
        tintSvg(kIcons + QStringLiteral("icon-user-loading-ring.svg"), QColor("#4A6CF7")).toUtf8());
    withBg->backgroundImage().load(QStringLiteral(":/Img/res/logo.svg"), 1, 1);
    // The background is kept at 28 pixels inside the 48 pixel ring, leaving room for the ring
    // around it.
    withBg->setBackgroundSize(QSize(28, 28));
    for (int i = 0; i < 12; ++i)
        QMetaObject::invokeMethod(withBg, "slot_on_timer");
    page.add(0, c++, withBg, QStringLiteral("带背景"));

    page.section(QStringLiteral("圆角面板 QRoundWidget"), QStringLiteral("#F5F7FB"));
    // Gives a panel its size and a centred text and returns it, so the caller can go on to set
    // radius, border and gradient.
    auto panel = [](QRoundWidget *w, const QString &text, const QString &color) {
        w->setFixedSize(150, 84);
        auto *l = new QLabel(text, w);
        l->setStyleSheet(QStringLiteral("color:%1; font-size:12px; background:transparent;").arg(color));
        auto *v = new QVBoxLayout(w);
        v->addWidget(l, 0, Qt::AlignCenter);
        return w;
    };
    auto *plain =
        panel(new QRoundWidget(Qt::white), QStringLiteral("白色 · 圆角 12 · 边框"), QStringLiteral("#1A1E2E"));
    plain->setRadius(12, 12, 12, 12);
    plain->setBorderColor(QColor("#E8EAEF"));
    plain->setBorderWidth(1);
    page.add(0, 0, plain);
    auto *accent = panel(new QRoundWidget, QStringLiteral("强调渐变 · 横向"), QStringLiteral("#FFFFFF"));
    accent->setBackgroundGradient(accentGradientStops(), 1);
    accent->setRadius(12, 12, 12, 12);
    page.add(0, 1, accent);
    auto *three = panel(new QRoundWidget, QStringLiteral("三色渐变 · 纵向"), QStringLiteral("#FFFFFF"));
    // The middle colour sits at 0.42, slightly before the halfway point of the gradient.
    three->setGradientColors(QColor("#3D56D9"), QColor("#6B8CFF"), QColor("#4A6CF7"), 0.42);
    three->setRadius(16, 16, 0, 0);
    page.add(0, 2, three);
    auto *dashed = panel(new QRoundWidget(QColor("#FAFBFC")), QStringLiteral("虚线边框 · 不同圆角"),
                         QStringLiteral("#5C6178"));
    // Alternating radii of 20 and 4 make it visible that the corners are handled separately.
    dashed->setRadius(20, 4, 20, 4);
    dashed->setBorderColor(QColor("#4A6CF7"));
    dashed->setBorderWidth(2);
    dashed->setBorderStyle(Qt::DashLine);
    page.add(0, 3, dashed);

    page.section(QStringLiteral("滚动区域 QScrollAreaEx（悬浮滚动条）"));
    auto *area = new QScrollAreaEx;
    area->setFixedSize(240, 150);
    // The scroll bar rule is bound to the object name QSuspendedScrollBar; the handle and page
    // rules apply to the scroll bars in general.
    area->setStyleSheet(
        QStringLiteral("QScrollArea { background: #FFFFFF; } QScrollBar#QSuspendedScrollBar { background: "
                       "transparent; width: 4px; } "
                       "QScrollBar::handle { background: #66AAAAAA; border-radius: 2px; min-height: 40px; } "
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; } QScrollBar::add-page, "
                       "QScrollBar::sub-page { background: transparent; }"));
    auto *content = new QWidget;
    content->setStyleSheet(QStringLiteral("background:#FFFFFF;"));
    auto *cv = new QVBoxLayout(content);
    // Fourteen labels need more than the 150 pixels of the area, so there is something to scroll.
    for (int i = 1; i <= 14; ++i) {
        auto *l = new QLabel(QStringLiteral("第 %1 个分区项目").arg(i));
        l->setStyleSheet(QStringLiteral("color:#1A1E2E; font-size:12px; padding: 2px 6px;"));
        cv->addWidget(l);
    }
    area->setWidget(content);
    area->setWidgetResizable(true);
    // Deferred for two reasons: the pointer event has to arrive after showing, and a scroll bar
    // limits its value to a range that is known once the content is laid out. An earlier
    // setValue(60) could be cut back to 0.
    page.later([area] {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(area, &enter);
        area->verticalScrollBar()->setValue(60);
    });
    page.add(0, 0, area, QStringLiteral("指针进入后淡入"));

    page.save(dir + QStringLiteral("/labels_panels.png"));
}

// Lets events, paints and animations run for about `ms` milliseconds. menuPage() needs it because
// it works without a GalleryPage, whose save() does its own waiting.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sends a key press directly to the widget, whether or not it has the focus. No release follows,
// so it suits widgets that react to the press.
void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Builds a fixed-width combo box without a parent; 200 pixels is used unless the caller asks for
// another width.
QComboBoxKx *combo(const QStringList &items, int width = 200)
{
    auto *c = new QComboBoxKx;
    c->addItems(items);
    c->setFixedWidth(width);
    return c;
}

// Works in two passes: the page is saved first, then the open list, which is a separate window, is
// painted into the saved file.
void selectorsPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("复选框、单选按钮与下拉框"));
    page.section(QStringLiteral("展开的列表"), QStringLiteral("#F5F7FB"));
    auto *open = combo(
        {QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月"), QStringLiteral("从不")}, 220);
    open->setCurrentIndex(1);
    // The holder is much taller than the combo box and reserves blank space for the list to be
    // painted over, so that it does not cover the next section. The box is placed by hand because
    // the holder has no layout.
    auto *holder = new QWidget;
    holder->setFixedSize(560, 220);
    open->setParent(holder);
    open->move(20, 10);
    // The list can be opened once its combo box is on screen, hence the deferred step.
    page.later([open] { open->showPopup(); });
    page.add(0, 0, holder, QStringLiteral("展开：当前项高亮、阴影面板"));
    page.section(QStringLiteral("复选框 QCheckBoxKx 与单选按钮 QRadioButtonKx"));
    const char *names[] = {"未选", "未选 · 悬停", "已选", "已选 · 悬停", "禁用"};
    for (int c = 0; c < 5; ++c)
        page.add(0, c, new QLabel(QString::fromUtf8(names[c])));
    for (int kind = 0; kind < 2; ++kind) {
        page.addRowLabel(kind + 1, kind ? QStringLiteral("单选") : QStringLiteral("复选"));
        for (int c = 0; c < 5; ++c) {
            // The two branches have different pointer types, so each is cast to the common base
            // for the conditional expression to compile.
            QCheckBoxKxBase *b =
                kind ? static_cast<QCheckBoxKxBase *>(new QRadioButtonKx(QStringLiteral("开机启动")))
                     : static_cast<QCheckBoxKxBase *>(new QCheckBoxKx(QStringLiteral("开机启动")));
            // Columns 2 and 3 are the checked states, and the disabled example in column 4 is
            // checked as well.
            b->setChecked(c == 2 || c == 3 || c == 4);
            if (c == 4)
                b->setEnabled(false);
            if (c == 1 || c == 3)
                page.later([b] { hoverOn(b); });
            page.add(kind + 1, c, b);
        }
    }

    page.section(QStringLiteral("表头复选框 paintHeaderCheckBox"));
    auto *sprite = new QLabel;
    // One strip holds 20 states of 20 pixels each, 400 in all; state 3 starts at x 60.
    QPixmap pm(20 * 20, 28);
    pm.fill(Qt::white);
    {
        // The enclosing block ends the painter before the pixmap is handed to the label.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        for (int st = 0; st < 20; ++st)
            paintHeaderCheckBox(&p, QRect(st * 20, 0, 20, 28), st);
    }
    sprite->setPixmap(pm);
    page.add(0, 0, sprite, QStringLiteral("状态 0 … 19"));

    page.section(QStringLiteral("下拉框 QComboBoxKx"));
    const QStringList sizes = {QStringLiteral("大图标"), QStringLiteral("中等图标"), QStringLiteral("列表")};
    page.add(0, 0, combo(sizes), QStringLiteral("常态"));
    auto *hover = combo(sizes);
    page.later([hover] { hoverOn(hover); });
    page.add(0, 1, hover, QStringLiteral("悬停"));
    // Has no entries, so it gets its width here and not from combo().
    auto *empty = new QComboBoxKx;
    empty->setFixedWidth(200);
    page.add(0, 2, empty, QStringLiteral("无选项（不展开）"));
    auto *disabled = combo(sizes);
    disabled->setEnabled(false);
    page.add(1, 0, disabled, QStringLiteral("禁用"));
    auto *leading = combo({QStringLiteral("北京市"), QStringLiteral("上海市")});
    leading->setLeadingIcon(
        QIcon(tintedSvgPixmapSquare(kIcons + QStringLiteral("icon-search.svg"), QColor(92, 97, 120), 18, 2)));
    page.add(1, 1, leading, QStringLiteral("前置图标"));
    auto *trailing = combo({QStringLiteral("D:/NorvoData"), QStringLiteral("E:/下载")});
    trailing->setTrailingIcon(
        QIcon(tintedSvgPixmapSquare(kIcons + QStringLiteral("icon-clear.svg"), QColor(139, 144, 160), 12, 2)));
    page.add(1, 2, trailing, QStringLiteral("后置按钮"));

    const QString file = dir + QStringLiteral("/selectors.png");
    // The file has to exist before the lines below read it back, and the list opens during this
    // call as one of the deferred steps.
    page.save(file);
    // The popup is a window of its own: paint it where it opened over the page.
    ComboBoxKxPopup *popup = open->dropdown();
    // If the list did not open, the saved page is left as it is.
    if (popup->isVisible()) {
        QImage image(file);
        QPainter p(&image);
        // Both positions are in screen coordinates, so their difference is the place on the page:
        // a list at (120, 260) over a page at (100, 50) is drawn at (20, 210).
        p.drawImage(popup->pos() - page.mapToGlobal(QPoint(0, 0)), popup->grab().toImage());
        p.end();
        image.save(file);
        // Closes the list before the page with its combo box goes out of scope.
        popup->hide();
    }
}

// Takes an existing edit so that the plain and the password variant share one setup. It returns
// the base type, so a caller that needs members of the derived class has to keep its own pointer.
QLineEditKx *edit(QLineEditKx *e, const QString &placeholder, const QString &text = QString())
{
    e->setFixedSize(240, 38);
    e->setPlaceholderText(placeholder);
    e->setText(text);
    return e;
}

// Covers line edits, sliders and spin boxes. Focus, hover and handle positions are set in deferred
// steps; the remaining states are set while building.
void editsPage(const QString &dir)
{
    GalleryPage page(QStringLiteral("输入框 QLineEditKx"));
    page.section(QStringLiteral("状态"));
    page.add(0, 0, edit(new QLineEditKx, QStringLiteral("请输入分区名称")), QStringLiteral("占位文字"));
    auto *hover = edit(new QLineEditKx, QStringLiteral("请输入分区名称"));
    page.later([hover] { hoverOn(hover); });
    page.add(0, 1, hover, QStringLiteral("悬停"));
    auto *focused = edit(new QLineEditKx, QString(), QStringLiteral("我的文档"));
    // The page is captured by reference, which works because the step runs inside that page's
    // save(). The window is activated first, since focus takes effect just in an active window.
    page.later([focused, &page] {
        QApplication::setActiveWindow(&page);
        focused->setFocus();
    });
    page.add(0, 2, focused, QStringLiteral("焦点 · 光晕"));
    // This field stays empty and the next one has content; the pair shows that the warning text
    // replaces an empty field while typed text stays readable.
    auto *warnEmpty = edit(new QLineEditKx, QStringLiteral("请输入手机号"));
    warnEmpty->setWarning(true, QStringLiteral("手机号不能为空"));
    page.add(1, 0, warnEmpty, QStringLiteral("警告 · 空字段显示提示"));
    auto *warnText = edit(new QLineEditKx, QStringLiteral("请输入手机号"), QStringLiteral("1380013"));
    warnText->setWarning(true, QStringLiteral("手机号格式不正确"));
    page.add(1, 1, warnText, QStringLiteral("警告 · 有内容只标红"));
    auto *disabled = edit(new QLineEditKx, QString(), QStringLiteral("不可编辑"));
    disabled->setEnabled(false);
    page.add(1, 2, disabled, QStringLiteral("禁用"));

    page.section(QStringLiteral("图标与密码"));
    auto *search = edit(new QLineEditKx, QStringLiteral("搜索桌面文件"));
    search->setLeadingSvgIcon(kIcons + QStringLiteral("icon-search.svg"));
    page.add(0, 0, search, QStringLiteral("前置图标"));
    auto *clear = edit(new QLineEditKx, QStringLiteral("输入关键字"), QStringLiteral("季度报告"));
    clear->setTrailingSvgIcon(kIcons + QStringLiteral("icon-clear.svg"), QColor(139, 144, 160));
    page.add(0, 1, clear, QStringLiteral("后置清除按钮"));
    auto *folder = edit(new QLineEditKx, QStringLiteral("选择文件夹"), QStringLiteral("D:/NorvoData"));
    folder->setLeadingSvgIcon(kIcons + QStringLiteral("icon-folder.svg"), QColor(74, 108, 247));
    folder->setLeadingIconOpacity(1.0);
    page.add(0, 2, folder, QStringLiteral("着色前置图标"));
    auto *password = edit(new QPasswordLineEditKx, QStringLiteral("请输入密码"), QStringLiteral("secret123"));
    page.add(1, 0, password, QStringLiteral("密码 · 隐藏"));
    // Kept under its own type because setPasswordVisible() is called on it, which the base pointer
    // returned by edit() would not offer.
    auto *shown = new QPasswordLineEditKx;
    edit(shown, QStringLiteral("请输入密码"), QStringLiteral("secret123"));
    shown->setPasswordVisible(true);
    page.add(1, 1, shown, QStringLiteral("密码 · 显示"));
    auto *pwWarn = edit(new QPasswordLineEditKx, QStringLiteral("请输入密码"));
    pwWarn->setWarning(true, QStringLiteral("密码至少 6 位"));
    page.add(1, 2, pwWarn, QStringLiteral("密码 · 警告"));
    page.section(QStringLiteral("滑块 QSliderKx 与数字框 QSpinBoxKx"));
    auto slider = [](int min, int max, int value) {
        auto *sl = new QSliderKx;
        sl->setFixedSize(242, 30);
        // The range is set before the value, so that a value such as 100 is judged against the new
        // limits and not the initial ones.
        sl->setMinimum(min);
        sl->setMaximum(max);
        sl->setValue(value);
        return sl;
    };
    page.add(0, 0, slider(0, 100, 37), QStringLiteral("0…100，值 37"));
    // The fill follows the position within the range: (100 - 50) / (200 - 50) is 50 / 150, or 33
    // percent, not half.
    page.add(0, 1, slider(50, 200, 100), QStringLiteral("50…200，值 100：按区间 33%"));
    auto *hoverSlider = slider(0, 100, 80);
    page.later([hoverSlider] {
        // The handle position is asked for when the step runs, after layout. y 15 is the middle of
        // the 30 pixel slider, and a move without buttons is a hover, not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(hoverSlider->handlePosition(), 15), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(hoverSlider, &move);
    });
    page.add(0, 2, hoverSlider, QStringLiteral("手柄悬停"));
    auto *disabledSlider = slider(0, 100, 60);
    disabledSlider->setEnabled(false);
    page.add(1, 0, disabledSlider, QStringLiteral("禁用"));
    // Four spin boxes share one cell, so they are put in a row inside a plain host widget.
    auto *spins = new QWidget;
    auto *h = new QHBoxLayout(spins);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    auto *spin = new QSpinBoxKx;
    spin->setValue(12);
    h->addWidget(spin);
    auto *spinHover = new QSpinBoxKx;
    // The value is at the upper limit, which shows the hovered stepper when no further increase is
    // possible.
    spinHover->setValue(99);
    page.later([spinHover] { hoverOn(spinHover); });
    h->addWidget(spinHover);
    auto *spinOff = new QSpinBoxKx;
    spinOff->setEnabled(false);
    h->addWidget(spinOff);
    auto *plain = new QSpinBoxKx;
    plain->setStepperVisible(false);
    plain->setValue(30);
    h->addWidget(plain);
    page.add(1, 1, spins, QStringLiteral("常态 · 悬停（已到最大） · 禁用 · 无步进"));
    page.save(dir + QStringLiteral("/edits.png"));
}

// Opens a real menu, walks into its submenu with simulated keys and draws both windows onto one
// image. It uses no GalleryPage because the menus are windows of their own.
void menuPage(const QString &dir)
{
    auto *menu = new FacileMenu;
    // The reserves and the width are set before the first item is added.
    menu->textItemRightReserve = 0;
    menu->itemRightPadding = 0;
    menu->setFixedWidth(212);
    // Tints an icon in the grey used for the menu; the name is Latin-1, as file names of the icons
    // are plain ASCII.
    const auto icon = [](const char *name) {
        return QIcon(tintedSvgPixmapSquare(kIcons + QString::fromLatin1(name), QColor(92, 97, 120), 16, 2));
    };
    menu->addAction(icon("icon-folder.svg"), QStringLiteral("打开所在文件夹(&O)"));
    menu->addAction(icon("icon-search.svg"), QStringLiteral("搜索文件(&S)"));
    // This is the third item of the menu, a position the key presses below depend on.
    FacileMenu *sort = menu->addMenu(icon("icon-menu.svg"), QStringLiteral("排序方式(&P)"));
    FacileMenuItem *byName = sort->addTextAction(QStringLiteral("按名称"));
    // Made checkable before the state is set; the two entries after it are checkable but stay
    // unticked.
    byName->setCheckable(true);
    byName->setState(true);
    sort->addTextAction(QStringLiteral("按修改时间"))->setCheckable(true);
    sort->addTextAction(QStringLiteral("按类型"))->setCheckable(true);
    sort->addSeparator();
    sort->addTextAction(QStringLiteral("自定义顺序"));
    menu->addSeparator();
    FacileMenuItem *pin = menu->addAction(icon("icon-check.svg"), QStringLiteral("固定分区(&L)"));
    pin->setCheckable(true);
    pin->setState(true);
    menu->addAction(icon("icon-skin.svg"), QStringLiteral("更换皮肤"))->setDisabled(true);
    menu->addSeparator();
    menu->addAction(icon("icon-clear.svg"), QStringLiteral("退出(&X)"))->setDangerStyle();

    // The code relies on this call returning while the menu is still open, since the key presses
    // and the grab come after it.
    menu->exec(QPoint(40, 40));
    settle(50);
    // Three presses lead from no selection to the third item, the sort submenu, and Right opens
    // it. An item added above it would call for one more press.
    key(menu, Qt::Key_Down);
    key(menu, Qt::Key_Down);
    key(menu, Qt::Key_Down);
    key(menu, Qt::Key_Right);
    settle(350); // hover fades finish
    const QRect a = menu->geometry();
    // If the submenu did not open, the rectangle is null; uniting it with the main menu's
    // rectangle then leaves that one unchanged.
    const QRect b = sort->isVisible() ? sort->geometry() : QRect();
    // Adds 20 pixels of background on each side, so a menu 212 wide on its own gives an image 252
    // wide.
    const QRect all = a.united(b).adjusted(-20, -20, 20, 20);
    QImage image(all.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor("#F5F7FB"));
    QPainter p(&image);
    // Subtracting the corner of the common rectangle turns screen positions into image positions
    // and keeps the two menus in the relation they have on screen.
    p.drawImage(a.topLeft() - all.topLeft(), menu->grab().toImage());
    if (!b.isNull())
        p.drawImage(b.topLeft() - all.topLeft(), sort->grab().toImage());
    p.end();
    image.save(dir + QStringLiteral("/menu.png"));
    menu->close();
    // Lets the events of closing run before the next page is built.
    settle(50);
}

} // namespace

// Declared here because these functions have no header. A changed signature in their source file
// would surface when linking, not when compiling.
void fieldsPage(const QString &dir); // EditsPages.cpp
void tablePage(const QString &dir);
void chromePage(const QString &dir); // ChromePage.cpp

// Prepares the platform, the font and the output folder, then renders the pages one after another.
// Each call blocks until its pictures are written.
int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the default has to be set
    // before that. Offscreen rendering needs no display; a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Microsoft YaHei"));
    // A pixel size keeps the text independent of the screen's DPI. It is set before the first page
    // so that size hints are computed with this font.
    font.setPixelSize(13);
    QApplication::setFont(font);

    // Without an argument the pictures go to "gallery" below the current directory.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    // Creates missing parent folders as well and succeeds if the folder is already there. On
    // failure the program ends with 1 before a page is rendered.
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "[gallery] cannot create %s\n", qPrintable(dir));
        return 1;
    }
    dialogsPage(dir);
    kxPage(dir);
    lwPage(dir);
    cardsPage(dir);
    switchesPage(dir);
    labelsPage(dir);
    menuPage(dir);
    selectorsPage(dir);
    dialogsPage(dir);
    editsPage(dir);
    fieldsPage(dir);
    tablePage(dir);
    chromePage(dir);
    // Prints the absolute path, so a relative folder can be found from the output.
    std::printf("[gallery] pages written to %s\n", qPrintable(QDir(dir).absolutePath()));
    return 0;
}
