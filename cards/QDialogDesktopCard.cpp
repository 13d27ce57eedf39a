// The partition card's window: construction, connections, events, keys,
// bar operations, titles, the expanded layout, skins, the name filter and
// teardown.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"

#include "cards/CardMainWindow.h"
#include "cards/QCardCustomFolderState.h"
#include "cards/QCardFolderMenu.h"
#include "cards/QCardItemActions.h"
#include "cards/QCardMenus.h"
#include "cards/QDrapHandler.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardItem.h"
#include "cards/views/QCardTitleBar.h"
#include "core/CardTypes.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "desktop/monitor/QDesktopManager.h"
#include "platform/fileicons.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/SvgTint.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/menu/FacileMenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumWidth = 256;
constexpr int kMinimumHeight = 300;
constexpr int kCollapsedHeight = 40;
// Used with later() for steps that should run from the event loop, after the constructor or show
// event in hand has ended.
constexpr int kSettleMs = 10;
constexpr int kLayoutDelayMs = 100;
constexpr int kIconSizeDelayMs = 100;
// The two retry delays give a folded card time to unfold before slotExpandCard() or slotFixCard()
// looks again.
constexpr int kUnfoldRetryExpandMs = 110;
constexpr int kUnfoldRetryFixMs = 200;
// Compared with the height of the whole window. It is also the minimum height that
// updateExpandedLayout() sets for a collapsed card.
constexpr int kBottomBarMinimumHeight = 56;
constexpr int kSkinUsageEvent = 102006;

// The loading page: a white ring that turns until the first rows arrive. The
// body never returns to it, so the ring's timer stops once another page shows.
QWidget *createLoadingRing(QStackedWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *ring = new QRotateCtrlLw(page);
    ring->setFixedSize(48, 48);
    ring->setStep(10);
    ring->setInterval(20);
    ring->setImageData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg"), QColor(QStringLiteral("#FFFFFF")))
            .toUtf8());
    ring->start();
    // The ring is the context object, so the connection ends with it and the captured pointers are
    // not used after it is destroyed.
    QObject::connect(parent, &QStackedWidget::currentChanged, ring, [parent, page, ring] {
        if (parent->currentWidget() != page)
            ring->stop();
    });
    layout->addStretch();
    layout->addWidget(ring, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

// An empty result, as for a custom card, tells applyStoredState() to use the stored title instead.
QString QDialogDesktopCard::builtinTitle(int type)
{
    switch (type) {
    case CardFilterApps: return tr("桌面 · 应用");
    case CardFilterFolders: return tr("桌面 · 文件夹");
    case CardFilterFiles: return tr("桌面 · 文件");
    case CardFilterUncollected: return tr("桌面 · 未分类");
    case CardFilterDocuments: return tr("桌面 · 文档");
    default: return QString();
    }
}

// The build order matters. buildBody() puts the list view into the stack and asks m_customFolder
// for its page, so both must exist by then. The menus take pointers to the bars and the body, so
// they come after those, and signals are connected once all of these are in place.
QDialogDesktopCard::QDialogDesktopCard(const QString &iniPath, QWidget *parent)
    : QDialogSkinBase(iniPath, parent)
{
    QFileData::registerMetaTypes();
    m_minimumContentSize = QSize(kMinimumWidth, kMinimumHeight);
    m_collapsedHeight = kCollapsedHeight;
    helper()->setMinimumContentSize(kMinimumWidth, kMinimumHeight);
    updateResizeMode();

    setWindowTitle(tr("诺沃桌面分区"));
    setFocusPolicy(Qt::ClickFocus);
    // The card filters its own events too, so eventFilter() handles keys, wheel steps and right
    // clicks in one place, whether they reach the card or a watched child.
    installEventFilter(this);
    // Single shot, because runFilterPass() starts the timer again only when rows are left for
    // another slice.
    m_filterTimer.setSingleShot(true);
    connect(&m_filterTimer, &QTimer::timeout, this, &QDialogDesktopCard::runFilterPass);

    buildView();
    buildCollaborators();
    buildBody();
    m_titleBar = new QCardTitleBar(deskSettings().title(), centralContent());
    m_bottomBar = new QCardBottomBar(centralContent());
    m_separator = new QLabel(centralContent());
    m_separator->setFixedHeight(1);
    m_separator->setStyleSheet(QStringLiteral("background:%1").arg(QStringLiteral("#14FFFFFF")));
    // An event filter sees only the object it is installed on, not its children, so the title
    // label needs its own besides the title bar.
    for (QObject *o : {static_cast<QObject *>(m_body), static_cast<QObject *>(m_titleBar),
                       static_cast<QObject *>(m_titleBar->titleLabel())})
        o->installEventFilter(this);
    auto *layout = new QVBoxLayout(centralContent());
    layout->setSpacing(0);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_titleBar, 0, Qt::AlignTop);
    layout->addWidget(m_separator, 1);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_bottomBar, 0, Qt::AlignBottom);
    // The separator keeps its one pixel: the stretch above only orders it.
    layout->setStretchFactor(m_separator, 0);

    QCardMenus::Callbacks menus;
    menus.collectAll = [this] { collectAll(); };
    menus.watchNewItems = [this](const QString &folder, const QSet<QString> &snapshot) {
        watchNewItems(folder, snapshot);
    };
    // The filters above are already active while m_menus is still null, which is why eventFilter()
    // tests it.
    m_menus = std::make_unique<QCardMenus>(context(), *this, QCardMenus::Parts{m_titleBar, m_bottomBar, m_body},
                                           *m_actions, *m_customFolder, menus);

    connectSignals();
    // A custom card watches its own folder. A built-in card fills at once only if the desktop
    // listing is already there; otherwise the first sigDesktopListChanged, connected just above,
    // brings its rows.
    if (cardType() == CardFilterCustom)
        startCustomRootMonitor();
    else if (QDesktopManager::instance()->hasListing())
        slotDesktopListChanged();
    later(kSettleMs, [this] { applySkinColors(skinId(), false); });
}

