/*
 * Builds the quick-access panel, a topmost window with a header, three stacked pages and a footer,
 * and handles its showing, hiding, placement and file drops. The constructor builds the widgets
 * first, then connects the signals, and loads the items last. The geometry comes from the settings
 * on the first show and goes back to them through savePanelGeometry, unless m_savingSuppressed is
 * set. Dropped paths leave dropEvent as a queued signal, after the dragging program has its
 * answer.
 */
#include "QDialogQuickAccess.h"

#include "cards/QDragItem.h"
#include "tools/data/ToolsLog.h"
#include "tools/quickaccess/QuickAccessScreens.h"
#include "tools/quickaccess/store/QFrequentManager.h"
#include "tools/quickaccess/store/QuickAccessRules.h"
#include "widgets/SelectionRubberBandStyle.h"

#include "core/QSettingManager.h"
#include "widgets/ColorLabel.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QScrollAreaEx.h"
#include "widgets/QSuspendedScrollBar.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"
#include "widgets/TranslucentWindow.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/frameless/QShadowBorder.h"
#include "widgets/layout/QFlowLayout.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QRubberBand>
#include <QScreen>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using quickaccess::QQuickItem;

namespace {

// Assigned only after the constructor has returned. Code that runs during construction must not
// call instance(): it would still find null here and build a second panel.
QDialogQuickAccess *g_panel = nullptr;

const QString kHintStyle = QStringLiteral("color:#8B90A0;font-size:11px;");
const QString kHotkeyStyle = QStringLiteral("color:#8B90A0;font-size:11px;background:#e1e1e1;border-radius:4px;");
// The selector names the object, so the white background applies to the page itself and is not
// inherited by its child widgets.
const QString kPageStyle = QStringLiteral("QWidget#OBJ_EMPTY{background:#FFFFFF}");
const QString kPinIcon = QStringLiteral(":/Img/res/colorsvg/icon-pin.svg");
const QString kPinnedIcon = QStringLiteral(":/Img/res/colorsvg/icon-pin-fixed.svg");
const QColor kPinColor(0x78, 0x82, 0xA0);
constexpr int kTitleBarButtonClose = 16;
const QMargins kFlowMargins(12, 12, 12, 8);
constexpr int kFlowSpacing = 8;
// Milliseconds between the start of the deactivation check and its look at the active window.
constexpr int kDeactivationSettleMs = 120;

QLabel *styledLabel(const QString &text, const QString &style, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QVBoxLayout *tightColumn(QWidget *parent = nullptr)
{
    auto *box = new QVBoxLayout(parent);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

QHBoxLayout *tightRow(QWidget *parent = nullptr)
{
    auto *box = new QHBoxLayout(parent);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

QWidget *whitePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("OBJ_EMPTY"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(kPageStyle);
    return page;
}

// The three texts are filled in by one arg() call, which replaces all markers in a single pass. A
// "%1" inside one of the texts is therefore left as it is.
QString hintParagraph(const QString &before, const QString &word, const QString &after)
{
    return QStringLiteral("<p style = 'font-size:11px; color:#8B90A0;margin:0px;padding: 0px; '>%1"
                          "<span style='font-size:11px;font-weight:600; color:#4A6CF7;'>%2</span>%3</p>")
        .arg(before, word, after);
}

} // namespace

QDialogQuickAccess *QDialogQuickAccess::instance()
{
    if (!g_panel)
        g_panel = new QDialogQuickAccess;
    return g_panel;
}

QDialogQuickAccess *QDialogQuickAccess::existingInstance()
{
    return g_panel;
}

// Deleting null does nothing, so this also works without a panel. The next instance() call builds
// a new one.
void QDialogQuickAccess::resetInstanceForTests()
{
    delete g_panel;
    g_panel = nullptr;
}

QDialogQuickAccess::QDialogQuickAccess()
    : QDialogEx(nullptr, 8)
{
    // A queued signal needs its argument types known to the meta-type system, so they are
    // registered before the connections below.
    qRegisterMetaType<QPointer<QQuickItem>>();
    qRegisterMetaType<QList<QPointer<QQuickItem>>>();
    setWindowTitle(tr("快捷访问"));

    QFramelessWindowHelper *h = helper();
    h->setResizable(true);
    h->doubleClickMaximize = false;
    h->centerOnFirstShow = false;
    h->setMinimumContentSize(quickaccess::kContentWidth, quickaccess::kMinContentHeight);
    h->notifyDelayMs = 120;
    // A size change reported by one of the border strips counts as the user's own and goes to
    // slotManualResize. A strip that does not exist is skipped.
    for (int i = 0; i < 8; ++i)
        if (QShadowBorder *strip = h->strip(i))
            connect(strip, &QShadowBorder::sigSizeChanged, this, &QDialogQuickAccess::slotManualResize);

    // The flags are added to those the base class has set. Changing the flags of a visible window
    // hides it, so this belongs before the first show.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::FramelessWindowHint);
    installEventFilter(this);
    setAcceptDrops(true);

    auto *central = tightColumn(centralContent());
    // Replaces the zero margins from tightColumn, to leave room for the shadow around the panel.
    central->setContentsMargins(quickaccess::kShadowMargin, quickaccess::kShadowMargin, quickaccess::kShadowMargin,
                                quickaccess::kShadowMargin);
    // The panel (header, pages and footer, corners of 8) lies inside the
    // resize edges and the shadow: a window that the window system cannot
    // blend is cut to it. The edges go with the shadow then; the panel
    // keeps the size the user gave it.
    const int inset = QShadowBorder::kShadowWidth + quickaccess::kShadowMargin;
    TranslucentWindow::attach(this, TranslucentWindow::roundedPanel(QMargins(inset, inset, inset, inset), 8));
    m_pages = new QStackedWidget;
    // The order of these three calls gives the pages their indexes 0, 1 and 2. The page constants,
    // such as PageLoading, must match it.
    m_pages->addWidget(buildLoadingPage());
    m_pages->addWidget(buildEmptyPage());
    m_pages->addWidget(buildContentPage());
    m_pages->setCurrentIndex(PageLoading);
    // The header has to be built before the footer: buildFooter ends with applyPinLook, which sets
    // the icon of the header's pin button.
    central->addWidget(buildHeader(), 0);
    central->addWidget(m_pages, 1);
    central->addWidget(buildFooter(), 0);

    // Over the pages, while files are dragged in: where they will go.
    auto *frame = new QRoundWidget(QColor(0x4A, 0x6C, 0xF7, 18), m_pages);
    frame->setRadius(6, 6, 6, 6);
    frame->setBorderColor(QColor(QStringLiteral("#4A6CF7")));
    frame->setBorderWidth(1);
    frame->setBorderStyle(Qt::DashLine);
    // The frame is a child of m_pages but not one of its pages. It can thus lie over whichever
    // page is current, and must let mouse events through to it.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->hide();
    m_dropFrame = frame;
    // Called by hand once, because the header and the empty page create their hot-key labels
    // without text. Both must be built by now.
    slotHotkeyChanged();

    m_deactivationCheck.setSingleShot(true);
    m_deactivationCheck.setInterval(kDeactivationSettleMs);
    connect(&m_deactivationCheck, &QTimer::timeout, this, [this] {
        // The state is examined when the timer fires, not when the focus was lost. By then the
        // focus may be back, or in a dialog that belongs to the panel, and the panel stays.
        if (!m_pinned && isVisible() && !isActiveWindow() && !ownsWindow(QApplication::activeWindow()))
            hide();
    });
    connect(h, &QFramelessWindowHelper::sigTitlebarBtnClicked, this, [this](int button) {
        if (button == kTitleBarButtonClose)
            hide();
    });
    connect(h, &QFramelessWindowHelper::sigPosChanged, this, [this] {
        // The correction runs before the save, so that the settings get the position after it. A
        // hidden panel is saved without being corrected.
        if (isVisible())
            keepOnScreen(this);
        savePanelGeometry();
    });
    connect(h, &QFramelessWindowHelper::sigResized, this, [this] { savePanelGeometry(); });
    connect(this, &QDialogQuickAccess::sigDropFiles, this, &QDialogQuickAccess::slotDropFiles);
    connect(this, &QDialogQuickAccess::sigMenuContext, this, &QDialogQuickAccess::slotMenuContext);
    connect(this, &QDialogQuickAccess::sigUpdateLayout, this, &QDialogQuickAccess::slotUpdateLayout);
    connect(this, &QDialogQuickAccess::sigMenuActionClicked, this, &QDialogQuickAccess::slotMenuActionClicked);
    // The removal of several tiles waits until the menu that asked for it has closed.
    connect(this, &QDialogQuickAccess::sigMenuRemoveItems, this, &QDialogQuickAccess::removeQueuedTiles,
            Qt::QueuedConnection);
    connect(QFrequentManager::instance(), &QFrequentManager::sigFrequentNewData, this,
            &QDialogQuickAccess::slotFrequentNewData);
    connect(QSettingManager::instance(), &QSettingManager::sigHotkeyChanged, this,
            &QDialogQuickAccess::slotHotkeyChanged);

    reloadItems();
}

QDialogQuickAccess::~QDialogQuickAccess()
{
    // The comparison keeps the destructor of any other panel object from clearing the shared
    // pointer.
    if (g_panel == this)
        g_panel = nullptr;
    // The window helper reports its last moves while the base class tears
    // it down; this panel is gone by then.
    disconnect(helper(), nullptr, this, nullptr);
}

QWidget *QDialogQuickAccess::scrollViewport() const
{
    return m_scroll->viewport();
}

// ---- building ---------------------------------------------------------------

QWidget *QDialogQuickAccess::buildHeader()
{
    auto *header = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")));
    header->setFixedHeight(64);
    // The header rounds one pair of corners by 8 and the footer the other pair. Both must agree
    // with the radius given to roundedPanel in the constructor.
    header->setRadius(8, 8, 0, 0);
    header->setGradientColors(QColor(QStringLiteral("#f8faff")), QColor(QStringLiteral("#ffffff")));

    auto *hint = tightRow();
    hint->addWidget(styledLabel(tr("按  "), kHintStyle));
    // Stays empty until slotHotkeyChanged fills in the current shortcut.
    m_headerHotkey = styledLabel(QString(), kHotkeyStyle);
    hint->addWidget(m_headerHotkey);
    hint->addWidget(styledLabel(tr("  随时唤起 · 快速访问高频应用和文件夹"), kHintStyle));
    hint->addStretch();

    auto *titleColumn = tightColumn();
    titleColumn->addStretch();
    titleColumn->addWidget(
        styledLabel(tr("快捷访问"), QStringLiteral("color:#1A1E2E;font-size:13px;font-weight:600")));
    titleColumn->addSpacing(8);
    titleColumn->addLayout(hint);
    titleColumn->addStretch();

    m_closeButton = QPushButtonKx::createChromeCloseButton(header);
    m_closeButton->setToolTip(tr("关闭"));
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);
    // Created with an empty icon; applyPinLook sets the picture and the tooltip for the current
    // pin state.
    m_pinButton = QPushButtonKx::createChromeIconButton(QIcon(), header);
    m_pinButton->setFixedSize(28, 28);
    connect(m_pinButton, &QPushButton::clicked, this, &QDialogQuickAccess::slotBtnFixClicked);

    auto *row = tightRow();
    row->addSpacing(16);
    row->addLayout(titleColumn);
    row->addStretch();
    row->addWidget(m_pinButton, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    row->addSpacing(16);

    auto *box = tightColumn(header);
    box->addStretch();
    box->addLayout(row);
    box->addStretch();
    box->addWidget(createColorLabel(header, 1, QStringLiteral("#E8EAEF")));
    return header;
}

QWidget *QDialogQuickAccess::buildFooter()
{
    auto *footer = new QRoundWidget(QColor(QStringLiteral("#FAFBFC")));
    footer->setRadius(0, 0, 8, 8);
    footer->setFixedHeight(38);
    m_footer = styledLabel(QString(), kHintStyle);
    auto *box = tightColumn(footer);
    box->addWidget(createColorLabel(footer, 1, QStringLiteral("#E8EAEF")));
    box->addStretch();
    box->addWidget(m_footer, 0, Qt::AlignHCenter);
    box->addStretch();
    // Sets the footer text and, since the header exists already, the pin button as well.
    applyPinLook();
    return footer;
}

QWidget *QDialogQuickAccess::buildLoadingPage()
{
    QWidget *page = whitePage();
    m_loadingRing = new QRotateCtrlLw(page);
    m_loadingRing->setFixedSize(48, 48);
    m_loadingRing->setImageData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg"), QColor(QStringLiteral("#4A6CF7")))
            .toUtf8());
    m_loadingRing->setStep(10);
    m_loadingRing->setInterval(20);
    auto *box = tightColumn(page);
    box->addStretch();
    box->addWidget(m_loadingRing, 0, Qt::AlignCenter);
    box->addStretch();
    return page;
}

QWidget *QDialogQuickAccess::buildEmptyPage()
{
    QWidget *page = whitePage();
    auto *icon = new QSvgLabelLw(QString(), QSize(48, 48), page);
    icon->setSvgData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-qa-empty.svg"), QColor(QStringLiteral("#666666")))
            .toUtf8());

    auto *hotkeyRow = tightRow();
    hotkeyRow->addStretch();
    hotkeyRow->addWidget(styledLabel(tr("添加快捷方式后，按  "), kHintStyle));
    // The second label that slotHotkeyChanged keeps up to date, besides the one in the header.
    m_emptyHotkey = styledLabel(QString(), kHotkeyStyle);
    hotkeyRow->addWidget(m_emptyHotkey);
    hotkeyRow->addWidget(styledLabel(tr("  随时一键打开常用应用与文件夹"), kHintStyle));
    hotkeyRow->addStretch();

    auto *addApp = new QPushButtonKx(tr("添加应用"), QPushButtonKx::StylePrimary, page);
    auto *addDir = new QPushButtonKx(tr("添加文件夹"), QPushButtonKx::StyleOutline, page);
    for (QPushButtonKx *button : {addApp, addDir})
        button->setFixedSize(80, 32);
    connect(addApp, &QPushButton::clicked, this, &QDialogQuickAccess::slotBtnAddAppClicked);
    connect(addDir, &QPushButton::clicked, this, &QDialogQuickAccess::slotBtnAddDirClicked);
    auto *buttons = tightRow();
    buttons->addStretch();
    buttons->addWidget(addApp);
    buttons->addSpacing(12);
    buttons->addWidget(addDir);
    buttons->addStretch();

    auto *hintBox = new QRoundWidget(QColor(QStringLiteral("#F8FAFF")), page);
    hintBox->setFixedSize(254, 54);
    hintBox->setRadius(8, 8, 8, 8);
    hintBox->setBorderColor(QColor(QStringLiteral("#4A6CF7")));
    hintBox->setBorderWidth(1);
    hintBox->setBorderStyle(Qt::DashLine);
    // Two paragraphs in one label, each with one highlighted word. The box has a fixed size, so a
    // longer translation has to fit into 254 by 54 pixels by wrapping.
    auto *hintText = new QLabel(hintParagraph(tr("也可以从桌面或资源管理器"), tr("拖入"), tr("应用与文件夹"))
                                    + hintParagraph(tr("或在窗口空白位置"), tr("右键"), tr("添加")),
                                hintBox);
    hintText->setTextFormat(Qt::RichText);
    hintText->setWordWrap(true);
    hintText->setAlignment(Qt::AlignCenter);
    auto *hintLayout = tightColumn(hintBox);
    hintLayout->addWidget(hintText);

    auto *box = tightColumn(page);
    box->addStretch();
    box->addWidget(icon, 0, Qt::AlignHCenter);
    box->addSpacing(12);
    box->addWidget(
        styledLabel(tr("尚未添加任何内容"), QStringLiteral("color:#1A1E2E;font-size:13px;font-weight:600")), 0,
        Qt::AlignHCenter);
    box->addSpacing(8);
    box->addLayout(hotkeyRow);
    box->addSpacing(20);
    box->addLayout(buttons);
    box->addSpacing(20);
    box->addWidget(hintBox, 0, Qt::AlignHCenter);
    box->addStretch();
    return page;
}

// Builds one titled section and hands its changeable parts back through the three pointers, which
// must not be null. In the stack, index 0 is the placeholder and index 1 the page with the tiles.
// A stacked layout shows the first widget added to it, so a new section starts with the
// placeholder.
QWidget *QDialogQuickAccess::buildSection(int section, QLabel **countLabel, QStackedLayout **stack,
                                          QFlowLayout **flow)
{
    // Every section other than FrequentSectionApps gets the folder texts and margins.
    const bool apps = section == FrequentSectionApps;
    auto *container = new QWidget;
    auto *column = tightColumn(container);

    auto *header = tightRow();
    header->addSpacing(12);
    header->addWidget(styledLabel(apps ? tr("应用") : tr("文件夹"),
                                  QStringLiteral("color:#5C6178;font-size:12px;font-weight:600;")));
    header->addStretch();
    *countLabel = styledLabel(tr("暂无"), QStringLiteral("color:#8B90A0;font-size:11px;font-weight:400;"));
    header->addWidget(*countLabel);
    header->addSpacing(12);
    column->addLayout(header);

    auto *area = new QWidget;
    *stack = new QStackedLayout(area);
    (*stack)->setContentsMargins(0, 0, 0, 0);
    (*stack)->setSpacing(0);

    auto *placeholder = new QWidget;
    auto *placeholderBox = new QVBoxLayout(placeholder);
    placeholderBox->setSpacing(6);
    placeholderBox->setAlignment(Qt::AlignCenter);
    placeholderBox->setContentsMargins(0, apps ? 16 : 46, 0, 16);
    placeholderBox->addStretch();
    auto *icon = new QSvgLabelLw(QString(), QSize(24, 24), placeholder);
    icon->setSvgData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-quick-access.svg"), QColor(QStringLiteral("#8B90A0")))
            .toUtf8());
    placeholderBox->addWidget(icon, 0, Qt::AlignHCenter);
    placeholderBox->addWidget(
        styledLabel(apps ? tr("暂无应用，拖入应用或点击鼠标右键添加")
                         : tr("暂无文件夹，拖入文件夹或点击鼠标右键添加"),
                    QStringLiteral("color:#8B90A0;font-size:11px;border:none;background:transparent;")),
        0, Qt::AlignHCenter);
    placeholderBox->addStretch();
    (*stack)->addWidget(placeholder);