QDialogDesktopCard::~QDialogDesktopCard()
{
    // Does nothing if the teardown has already run. It cuts signals, callbacks and timers first,
    // so that none of them meets half-deleted rows.
    releaseResources();
    // Out of the model before they go: it points at them.
    m_listView->fileModel()->syncRows({}, QString(), nullptr);
    // The list holds plain pointers that the card owns, so they are freed here.
    qDeleteAll(m_rows);
    m_rows.clear();
}

void QDialogDesktopCard::buildView()
{
    m_listView = new DesktopFileView(centralContent(), skinId());
    m_listView->setItemStyle(deskSettings().itemStyle() != 0);
    m_listView->installEventFilter(this);
    // In a scroll area, mouse and wheel events go to the viewport and keys to the view itself, so
    // both are watched.
    m_listView->viewport()->installEventFilter(this);

    DesktopFileView::Callbacks callbacks;
    callbacks.onStartDrag = [this](DesktopFileRow *row) { startCardDrag(row); };
    callbacks.onInternalDrop = [this](DesktopFileRow *row, const QPoint &pos) {
        if (cardType() == CardFilterApps)
            moveRowByDrop(row, pos);
    };
    // Re-ordering by drag belongs to the applications card alone. The move and drop callbacks test
    // the type again before they act.
    callbacks.canInternalDrag = [this] { return cardType() == CardFilterApps; };
    callbacks.onInternalDragMoved = [this](const QPoint &pos) {
        if (cardType() == CardFilterApps)
            dropIndexAt(pos, true);
    };
    // Takes off the marks that onInternalDragMoved drew through dropIndexAt().
    callbacks.onInternalDragEnded = [this] { clearDropMarkers(); };
    // Emitted rather than called directly: the signal's connection is queued, so the rows are set
    // again only after the view has finished closing its editor.
    callbacks.onEditorClosed = [this] { emit sigUpdateLayout(); };
    callbacks.onRenameCommitted = [this](DesktopFileRow *row, const QString &name) { renameItem(row, name); };
    m_listView->setCallbacks(callbacks);

    connect(m_listView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // Drops the folder menu's waiting open, so that a double click does not lead to both.
        m_folderMenu->cancelPendingOpen();
        openItem(m_listView->fileModel()->rowAt(index));
    });
    m_folderMenu = std::make_unique<QCardFolderMenu>(context(), *this);
}