    auto *tilesPage = new QWidget;
    *flow = new QFlowLayout(kFlowMargins, kFlowSpacing, kFlowSpacing);
    // The page takes ownership of the flow layout. The pointer given to the caller is only for
    // reaching it and must not be deleted.
    tilesPage->setLayout(*flow);
    (*stack)->addWidget(tilesPage);
    column->addWidget(area);
    return container;
}

QWidget *QDialogQuickAccess::buildContentPage()
{
    QWidget *page = whitePage();
    m_scroll = new QScrollAreaEx(page);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the content widget follow the width of the viewport, which the flow layouts need to
    // wrap their tiles. There is no horizontal scroll bar to reach anything wider.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt's own vertical bar is never shown; its place is taken by the suspended bar, which is set
    // up below if there is one.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    if (QSuspendedScrollBar *bar = m_scroll->suspendedScrollBar())
        bar->setMargins(0, 0, 2, 0);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("ScrollAreaWidget"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    m_content->setStyleSheet(QStringLiteral("QWidget#ScrollAreaWidget{ background-color:#FFFFFF;}"));
    auto *box = tightColumn(m_content);
    box->addSpacing(12);
    box->addWidget(buildSection(FrequentSectionApps, &m_appCount, &m_appStack, &m_appFlow));
    auto *separator = new QHBoxLayout;
    separator->setContentsMargins(12, 0, 12, 0);
    separator->addWidget(createColorLabel(m_content, 1, QStringLiteral("#E8EAEF")));
    box->addLayout(separator);
    box->addSpacing(8);
    box->addWidget(buildSection(FrequentSectionFolders, &m_dirCount, &m_dirStack, &m_dirFlow));
    // Takes up the spare height, so that the sections stay at the top when the panel is taller
    // than its content.
    box->addStretch();
    // The scroll area becomes the owner of m_content.
    m_scroll->setWidget(m_content);

    // The content widget lies over the viewport, so mouse events can arrive at either of them.
    // Both are filtered by this panel.
    m_content->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    // As a child of the viewport the band is placed in viewport coordinates and does not move
    // along when the content scrolls.
    m_band = new QRubberBand(QRubberBand::Rectangle, m_scroll->viewport());
    auto *bandStyle = new SelectionRubberBandStyle;
    // setStyle does not take ownership of a style, so the band is made its parent and deletes it
    // along with itself.
    bandStyle->setParent(m_band);
    m_band->setStyle(bandStyle);
    m_band->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_band->hide();

    auto *column = tightColumn(page);
    column->addWidget(m_scroll, 1);
    return page;
}

// ---- showing, hiding and geometry -------------------------------------------

void QDialogQuickAccess::showPanel()
{
    // A check still pending from an earlier loss of focus could otherwise hide the panel right
    // after it was asked for.
    m_deactivationCheck.stop();
    if (isHidden()) {
        // The stored geometry is applied on the first show only; later shows keep the place the
        // panel has. Saving is suppressed beforehand, because the moves and resizes of the restore
        // are reported by the window helper and would be written back to the settings.
        if (!m_restoredOnce) {
            m_savingSuppressed = true;
            m_restoredOnce = true;
            m_firstLayoutPending = true;
            restorePanelGeometry();
        }
        show();
    }
    // Also done for a visible panel, which may lie behind other windows or lack the focus.
    raise();
    activateWindow();
}

void QDialogQuickAccess::togglePanel()
{
    // A panel that is visible but not active is brought to the front instead of being hidden. It
    // takes a second call to hide it.
    if (isVisible() && isActiveWindow())
        hide();
    else
        showPanel();
}

void QDialogQuickAccess::hidePanel()
{
    // The order is committed before the drag is ended and the panel hidden. hide() leads to
    // hideEvent, which calls endItemDrag again, so that method must cope with having no drag to
    // end.
    commitOrder();
    endItemDrag();
    hide();
    // Set before close(), so that the dialog closes with this answer.
    result = ResultNo;
    close();
}

void QDialogQuickAccess::restorePanelGeometry()
{
    QSettingManager *settings = QSettingManager::instance();
    const QRect stored = settings->frequentGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen the plan is made with an empty rectangle.
    const quickaccess::PanelPlacement plan = quickaccess::planPanelPlacement(
        stored, settings->frequentManualSize(), primary ? primary->availableGeometry() : QRect());
    m_manualSize = plan.manualSize;
    // Without a usable stored place the plan may still offer a position and size. If it does not,
    // the panel stays as it is.
    if (!plan.storedUsable) {
        if (plan.move) {
            helper()->resizeContent(plan.contentSize.width(), plan.contentSize.height());
            move(plan.topLeft);
        }
        return;
    }
    move(plan.topLeft);
    // Keeps the panel from growing beyond its screen, but never puts the maximum below the
    // minimum. With 800x300 available and a minimum of 400x350, the maximum becomes 800x350.
    if (const QScreen *screen = screenForRect(stored))
        setMaximumSize(screen->availableGeometry().size().expandedTo(minimumSize()));
    helper()->resizeContent(plan.contentSize.width(), plan.contentSize.height());
    // Comes last, because both the position and the size decide whether the panel fits on the
    // screen.
    keepOnScreen(this);
}

void QDialogQuickAccess::savePanelGeometry()
{
    if (m_savingSuppressed)
        return;
    const QRect g = geometry();
    // QRect's right edge is left + width - 1. A width of 0 gives right = left - 1 and is not
    // stored, while a width of 1 passes. The same holds for the height.
    if (g.right() >= g.left() && g.bottom() >= g.top())
        QSettingManager::instance()->setFrequentGeometry(g);
}

// The flag is kept in the member and in the settings, from where restorePanelGeometry passes it to
// planPanelPlacement in a later run. It is stored even while savePanelGeometry is suppressed.
void QDialogQuickAccess::slotManualResize()
{
    m_manualSize = true;
    QSettingManager::instance()->setFrequentManualSize(true);
    keepOnScreen(this);
    savePanelGeometry();
}

void QDialogQuickAccess::showEvent(QShowEvent *event)
{
    QDialogEx::showEvent(event);
    // Emitted after the base class has handled the show, so the layout is worked out anew each
    // time the panel appears.
    emit sigUpdateLayout();
}

void QDialogQuickAccess::hideEvent(QHideEvent *event)
{
    // Whatever way the panel is hidden, the rubber band, the selection and an item drag end here,
    // so that none of them is left over at the next show.
    endRubberBand();
    m_ctrlTile = nullptr;
    clearSelection();
    endItemDrag();
    savePanelGeometry();
    QDialogEx::hideEvent(event);
}

// Climbs the parent chain, which parentWidget() follows across window borders. A message box whose
// parent is a widget of the panel is thus owned. The panel itself is not, and neither is null,
// which stands for no active window of this application.
bool QDialogQuickAccess::ownsWindow(const QWidget *window) const
{
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == this)
            return w != window;
    return false;
}