void QDialogDesktopCard::buildBody()
{
    m_body = new QStackedWidget(centralContent());
    // The order of the addWidget() calls fixes the indexes: loading 0, list 1, empty 2, custom
    // folder 3. The page constants such as PageLoading must stay in step with it.
    m_body->addWidget(createLoadingRing(m_body));
    m_body->addWidget(m_listView);
    auto *emptyPage = new QWidget(m_body);
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setSpacing(0);
    emptyLayout->setContentsMargins(16, 16, 16, 16);
    m_emptyLabel = new QLabel(emptyPage);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    emptyLayout->addStretch();
    emptyLayout->addWidget(m_emptyLabel);
    emptyLayout->addStretch();
    // Without its own filter, a card with no rows would miss the wheel steps, letter shortcuts and
    // right clicks made on this page.
    emptyPage->installEventFilter(this);
    m_body->addWidget(emptyPage);
    m_body->addWidget(m_customFolder->buildPage(m_body, this));
    m_body->setCurrentIndex(PageLoading);
    // Comes last because the label it fills has to exist.
    setEmptyText();
}

void QDialogDesktopCard::connectSignals()
{
    QSettingManager *settings = QSettingManager::instance();
    // Queued, so code can emit this while it is still changing rows or styles. The view is updated
    // later from the event loop.
    connect(this, &QDialogDesktopCard::sigUpdateLayout, this, &QDialogDesktopCard::slotUpdateLayout,
            Qt::QueuedConnection);
    // Both bars report to the same slot, which tells them apart by sender(): operation 0 means the
    // menu from the title bar and the item style from the bottom bar.
    connect(m_titleBar, &QCardTitleBar::sigOperation, this, &QDialogDesktopCard::slotTitlebarOperation);
    connect(m_bottomBar, &QCardBottomBar::sigOperation, this, &QDialogDesktopCard::slotTitlebarOperation);
    connect(m_bottomBar, &QCardBottomBar::sigSearchChanged, this, &QDialogDesktopCard::slotFilterTextChanged);
    connect(QDesktopManager::instance(), &QDesktopManager::sigDesktopListChanged, this,
            &QDialogDesktopCard::slotDesktopListChanged);
    connect(settings, &QSettingManager::sigDesktopIconSizeChanged, this,
            &QDialogDesktopCard::slotDesktopIconSizeChanged);
    connect(settings, &QSettingManager::sigHideLinkIconChanged, this,
            &QDialogDesktopCard::slotHideLinkIconChanged);
    connect(settings, &QSettingManager::sigHideEmptyTypePartitionsChanged, this, [this] { updateVisibility(); });
    const int type = cardType();
    // The same four types as in showExtensionsForType(). A type added to one list must be added to
    // the other, or its rows will not follow the setting.
    if (type == CardFilterFiles || type == CardFilterUncollected || type == CardFilterCustom
        || type == CardFilterDocuments)
        connect(settings, &QSettingManager::sigShowFileExtChanged, this, &QDialogDesktopCard::slotShowExtChanged);
    QDrapHandler *drags = QDrapHandler::instance();
    connect(drags, &QDrapHandler::sigMouseGlobalPos, this, &QDialogDesktopCard::slotMouseGlobalPosChanged);
    connect(drags, &QDrapHandler::sigMouseGlobalBtnReleased, this,
            &QDialogDesktopCard::slotMouseGlobalBtnReleased);
    // The other cards connect neither the automatic collecting nor the position signals.
    if (type == CardFilterUncollected) {
        connect(settings, &QSettingManager::sigDesktopAutoCollect, this,
                &QDialogDesktopCard::slotAutoCollectChanged);
        connect(helper(), &QFramelessWindowHelper::sigPosChanged, this,
                &QDialogDesktopCard::slotUncollectWindowPosChanged);
        // Only a move the user ends by releasing the title counts as placing
        // the card: the helper reports every move, the card's own too.
        connect(helper(), &QFramelessWindowHelper::sigTitleDragEnded, this, [this] { m_userMovedWindow = true; });
    }
}

void QDialogDesktopCard::later(int ms, const std::function<void()> &step)
{
    // With the card as context, Qt drops the call once the card is destroyed. The flag covers the
    // time between teardown and destruction, when the object still exists but must not act.
    QTimer::singleShot(ms, this, [this, step] {
        if (!m_tornDown)
            step();
    });
}

void QDialogDesktopCard::emitUpdateLayoutLater()
{
    // Counts the requests whose delay has not ended. Two calls 30 ms apart take it to 2, then back
    // to 1 and 0, and emit the signal twice; requests are not merged.
    ++m_layoutsPending;
    later(kLayoutDelayMs, [this] {
        --m_layoutsPending;
        emit sigUpdateLayout();
    });
}

// --- teardown --------------------------------------------------------------------------

void QDialogDesktopCard::releaseResources()
{
    if (m_tornDown)
        return;
    // Set before anything is stopped, so that work set off by the steps below is turned away by
    // the checks in later(), event() and eventFilter().
    m_tornDown = true;
    stopCustomRootMonitor();
    m_folderMenu->cancelPendingOpen();
    m_filterTimer.stop();
    m_filterQueue.clear();
    m_filterNext = 0;
    // Qt would cut these connections on destruction anyway, but the card can exist for a while
    // after its teardown, and the managers would go on calling its slots.
    disconnect(QDesktopManager::instance(), nullptr, this, nullptr);
    disconnect(QSettingManager::instance(), nullptr, this, nullptr);
    if (parentWidget())
        disconnect(parentWidget(), nullptr, this, nullptr);
    if (helper())
        disconnect(helper(), nullptr, this, nullptr);
    if (m_listView) {
        disconnect(m_listView, nullptr, this, nullptr);
        // The callbacks go before the drag is ended, so that ending it cannot call back into the
        // card.
        m_listView->clearCallbacks();
        m_listView->endInternalDrag();
    }
    if (m_titleBar)
        disconnect(m_titleBar, nullptr, this, nullptr);
    if (m_bottomBar)
        disconnect(m_bottomBar, nullptr, this, nullptr);
    // A running animation would go on changing its target after the teardown.
    for (QPropertyAnimation *animation : findChildren<QPropertyAnimation *>())
        animation->stop();
    // Closes only the menus whose direct parent is the card.
    for (FacileMenu *menu : findChildren<FacileMenu *>(QString(), Qt::FindDirectChildrenOnly))
        menu->close();
    disconnect(QDrapHandler::instance(), nullptr, this, nullptr);
    // A drag of this card's items ends without a drop when the card goes.
    m_drags->cancel();
}

// Disconnecting does not take back calls that are already in the event queue; they still arrive
// here as MetaCall events. Returning true marks them as handled without running the slot.
bool QDialogDesktopCard::event(QEvent *event)
{
    // Queued slot calls that arrive after the teardown do nothing.
    if (m_tornDown && event->type() == QEvent::MetaCall)
        return true;
    return QDialogSkinBase::event(event);
}

// --- stored state and layout ------------------------------------------------------------------

void QDialogDesktopCard::applyStoredState()
{
    QDeskSettingManger &s = deskSettings();
    // The stored size leaves out 16 pixels in each direction: 300 by 400 becomes a window of 316
    // by 416. updateExpandedLayout() adds the same 16 to the height.
    if (helper())
        setCardGeometry(QRect(s.pos(), s.size() + QSize(16, 16)), false);
    if (helper())
        helper()->setResizable(!s.fixed());
    const QString title = builtinTitle(cardType());
    if (!title.isEmpty()) {
        // For a built-in card the title of its type replaces whatever was stored, on each show.
        s.setTitle(title);
        m_titleBar->setTitle(title);
        updateUncategorisedTitle();
    } else {
        m_titleBar->setTitle(s.title());
    }
    m_titleBar->setState(s.expanded(), s.fixed());
    m_bottomBar->setListMode(s.itemStyle() != 0);
    // Waits until the show event that led here is over. The expanded flag is read when the step
    // runs, so a change made in between counts.
    later(kSettleMs, [this] {
        setCardExpanded(deskSettings().expanded(), true, false);
        slotWallpaperChanged();
    });
}