// ---- pin and hot-key hint -----------------------------------------------------

void QDialogQuickAccess::slotBtnFixClicked()
{
    // The deactivation check reads this flag when its timer fires, so pinning also stops a hide
    // that is already pending.
    m_pinned = !m_pinned;
    applyPinLook();
}

void QDialogQuickAccess::applyPinLook()
{
    // Both parts are tested for null, since this is called while the panel is still being built.
    if (m_pinButton) {
        m_pinButton->setSvgIcon(m_pinned ? kPinnedIcon : kPinIcon, kPinColor);
        m_pinButton->setToolTip(m_pinned ? tr("取消固定 · 失焦自动隐藏") : tr("固定 · 失焦不隐藏，方便拖入"));
    }
    if (m_footer)
        m_footer->setText(m_pinned ? tr("Esc 关闭 · 已固定 · 可拖入添加") : tr("Esc 关闭 · 固定后可拖入添加"));
}

void QDialogQuickAccess::slotHotkeyChanged()
{
    // The spaces on both sides act as padding, because the style of the label has none: "Alt+Q" is
    // shown as "  Alt+Q  ".
    const QString text = QStringLiteral("  %1  ").arg(
        QSettingManager::instance()->frequentPanelShortcut().toString(QKeySequence::NativeText));
    for (QLabel *label : {m_headerHotkey, m_emptyHotkey})
        if (label)
            label->setText(text);
}