void QDialogDesktopCard::showEvent(QShowEvent *event)
{
    QDialogSkinBase::showEvent(event);
    // Runs on each show, not only the first, so the card goes back to its stored place, size and
    // title whenever it is shown again.
    applyStoredState();
    later(kSettleMs, [this] {
        // A card hidden again within the delay is not laid out.
        if (isVisible())
            emit sigUpdateLayout();
    });
}

void QDialogDesktopCard::resizeEvent(QResizeEvent *event)
{
    QDialogSkinBase::resizeEvent(event);
    // A resize can come before the constructor has created the bar. Once it exists, it shows only
    // in an expanded card that is higher than the limit.
    if (m_bottomBar)
        m_bottomBar->setVisible(height() > (helper() ? kBottomBarMinimumHeight : kCollapsedHeight)
                                && deskSettings().expanded());
}

void QDialogDesktopCard::setExpandedContentVisible(bool visible)
{
    m_body->setVisible(visible);
    // The bar needs room as well as an expanded card: at a height of 56 it stays hidden, at 57 it
    // shows.
    m_bottomBar->setVisible(visible && height() > kBottomBarMinimumHeight);
    m_separator->setVisible(visible);
}

void QDialogDesktopCard::expandedLayoutReady()
{
    emit sigUpdateLayout();
}

void QDialogDesktopCard::updateExpandedLayout()
{
    if (m_tornDown)
        return;
    const bool expanded = deskSettings().expanded();
    // A card folded to a strip, held by clean mode or animating keeps its
    // geometry: its own animation brings it back.
    if (!isFolded() && !isAnimating() && !isInCleanMode()) {
        // The minimum is set before the geometry because Qt does not let a window go below it. An
        // expanded card has a minimum of 316, which would stop it from shrinking to its title bar.
        setMinimumHeight(expanded ? kMinimumHeight + 16 : kBottomBarMinimumHeight);
        const QRect g = geometry();
        // A stored height of 400 gives 416 when expanded. A collapsed card takes the height of its
        // title bar plus 16.
        const int h = expanded ? deskSettings().size().height() + 16 : m_titleBar->height() + 16;
        const QRect target(g.left(), g.top(), g.width(), h);
        // Setting an unchanged geometry causes no resize event. Widening the window by one pixel
        // and setting it back makes the layout run all the same.
        if (target == g) {
            resize(g.width() + 1, g.height());
            resize(g.size());
        } else {
            setCardGeometry(target, false);
        }
    }
    setExpandedContentVisible(expanded);
    // Resizing needs a card that is both expanded and not locked. slotFixCard() and the title
    // bar's lock button keep the same rule.
    helper()->setResizable(expanded && !deskSettings().fixed());
    m_listView->setItemStyle(deskSettings().itemStyle() != 0);
    // The connection is queued, so the rows are set after the rest of this method has run.
    emit sigUpdateLayout();
    m_listView->updateGeometry();
    m_listView->viewport()->update();
    refreshScreenGeometry();
}

void QDialogDesktopCard::slotExpandCard(bool bExpand)
{
    // A folded card is unfolded first and the request is tried again 110 ms later. If the card is
    // still folded by then, the same happens once more.
    if (isFolded()) {
        autoFold(true);
        later(kUnfoldRetryExpandMs, [this, bExpand] { slotExpandCard(bExpand); });
        return;
    }
    const bool expanded = deskSettings().expanded();
    // Acts only when the state really changes, so a repeated request does not expand or collapse
    // the card again.
    if (expanded && !bExpand)
        setCardExpanded(false, false, true);
    else if (!expanded && bExpand)
        setCardExpanded(true, false, true);
    // Set from the stored flags even when nothing changed, so the buttons agree with the settings
    // again.
    m_titleBar->setState(deskSettings().expanded(), deskSettings().fixed());
}

void QDialogDesktopCard::slotFixCard(bool bFix)
{
    if (isFolded()) {
        autoFold(true);
        // Nothing is stored while the card is folded: the settings keep the old lock state until
        // the retry finds it unfolded.
        later(kUnfoldRetryFixMs, [this, bFix] { slotFixCard(bFix); });
        return;
    }
    deskSettings().setFixed(bFix);
    updateResizeMode();
    helper()->setResizable(!bFix && deskSettings().expanded());
    m_titleBar->setState(deskSettings().expanded(), bFix);
}

// --- bar operations ------------------------------------------------------------------------

void QDialogDesktopCard::slotTitlebarOperation(int opt)
{
    // sender() is set only while a signal is being delivered. Called directly, this slot matches
    // neither bar and does nothing.
    QObject *source = sender();
    if (source == m_titleBar) {
        // The bar flips the button it reported by itself.
        switch (opt) {
        case 0: showPartitionMenu(); break;
        // Toggles from what is on screen, the body's visibility, not from the stored flag.
        case 1: setCardExpanded(!m_body->isVisible(), false, true); break;
        case 2: {
            const bool wasFixed = deskSettings().fixed();
            deskSettings().setFixed(!wasFixed);
            updateResizeMode();
            // wasFixed is the state before the click, so true means the card has just been
            // unlocked and may be resized if it is expanded.
            helper()->setResizable(wasFixed && deskSettings().expanded());
            break;
        }
        case 3:
            QLogWorker::logEvent(kSkinUsageEvent, tr("打开皮肤设置"));
            if (CardMainWindow *window = cardMainWindow())
                window->requestSkinDialog();
            break;
        default: break;
        }
    } else if (source == m_bottomBar && opt == 0) {
        // A stored style of 0 means the list is switched on by this click, and any other value
        // means it is switched off. The setting is written before refreshSpecialRows(), so code
        // that reads it there finds the new style.
        const bool list = deskSettings().itemStyle() == 0;
        m_listView->setItemStyle(list);
        deskSettings().setItemStyle(list ? 1 : 0);
        refreshSpecialRows();
        if (list)
            m_listView->setItemStyle(true);
        else
            emit sigUpdateLayout();
    }
}

// --- skins ------------------------------------------------------------------------------------

void QDialogDesktopCard::applySkinColors(int skin, bool preview)
{
    // Callers may still ask for a skin after the teardown, for instance from a preview.
    if (m_tornDown)
        return;
    m_bottomBar->applySkin(skin);
    m_titleBar->applySkin(skin);
    // Replaces the fixed colour the constructor gave the separator.
    m_separator->setStyleSheet(QStringLiteral("background:%1").arg(QSkinManager::skinHighlightColor(skin)));
    QCardItem *painter = m_listView->itemPainter();
    painter->setAccentColors(QSkinManager::findSkinPreset(skin).accentColors);
    painter->setCaptionColor(QSkinManager::cardPaletteForSkin(skin).color(CardPalette::TextSecondary));
    painter->update();
    m_listView->viewport()->update();
    // A preview hides the four title bar buttons. Applying a skin with preview off brings them
    // back, so a preview has to be followed by such a call.
    for (QWidget *b :
         {static_cast<QWidget *>(m_titleBar->collapseButton()), static_cast<QWidget *>(m_titleBar->lockButton()),
          static_cast<QWidget *>(m_titleBar->menuButton()), static_cast<QWidget *>(m_titleBar->skinButton())})
        b->setVisible(!preview);
    applyStatePageColors();
}

// --- settings -----------------------------------------------------------------------------------

bool QDialogDesktopCard::showExtensionsForType() const
{
    const int type = cardType();
    // Other types, such as applications and folders, hide extensions whatever the setting says.
    return (type == CardFilterFiles || type == CardFilterUncollected || type == CardFilterCustom
            || type == CardFilterDocuments)
           && QSettingManager::instance()->showFileExt();
}