// ---- files dropped from other programs ----------------------------------------

namespace {

// toLocalFile() is empty for an address that is not a local file. Dragging one file together with
// a web link gives a list with just the file, and a web link alone gives an empty list, which the
// drag handlers take as a refusal.
QStringList droppedLocalFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            files.append(QDir::toNativeSeparators(path));
    }
    return files;
}

} // namespace

void QDialogQuickAccess::showDropFrame(bool shown)
{
    if (shown) {
        // Worked out at each showing, because the pages may have changed size since the last drag.
        // Pages of 500x400 give a frame of 488x388 at (6, 6).
        m_dropFrame->setGeometry(m_pages->rect().adjusted(6, 6, -6, -6));
        m_dropFrame->raise();
    }
    m_dropFrame->setVisible(shown);
}

void QDialogQuickAccess::dragEnterEvent(QDragEnterEvent *event)
{
    // The frame appears only for a drag that would also be accepted as a drop.
    if (!droppedLocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        showDropFrame(true);
    } else {
        event->ignore();
    }
}

void QDialogQuickAccess::dragLeaveEvent(QDragLeaveEvent *event)
{
    showDropFrame(false);
    QDialogEx::dragLeaveEvent(event);
}

void QDialogQuickAccess::dragMoveEvent(QDragMoveEvent *event)
{
    // Qt asks again while the drag moves over the panel, so the same test as in dragEnterEvent is
    // repeated to keep the answer the same.
    if (!droppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void QDialogQuickAccess::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the frame has to be hidden here too, and before
    // the early return.
    showDropFrame(false);
    QStringList files = droppedLocalFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Makes the order independent of the dragging program. The comparison goes by character code,
    // so "B.txt" comes before "a.txt".
    std::sort(files.begin(), files.end());
    qCDebug(lcTools, "quick-access panel: %d paths dropped", int(files.size()));
    // The drop is answered first: what the paths lead to (a message box)
    // must not keep the dragging program waiting.
    QMetaObject::invokeMethod(
        this, [this, files] { emit sigDropFiles(files); }, Qt::QueuedConnection);
}