void QDialogDesktopCard::slotShowExtChanged()
{
    const bool show = showExtensionsForType();
    for (DesktopFileRow *row : qAsConst(m_rows)) {
        // Special rows are left out: they stand for system entries and not for files with an
        // extension.
        if (row->isOrdinary())
            row->setShowExtension(show);
    }
    // An active search is run again because the rows now show different names.
    reapplyFilter();
}

void QDialogDesktopCard::slotHideLinkIconChanged()
{
    m_listView->itemPainter()->hideLinkIcon = QSettingManager::instance()->hideLinkIcon();
    // The flag alone changes nothing on screen; the repaint makes the painter use it.
    m_listView->viewport()->update();
}

void QDialogDesktopCard::slotDesktopIconSizeChanged(int)
{
    // The size passed in is not used. The stored item style is set again and a new layout is
    // requested.
    m_listView->setItemStyle(deskSettings().itemStyle() != 0);
    refreshSpecialRows();
    emit sigUpdateLayout();
}

void QDialogDesktopCard::slotDesktopClicked()
{
    // A view has no selection model until it has been given a model.
    if (m_listView->selectionModel())
        m_listView->selectionModel()->clearSelection();
}

// --- filter -----------------------------------------------------------------------------------------

void QDialogDesktopCard::slotFilterTextChanged(QString sText)
{
    // Trimmed, so a search text of nothing but spaces counts as no search.
    m_filterText = sText.trimmed();
    // A pass for the previous text may still be waiting for its next slice. It is dropped here so
    // that its remaining rows are not matched into the new search.
    m_filterTimer.stop();
    m_filterQueue.clear();
    m_filterNext = 0;
    if (m_tornDown)
        return;
    // Without a search text there is nothing to match, so the view is updated at once.
    if (m_filterText.isEmpty()) {
        m_listView->setRows(m_rows, m_filterText);
        return;
    }
    m_filterQueue.reserve(m_rows.size());
    for (DesktopFileRow *row : qAsConst(m_rows))
        m_filterQueue.append(row);
    // The first slice runs right away, so a small card shows its result without waiting for the
    // timer.
    runFilterPass();
}

void QDialogDesktopCard::runFilterPass()
{
    if (m_tornDown)
        return;
    QElapsedTimer clock;
    clock.start();
    // Rows are matched in slices, so that typing stays responsive in a
    // card with thousands of rows; each row keeps its answer, and the view
    // changes once, after the last slice.
    while (m_filterNext < m_filterQueue.size()) {
        // A row can be deleted between two slices. Its queue entry then gives null and is passed
        // over.
        if (DesktopFileRow *row = m_filterQueue.at(m_filterNext++).data())
            row->matchesFilter(m_filterText);
        // The clock is read after each row, so a pass handles at least one row even if that one
        // takes longer than the slice. After the last row the timer is not started and the view is
        // updated below. The pause of 1 ms lets the event loop handle typing first.
        if (clock.elapsed() >= FilterSliceMs && m_filterNext < m_filterQueue.size()) {
            m_filterTimer.start(1);
            return;
        }
    }
    m_filterQueue.clear();
    m_filterNext = 0;
    m_listView->setRows(m_rows, m_filterText);
}

void QDialogDesktopCard::reapplyFilter()
{
    // Reads the search field itself, so the pass uses the text as it stands there now.
    if (!m_bottomBar->searchEdit()->text().isEmpty())
        slotFilterTextChanged(m_bottomBar->searchEdit()->text());
}

void QDialogDesktopCard::slotUpdateLayout()
{
    m_listView->setRows(m_rows, m_filterText);
}

// --- keys, wheel and mouse ------------------------------------------------------------------------

bool QDialogDesktopCard::isCardShortcut(const QKeyEvent *event) const
{
    // The keypad flag is masked out so that Delete on the number pad counts as a plain Delete.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // The modifiers must match exactly: Ctrl+C is a shortcut, Ctrl+Shift+C is not.
    if (mods == Qt::ControlModifier)
        return key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V;
    if (mods == Qt::NoModifier)
        return key == Qt::Key_F2 || key == Qt::Key_Delete;
    return false;
}

void QDialogDesktopCard::handleShortcutKey(int key)
{
    m_folderMenu->cancelPendingOpen();
    switch (key) {
    case Qt::Key_A:
        // The rows are set first so that selectAll() also covers changes whose queued layout has
        // not run yet.
        m_listView->setRows(m_rows, m_filterText);
        m_listView->selectAll();
        break;
    case Qt::Key_F2: {
        const QModelIndex current = m_listView->currentIndex();
        DesktopFileRow *row = m_listView->fileModel()->rowAt(current);
        // The current row can stay current after the selection was cleared, as
        // slotDesktopClicked() does. F2 therefore asks for a row that is selected too, and that
        // the model allows to be edited.
        if (row && m_listView->selectionModel()->isSelected(current)
            && (m_listView->fileModel()->flags(current) & Qt::ItemIsEditable))
            m_listView->startRename(row);
        break;
    }
    case Qt::Key_C: slotItemCopyFile(); break;
    case Qt::Key_V: pasteFiles(); break;
    case Qt::Key_Delete: recycleSelectedItems(); break;
    default: break;
    }
}

void QDialogDesktopCard::stepIconSize(int delta)
{
    // Only the direction counts, not the distance. Starting from 48, several upward steps within
    // 100 ms all compute 49; the first timer stores it and resets the pending size to -1, and the
    // timers that find -1 do nothing.
    m_pendingIconSize = QSettingManager::instance()->deskIconSize() + (delta > 0 ? 1 : -1);
    QTimer::singleShot(kIconSizeDelayMs, this, [this] {
        if (m_tornDown || m_pendingIconSize == -1)
            return;
        const int size = m_pendingIconSize;
        // Reset before the setting is changed, so anything that change calls back in the card
        // finds no size pending.
        m_pendingIconSize = -1;
        qCDebug(lcCards) << "icon size" << size;
        QSettingManager::instance()->setDeskIconSize(size);
    });
}

bool QDialogDesktopCard::eventFilter(QObject *watched, QEvent *event)
{
    if (m_tornDown)
        return false;
    // Right releases are offered to the menus first. If they take one, neither the widget nor the
    // base class sees it.
    if (m_menus && m_menus->handleRightRelease(watched, event))
        return true;
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A wheel turn without Shift or Ctrl goes on to the base class and scrolls as usual.
        if (!(wheel->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            break;
        // With a modifier held, some systems report the wheel as horizontal, which leaves y at 0.
        // The x value is used then.
        const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        if (delta == 0)
            break;
        stepIconSize(delta);
        return true;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isCardShortcut(key))
            break;
        const bool own = watched == this || watched == m_listView || watched == m_listView->viewport();
        // Ctrl+A and Ctrl+V also work from the other watched widgets, such as the body, but not
        // from a line edit, which needs them for its own text. Ctrl+C, F2 and Delete work only
        // from the card, the view or its viewport.
        const bool letter = key->key() == Qt::Key_A || key->key() == Qt::Key_V;
        if (own || (letter && !qobject_cast<QLineEdit *>(watched))) {
            key->accept();
            handleShortcutKey(key->key());
            return true;
        }
        break;
    }
    default: break;
    }
    return QDialogSkinBase::eventFilter(watched, event);
}

void QDialogDesktopCard::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && delta != 0) {
        qCDebug(lcCards) << "QDialogDesktopCard::wheelEvent" << delta;
        stepIconSize(delta);
        // Accepting stops the event from travelling on to the parent widget.
        event->accept();
        return;
    }
    QDialogSkinBase::wheelEvent(event);
}

void QDialogDesktopCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // Accepted even after the teardown, so the click does not go on to the parent; only the
        // menu is left out then.
        event->accept();
        if (!m_tornDown)
            showBackgroundMenu(event->pos());
        return;
    }
    QDialogSkinBase::mouseReleaseEvent(event);
}
