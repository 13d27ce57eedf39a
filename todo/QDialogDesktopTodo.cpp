/*
 * Builds the desktop to-do card and runs its window state, title bar, skin and toasts. The left
 * side holds a tree of groups, calendar and statuses, the right side a stack with two empty pages,
 * the list and the calendar. Title bar actions and signals of the to-do and user managers arrive
 * in slots; what concerns syncing goes on to m_syncFlow, which drives the card back through the
 * page, spinner, toast and login methods. Position, size, expanded and fixed state come from
 * deskSettings(). The tree panel must be built before the main page, which takes it over.
 */
#include "todo/QDialogDesktopTodo.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/CardBarButtons.h"
#include "cards/views/QCardHost.h"
#include "core/Manager/QUserManager.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "todo/ITodoCardHost.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoManager.h"
#include "todo/data/TodoIds.h"
#include "todo/views/QTodoCalendarPanel.h"
#include "todo/views/QTodoContentData.h"
#include "todo/views/QTodoContentTreeDelegate.h"
#include "todo/views/QTodoContentTreeItem.h"
#include "todo/views/QTodoContentTreeView.h"
#include "todo/views/QTodoEditorKeys.h"
#include "todo/views/QTodoTitleBar.h"
#include "todo/views/QTodoTreeData.h"
#include "todo/views/QTodoTreeDelegate.h"
#include "todo/views/QTodoTreeItem.h"
#include "todo/views/QTodoTreeView.h"
#include "todo/views/TodoItemRoles.h"
#include "widgets/ColorLabel.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCursor>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumWidth = 600;
constexpr int kMinimumHeight = 560;
constexpr int kTitleHeight = 40;
constexpr int kShadow = 16; // 8 px on each side
constexpr int kToastKind = 2;
constexpr int kToastMs = 2000;
// White at alpha 0x14, in Qt's #AARRGGBB order; applySkinColors puts the skin's own colour in its
// place.
constexpr char kDivider[] = "#14FFFFFF";

// Leaves out the alpha, so a colour taken through this name is opaque.
QString rgbName(const CardPalette &p, int entry)
{
    return p.color(entry).name(QColor::HexRgb);
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// The loading overlay of the card: a ring that turns while it is shown.
QWidget *createLoadingRing(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("OBJ_LOADING"));
    // The object name in the selector keeps the rule to this widget; a bare background rule would
    // reach its children too. The other pages do the same.
    page->setStyleSheet(QStringLiteral("QWidget#OBJ_LOADING{background:transparent}"));
    auto *ring = new QRotateCtrlLw(page);
    ring->setFixedSize(48, 48);
    ring->setInterval(20);
    ring->setImageData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg"), Qt::white).toUtf8());
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addStretch();
    ring->start();
    return page;
}

} // namespace

// Builds the widgets first, then connects the managers, fills the tree and starts the sync flow at
// the very end, since the flow's callbacks use the stack and the title bar without null checks.
QDialogDesktopTodo::QDialogDesktopTodo(const QString &iniPath, QWidget *parent)
    : QDialogSkinBase(iniPath, parent)
    , m_syncFlow(QTodoManager::instance(), this)
{
    m_minimumContentSize = QSize(kMinimumWidth, kMinimumHeight);
    m_collapsedHeight = kTitleHeight;
    helper()->setMinimumContentSize(kMinimumWidth, kMinimumHeight);
    setWindowTitle(tr("诺沃待办"));
    setFocusPolicy(Qt::ClickFocus);
    // The card filters its own events, so eventFilter also sees the card itself being left or
    // deactivated.
    installEventFilter(this);
    setMouseTracking(true);

    m_editorKeys = new QTodoEditorKeys(this);
    connect(m_editorKeys, &QTodoEditorKeys::sigRelayoutRequested, this, [this] { scheduleRelayout(20, false); });

    buildTreePanel();
    m_outerStack = new QStackedWidget(centralContent());
    // The order sets the indexes: 0 for the loading page and 1 for the main page, as
    // showLoadingPage and showMainPage expect.
    m_outerStack->addWidget(createLoadingRing(m_outerStack));
    m_outerStack->addWidget(buildMainPage());

    m_titleBar = new QTodoTitleBar(tr("我的待办"), centralContent());
    auto *layout = new QVBoxLayout(centralContent());
    layout->setSpacing(0);
    // 8 px on each side leave room for the shadow, which kShadow counts as 16 in the card's outer
    // size.
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_titleBar, 0, Qt::AlignTop);
    layout->addWidget(m_outerStack, 1);

    QTodoManager *manager = QTodoManager::instance();
    connect(m_titleBar, &QTodoTitleBar::sigOperation, this, &QDialogDesktopTodo::slotTitlebarOperation);
    // Direct: the manager frees the announced records as soon as the signal returns.
    connect(manager, &QTodoManager::sigTodoChanged, this, &QDialogDesktopTodo::slotTodoDataChanged,
            Qt::DirectConnection);
    connect(manager, &QTodoManager::sigSyncFinished, this, &QDialogDesktopTodo::slotTodoSyncFinished);
    connect(QUserManager::instance(), &QUserManager::sigUserStatusChanged, this,
            &QDialogDesktopTodo::slotUserStatusChanged);

    buildTreeNodes();
    m_treeView->expandAll();
    updateResizeMode();
    // Waits for the event loop. With this as the context object, a card deleted within the 10 ms
    // is not touched; the other timers here rely on the same.
    QTimer::singleShot(10, this, [this] { applySkinColors(skinId(), false); });
    // A document the manager holds already (the card was closed and built
    // again) is shown at once; the first load follows in any case.
    if (manager->loaded)
        refreshContent();
    m_syncFlow.start();
}

// Ends the edit before anything is taken apart: clearing the focus commits the text through
// connections and records that must still exist. After that the delegate and the manager are cut
// off, so that neither calls into a half-destroyed card.
QDialogDesktopTodo::~QDialogDesktopTodo()
{
    QTodoContentTreeDelegate *delegate = m_contentView->delegate();
    if (QTextEdit *editor = delegate->editor())
        editor->clearFocus();
    delegate->activeRow = nullptr;
    delegate->editorFilter = nullptr;
    disconnect(delegate, nullptr, this, nullptr);
    disconnect(QTodoManager::instance(), nullptr, this, nullptr);
    // The selection model is still connected, so this can run slotContentItemSelectionChanged; it
    // has to come before the views and records go.
    m_contentView->clearSelection();
    m_sections.clear();
    // The views go with the card's widgets; the records they point to after them.
    delete m_treeView;
    // Deleting a widget takes it out of its parent, so the card's own cleanup of its children does
    // not delete the views a second time.
    delete m_contentView;
    qDeleteAll(m_nodeRecords);
    qDeleteAll(m_uncommitted);
}

// --- building --------------------------------------------------------------------------------------

void QDialogDesktopTodo::buildTreePanel()
{
    m_treeColumn = new QWidget(this);
    m_treeView = new QTodoTreeView(m_treeColumn);
    int width = QSettingManager::instance()->todoLeftWidth();
    // A stored width outside the range gives the minimum, not the nearest limit: one above
    // kMaximumWidth also ends up at kMinimumWidth.
    if (width < QTodoTreeView::kMinimumWidth || width > QTodoTreeView::kMaximumWidth)
        width = QTodoTreeView::kMinimumWidth;
    m_treeView->setFixedWidth(width);
    m_treeView->delegate()->setSkin(skinId());
    m_treeView->setHeaderHidden(true);
    m_treeView->setObjectName(QStringLiteral("TodoTree"));
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treeView->setMouseTracking(true);
    m_treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *column = new QVBoxLayout(m_treeColumn);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addSpacing(10);
    column->addWidget(m_treeView, 1);
    column->addSpacing(10);

    // A click on another row reaches both slots, first the change of the current item on the press
    // and then the click on the release. Moves by keyboard or setCurrentItem reach only
    // slotTreeViewCurrentItemChanged.
    connect(m_treeView, &QTreeWidget::itemClicked, this, &QDialogDesktopTodo::slotTreeViewItemClicked);
    connect(m_treeView, &QTreeWidget::currentItemChanged, this,
            &QDialogDesktopTodo::slotTreeViewCurrentItemChanged);
    connect(m_treeView, &QTodoTreeView::sigContextMenu, this, &QDialogDesktopTodo::slotTreeViewContextMenu);
    connect(m_treeView->delegate(), &QTodoTreeDelegate::sigTreeViewItemAddClicked, this,
            &QDialogDesktopTodo::slotTreeViewItemAddClicked);
    connect(m_treeView->delegate(), &QTodoTreeDelegate::sigTreeViewItemUpdate, this,
            &QDialogDesktopTodo::slotTreeViewItemUpdate);
}

QWidget *QDialogDesktopTodo::buildMainPage()
{
    auto *page = new QWidget(m_outerStack);
    page->setObjectName(QStringLiteral("OBJ_MID"));
    page->setStyleSheet(QStringLiteral("QWidget#OBJ_MID{background:transparent}"));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *top = createColorLabel(page, 1, QString::fromLatin1(kDivider));
    // m_dividers collects the lines of the card so that applySkinColors can recolour them
    // together.
    m_dividers << top;
    layout->addWidget(top);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_treeColumn->setParent(page);
    row->addWidget(m_treeColumn);
    m_verticalDivider = new QLabel(page);
    m_verticalDivider->setFixedWidth(1);
    m_verticalDivider->setStyleSheet(QStringLiteral("background:%1").arg(QString::fromLatin1(kDivider)));
    m_dividers << m_verticalDivider;
    row->addWidget(m_verticalDivider);

    m_innerStack = new QStackedWidget(page);
    // The order gives the pages their indexes: 0 empty with an add button, 1 empty without one, 2
    // the list, 3 the calendar. A page inserted in between would shift the ones after it.
    m_innerStack->addWidget(buildEmptyPage(true));
    m_innerStack->addWidget(buildEmptyPage(false));
    m_innerStack->addWidget(buildListPage());
    auto *calendarPage = new QWidget(m_innerStack);
    calendarPage->setObjectName(QStringLiteral("OBJ_CALENDAR"));
    calendarPage->setStyleSheet(QStringLiteral("QWidget#OBJ_CALENDAR{background:transparent}"));
    auto *calendarLayout = new QVBoxLayout(calendarPage);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    m_calendarPanel = new QTodoCalendarPanel(skinId(), calendarPage);
    // A tick in the day preview shows in the list and the counts at once;
    // the preview saves when it closes.
    connect(m_calendarPanel, &QTodoCalendarPanel::sigTodoDoneChanged, this, [this] {
        m_contentView->viewport()->update();
        updateNodeCounts();
    });
    calendarLayout->addWidget(m_calendarPanel);
    m_innerStack->addWidget(calendarPage);
    row->addWidget(m_innerStack, 1);
    layout->addLayout(row, 1);
    return page;
}

// Makes one of two pages of the same shape and stores the parts in separate members.
// applySkinColors uses the icons and labels of both without a null check, so both pages must be
// built.
QWidget *QDialogDesktopTodo::buildEmptyPage(bool withAdd)
{
    auto *page = new QWidget(m_innerStack);
    page->setObjectName(QStringLiteral("OBJ_EMPTY"));
    page->setStyleSheet(QStringLiteral("QWidget#OBJ_EMPTY{background:transparent}"));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto *icon = new QSvgLabelLw(page);
    icon->setFixedSize(32, 32);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto *label = new QLabel(withAdd ? tr("点击下方按钮添加待办") : tr("暂无待办"), page);
    label->setStyleSheet(QStringLiteral("color:#FFFFFF;font-size:12px;"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    if (withAdd) {
        layout->addSpacing(20);
        m_emptyAddButton = new QPushButtonLw(0, tr("添加待办"), QSize(100, 32), page);
        m_emptyAddButton->setFocusPolicy(Qt::NoFocus);
        // Half the button's height of 32, which rounds its ends fully.
        m_emptyAddButton->imageStyle()->cornerRadius = 16;
        connect(m_emptyAddButton, &QPushButton::clicked, this, &QDialogDesktopTodo::slotBtnAddClicked);
        layout->addWidget(m_emptyAddButton, 0, Qt::AlignHCenter);
        m_emptyAddIcon = icon;
        m_emptyAddLabel = label;
    } else {
        // Stands in for the 20 px gap and the 32 px button of the other page, so that icon and
        // text sit at the same height on both.
        layout->addSpacing(52);
        m_emptyIcon = icon;
        m_emptyLabel = label;
    }
    layout->addStretch();
    return page;
}

QWidget *QDialogDesktopTodo::buildListPage()
{
    auto *page = new QWidget(m_innerStack);
    page->setObjectName(QStringLiteral("OBJ_CONTENT"));
    page->setStyleSheet(QStringLiteral("QWidget#OBJ_CONTENT{background:transparent}"));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    // The right margin is 1 so that the list reaches almost to the edge; the header and the bottom
    // bar add 11 px of their own, which makes 12 as on the left.
    layout->setContentsMargins(12, 12, 1, 0);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->setContentsMargins(0, 0, 0, 0);
    header->addSpacing(10);
    m_headerLabel = new QLabel(page);
    m_headerLabel->setStyleSheet(QStringLiteral("color:#FFFFFF;font-size:14px;font-weight:600;"));
    header->addWidget(m_headerLabel);
    header->addStretch();
    m_clearButton = cardbars::createIconButton(cardbars::iconPath("icon-todo-clear"), page);
    m_clearButton->setToolTip(tr("清空"));
    m_clearButton->hide();
    header->addWidget(m_clearButton);
    header->addSpacing(2);
    m_exportButton = cardbars::createIconButton(cardbars::iconPath("icon-todo-export"), page);
    m_exportButton->setToolTip(tr("导出待办"));
    header->addWidget(m_exportButton);
    header->addSpacing(11);
    layout->addLayout(header);
    layout->addSpacing(10);

    m_contentView = new QTodoContentTreeView(page);
    m_contentView->setHeaderHidden(true);
    m_contentView->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_contentView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_contentView, 1);
    layout->addSpacing(10);

    m_bottomBar = new QWidget(page);
    m_bottomBar->setFixedHeight(48);
    auto *bottom = new QVBoxLayout(m_bottomBar);
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, 0, 11, 0);
    QLabel *line = createColorLabel(m_bottomBar, 1, QString::fromLatin1(kDivider));
    m_dividers << line;
    bottom->addWidget(line);
    bottom->addStretch();
    m_addButton = new QPushButtonLw(0, tr("添加待办"), QSize(80, 20), m_bottomBar);
    m_addButton->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(m_addButton, 0, Qt::AlignHCenter);
    bottom->addStretch();
    layout->addWidget(m_bottomBar);

    connect(m_addButton, &QPushButton::clicked, this, &QDialogDesktopTodo::slotBtnAddClicked);
    connect(m_exportButton, &QPushButton::clicked, this, &QDialogDesktopTodo::slotBtnExportClicked);
    connect(m_clearButton, &QPushButton::clicked, this, &QDialogDesktopTodo::slotBtnClearClicked);
    connect(m_contentView, &QTreeWidget::itemDoubleClicked, this,
            &QDialogDesktopTodo::slotContentItemDoubleClicked);
    connect(m_contentView, &QTreeWidget::itemClicked, this, &QDialogDesktopTodo::slotContentItemClicked);
    connect(m_contentView, &QTodoContentTreeView::sigContextMenu, this,
            &QDialogDesktopTodo::slotContentTreeViewContextMenu);
    connect(m_contentView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QDialogDesktopTodo::slotContentItemSelectionChanged);
    QTodoContentTreeDelegate *delegate = m_contentView->delegate();
    connect(delegate, &QTodoContentTreeDelegate::sigOperationClicked, this,
            &QDialogDesktopTodo::slotContentItemOperation);
    // The card reads the editor's text before the view closes the editor.
    disconnect(delegate, &QAbstractItemDelegate::closeEditor, m_contentView, nullptr);
    // Slots run in the order they were connected. The view's own closeEditor connection is
    // therefore dropped, and slotCloseEditor is connected after the card's slot. Setting another
    // delegate on the view would bring the view's own connection back.
    connect(
        delegate, &QAbstractItemDelegate::closeEditor, this,
        qOverload<QWidget *, QAbstractItemDelegate::EndEditHint>(&QDialogDesktopTodo::slotContentItemCloseEditor));
    connect(delegate, &QAbstractItemDelegate::closeEditor, m_contentView, &QTodoContentTreeView::slotCloseEditor);
    // Lets eventFilter handle the keys of the inline editor; the destructor clears it again.
    delegate->editorFilter = this;
    return page;
}

void QDialogDesktopTodo::buildTreeNodes()
{
    auto node = [this](QTreeWidgetItem *parent, const char *id, const QString &name, bool showAdd) {
        auto *data = new QTodoTreeData;
        data->id = QString::fromLatin1(id);
        data->name = name;
        data->showAdd = showAdd;
        m_nodeRecords << data;
        return m_treeView->addItem(parent, data);
    };
    m_groupRoot = node(nullptr, todoid::kRootGroup, tr("分组清单"), true);
    m_calendarRoot = node(nullptr, todoid::kRootCalendar, tr("日历"), false);
    m_statusRoot = node(nullptr, todoid::kRootStatus, tr("状态"), false);
    // The first child must stay the one for all to-dos, because slotShowDialog picks it as child
    // 0. The outdated node is kept in m_outdateNode for the same slot, so its place is free.
    node(m_statusRoot, todoid::kStatusAll, tr("全部"), false);
    node(m_statusRoot, todoid::kStatusNotDone, tr("未完成"), false);
    node(m_statusRoot, todoid::kStatusDone, tr("已完成"), false);
    node(m_statusRoot, todoid::kStatusDeleted, tr("回收站"), false);
    m_outdateNode = node(m_statusRoot, todoid::kStatusOutdate, tr("已过期"), false);
}

// --- window ----------------------------------------------------------------------------------------

void QDialogDesktopTodo::setExpandedContentVisible(bool visible)
{
    // The visibility of m_outerStack also tells slotTitlebarOperation whether the collapse button
    // has to open or close the card.
    m_outerStack->setVisible(visible);
    m_verticalDivider->setVisible(visible);
}

void QDialogDesktopTodo::expandedLayoutReady()
{
    scheduleRelayout(20, false);
}

void QDialogDesktopTodo::setExpanded(bool expand, bool refold, bool animate)
{
    setCardExpanded(expand, refold, animate);
}

// Brings the window in line with the stored expanded state. Position and width stay and only the
// height changes: collapsed it is 40 + 16 = 56, expanded the stored height plus 16, with a minimum
// of 560 + 16 = 576.
void QDialogDesktopTodo::updateExpandState()
{
    const bool expanded = deskSettings().expanded();
    // While the card is folded, animating or in clean mode its geometry is left alone; the content
    // and the resize mode below still follow the setting.
    if (!isFolded() && !isAnimating() && !isInCleanMode()) {
        // Comes before the geometry because Qt does not let a widget get smaller than its minimum:
        // with 576 still set, the card could not shrink to 56.
        setMinimumHeight(expanded ? kMinimumHeight + kShadow : kTitleHeight + kShadow);
        const QRect g = geometry();
        const int h = expanded ? deskSettings().size().height() + kShadow : kTitleHeight + kShadow;
        const QRect target(g.left(), g.top(), g.width(), h);
        if (target == g) {
            // The same geometry: one pixel wider and back, so the layout is redone.
            setCardGeometry(target.adjusted(0, 0, 1, 0), false);
        }
        setCardGeometry(target, false);
    }
    setExpandedContentVisible(expanded);
    updateResizeMode();
    if (expanded) {
        m_contentView->doItemsLayout();
        QTimer::singleShot(0, this, [this] { scheduleRelayout(20, false); });
    }
    refreshScreenGeometry();
}

void QDialogDesktopTodo::showEvent(QShowEvent *event)
{
    QDialogSkinBase::showEvent(event);
    // The stored size leaves out the shadow; 600 x 560 becomes a window of 616 x 576.
    setCardGeometry(QRect(deskSettings().pos(), deskSettings().size() + QSize(kShadow, kShadow)), false);
    updateResizeMode();
    m_titleBar->setState(deskSettings().expanded(), deskSettings().fixed());
    // The card first gets its full stored size and is then collapsed or left open without
    // animation, once the show event is done.
    QTimer::singleShot(10, this, [this] {
        setExpanded(deskSettings().expanded(), true, false);
        slotWallpaperChanged();
    });
}

void QDialogDesktopTodo::resizeEvent(QResizeEvent *event)
{
    scheduleRelayout(20, false);
    QDialogSkinBase::resizeEvent(event);
}

// Works in two steps: after delayMs the rows are expanded if asked, and 20 ms later the list is
// laid out, so a delay of 20 gives a layout after about 40 ms. Calls are not merged; each one
// starts its own timers. Delays from 2000 ms use a coarse timer, which may be off by about 5 %.
void QDialogDesktopTodo::scheduleRelayout(int delayMs, bool expandAll)
{
    QTimer::singleShot(delayMs, delayMs >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, this, [this, expandAll] {
        if (expandAll)
            m_contentView->expandAll();
        QTimer::singleShot(20, this, [this] { m_contentView->doItemsLayout(); });
    });
}

// Events of a text editor go to handleEditorKey first and to the base class only if that declines
// them. For the card itself, losing activation with an editor open ends the edit, leaving with the
// mouse while editing does nothing, and either event without an editor goes to the sync flow as
// cardLeft().
bool QDialogDesktopTodo::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *editor = qobject_cast<QTextEdit *>(watched))
        return handleEditorKey(editor, event) || QDialogSkinBase::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::Leave:
        if (watched == this) {
            QTextEdit *editor = m_contentView->delegate()->editor();
            if (editor && event->type() == QEvent::WindowDeactivate)
                editor->clearFocus(); // commits the text
            else if (!editor)
                m_syncFlow.cardLeft();
        }
        break;
    default: break;
    }
    return QDialogSkinBase::eventFilter(watched, event);
}

// --- title bar ---------------------------------------------------------------------------------------

void QDialogDesktopTodo::slotTitlebarOperation(int opt)
{
    switch (opt) {
    case QTodoTitleBar::OpMore: showMoreMenu(); break;
    case QTodoTitleBar::OpCollapse: setExpanded(!m_outerStack->isVisible(), false, true); break;
    case QTodoTitleBar::OpLock: {
        const bool fixed = !deskSettings().fixed();
        deskSettings().setFixed(fixed);
        updateResizeMode();
        break;
    }
    // Without a login the flow comes back through requestLoginForSync().
    case QTodoTitleBar::OpSync: m_syncFlow.syncButtonPressed(); break;
    case QTodoTitleBar::OpSkin:
        QLogWorker::logEvent(102006, QStringLiteral("打开皮肤设置"));
        if (ITodoCardHost *host = todoCardHost())
            host->openSkinDialog();
        break;
    default: break;
    }
}

// The entries depend on the counts of the host's cards, not on this card alone. With three open,
// unlocked cards the menu offers collapse all and lock all, each followed by a separator, then the
// settings and close. Without a host the counts stay 0 and only the last two appear.
void QDialogDesktopTodo::showMoreMenu()
{
    int expanded = 0, collapsed = 0, locked = 0, unlocked = 0;
    if (QCardHost *host = QCardHost::parentHost(this)) {
        host->countCardsByExpanded(expanded, collapsed);
        host->countCardsByFixed(locked, unlocked);
    }
    auto *menu = new FacileMenu(this);
    if (collapsed > 0)
        menu->addTextAction(tr("展开所有分区"), [this] { emit sigExpandAllCards(true); });
    if (expanded > 0)
        menu->addTextAction(tr("收起所有分区"), [this] { emit sigExpandAllCards(false); });
    if ((collapsed > 0 || expanded > 0) && (locked > 0 || unlocked > 0))
        menu->addSeparator();
    if (locked > 0)
        menu->addTextAction(tr("解锁所有分区"), [this] { emit sigFixAllCards(false); });
    if (unlocked > 0)
        menu->addTextAction(tr("锁定所有分区"), [this] { emit sigFixAllCards(true); });
    if (collapsed > 0 || expanded > 0 || locked > 0 || unlocked > 0)
        menu->addSeparator();
    // The host is looked up on the click, so one removed while the menu is open is simply skipped.
    menu->addTextAction(tr("分区设置"), [] {
        if (ITodoCardHost *host = todoCardHost())
            host->openDesktopSettings();
    });
    menu->addTextAction(tr("关闭"), [this] { slotCloseCard(); });
    menu->exec(QCursor::pos());
}

// A folded card is sent through autoFold first and the change follows 110 ms later. The lambda
// reads the setting when it runs, so a card that has reached the wanted state in the meantime is
// not switched again; the title bar is refreshed in either case.
void QDialogDesktopTodo::slotExpandCard(bool bExpand)
{
    auto apply = [this, bExpand] {
        const bool expanded = deskSettings().expanded();
        if (expanded && !bExpand)
            setExpanded(false, false, true);
        else if (!expanded && bExpand)
            setExpanded(true, false, true);
        m_titleBar->setState(deskSettings().expanded(), deskSettings().fixed());
    };
    if (isFolded()) {
        autoFold(true);
        QTimer::singleShot(110, this, apply);
        return;
    }
    apply();
}

// Takes the same detour for a folded card as slotExpandCard, with a delay of 200 ms. The value is
// stored even when it is unchanged.
void QDialogDesktopTodo::slotFixCard(bool bFix)
{
    auto apply = [this, bFix] {
        deskSettings().setFixed(bFix);
        updateResizeMode();
        m_titleBar->setState(deskSettings().expanded(), bFix);
    };
    if (isFolded()) {
        autoFold(true);
        QTimer::singleShot(200, this, apply);
        return;
    }
    apply();
}

void QDialogDesktopTodo::slotCloseCard()
{
    // A collapsed card is only a title bar of 40 px, so its parent carries the dialog instead.
    QWidget *parent = deskSettings().expanded() ? static_cast<QWidget *>(this) : parentWidget();
    QSettingManager *settings = QSettingManager::instance();
    if (!settings->closeTodoNaverNotice()) {
        int answer = MessageDialog::showMessageWithCheckBox(
            parent, tr("确定要关闭“我的待办”吗？"), tr("关闭后您可以通过“桌面整理”->“常规”重新启用我的待办。"),
            tr("我的待办"), 0, tr("不再提示"), tr("确定"), tr("取消"));
        // A ticked check box adds CheckBoxOffset to the answer. The tick is stored and the offset
        // taken off again, so CheckBoxOffset + 6 counts as 6, the one answer on which the card is
        // closed.
        if (answer > MessageDialog::CheckBoxOffset) {
            answer -= MessageDialog::CheckBoxOffset;
            settings->setCloseTodoNaverNotice(true);
        }
        if (answer != 6)
            return;
    }
    // The card is only hidden here, not deleted; the setting records that it is switched off.
    settings->setTodoEnabled(false);
    hide();
}

// Opens the card and selects a node: 0 the outdated to-dos, 1 all of them, 2 the first group.
// Another value only opens the card, and so does 2 as long as there is no group, since child(0) is
// then null.
void QDialogDesktopTodo::slotShowDialog(int nPage)
{
    if (!deskSettings().expanded())
        setExpanded(true, true, true);
    else if (isFolded())
        autoFold(false);
    QTreeWidgetItem *target = nullptr;
    if (nPage == 0)
        target = m_outdateNode;
    else if (nPage == 1)
        target = m_statusRoot->child(0);
    else if (nPage == 2)
        target = m_groupRoot->child(0);
    if (target)
        m_treeView->setCurrentItem(target);
}

// --- skin ---------------------------------------------------------------------------------------------

void QDialogDesktopTodo::applySkinColors(int nId, bool bPreview)
{
    // nId may be a skin that is only being previewed; the title bar's buttons are hidden for that
    // time and come back with the next call without bPreview.
    const CardPalette p = QSkinManager::cardPaletteForSkin(nId);
    m_titleBar->applySkin(nId);
    for (QPushButtonKx *button : m_titleBar->buttons())
        button->setVisible(!bPreview);
    m_treeView->delegate()->setSkin(nId);
    m_contentView->delegate()->setSkin(nId);
    // update() only queues the repaint, so the root icons set further down are in place by the
    // time the tree is drawn.
    m_treeView->viewport()->update();
    m_contentView->viewport()->update();
    m_calendarPanel->setSkin(nId);

    const QString divider = QStringLiteral("background:%1").arg(QSkinManager::skinHighlightColor(nId));
    for (QLabel *line : qAsConst(m_dividers))
        line->setStyleSheet(divider);

    const QColor icon(rgbName(p, CardPalette::Icon));
    cardbars::setIcon(m_exportButton, cardbars::iconPath("icon-todo-export"), icon);
    cardbars::setIcon(m_clearButton, cardbars::iconPath("icon-todo-clear"), icon);
    cardbars::applyFills(m_exportButton, p);
    cardbars::applyFills(m_clearButton, p);
    m_emptyIcon->setSvgData(tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-todo-empty.svg"), icon).toUtf8());
    m_emptyAddIcon->setSvgData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-todo-empty-add.svg"), icon).toUtf8());
    const QString emptyStyle =
        QStringLiteral("color:%1;font-size:12px;").arg(rgbName(p, CardPalette::TextSecondary));
    m_emptyLabel->setStyleSheet(emptyStyle);
    m_emptyAddLabel->setStyleSheet(emptyStyle);
    m_headerLabel->setStyleSheet(
        QStringLiteral("color:%1;font-size:14px;font-weight:600;").arg(rgbName(p, CardPalette::Text)));

    const double ratio = devicePixelRatioFor(this);
    const QPair<QTreeWidgetItem *, const char *> roots[] = {
        {m_groupRoot, ":/Img/res/colorsvg/icon-tree-todos.svg"},
        {m_calendarRoot, ":/Img/res/colorsvg/icon-tree-calendar.svg"},
        {m_statusRoot, ":/Img/res/colorsvg/icon-tree-status.svg"},
    };
    for (const auto &root : roots) {
        if (QTodoTreeData *data = QTodoTreeView::itemData(root.first))
            data->icon = tintedSvgPixmapSquare(QString::fromLatin1(root.second), icon, 20, ratio);
    }
    m_calendarPanel->applyCalendarFooterColors();
    applyAddButtonColors();
    update();
}

void QDialogDesktopTodo::applyAddButtonColors()
{
    if (!m_addButton || !m_emptyAddButton)
        return;
    const CardPalette p = QSkinManager::cardPaletteForSkin(skinId());
    const QColor text = p.color(CardPalette::TextSecondary);
    const QColor icon = p.color(CardPalette::Icon);
    for (QPushButtonLw *button : {m_addButton, m_emptyAddButton}) {
        QStyleImageButton *style = button->imageStyle();
        // The index is the button state. Alpha 153 is 60 % and 77 is 30 % of full strength.
        const QColor states[] = {text, withAlpha(icon, 153), text, withAlpha(text, 77), withAlpha(icon, 153)};
        for (int state = 0; state < 5; ++state)
            style->setTextColor(state, states[state]);
    }
    m_addButton->setImageData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-tree-add.svg"), QColor(icon.name())).toUtf8(),
        QSize(16, 16), 4);
    m_addButton->setBackgroundColors(Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent,
                                     Qt::transparent);
    const QColor fill = p.color(CardPalette::HoverFill);
    // Stays at least 10 below the alpha of the hover fill and never above 10: a hover alpha of 40
    // gives 10, one of 15 gives 5. HoverFill needs an alpha of 10 or more for a valid result.
    m_emptyAddButton->setBackgroundColors(withAlpha(fill, std::min(fill.alpha() - 10, 10)), fill,
                                          p.color(CardPalette::PressedFill), Qt::transparent, fill);
    m_addButton->update();
    m_emptyAddButton->update();
}

// --- toasts and the sync flow's view ---------------------------------------------------------------

void QDialogDesktopTodo::showToast(const QString &text)
{
    m_lastToast = text;
    const QMargins margins(18, 11, 18, 11);
    const QSize size = QTooltipsEx::measureText(kToastKind, text, margins);
    // The toast is centred on the right-hand pane, not on the whole card, and in screen
    // coordinates. A toast of 200 x 40 starts 100 px left of the centre and 20 px above it.
    const QRect area(m_innerStack->mapToGlobal(QPoint(0, 0)), m_innerStack->size());
    const QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    QTooltipsEx::showText(text, topLeft, margins, kToastMs, kToastKind);
}

void QDialogDesktopTodo::showLoadingPage()
{
    m_outerStack->setCurrentIndex(0);
}

void QDialogDesktopTodo::showMainPage()
{
    m_outerStack->setCurrentIndex(1);
}

void QDialogDesktopTodo::setSyncSpinning(bool on)
{
    m_titleBar->setSyncing(on);
}

void QDialogDesktopTodo::showSyncToast(const QString &text)
{
    showToast(text);
}

void QDialogDesktopTodo::requestLoginForSync()
{
    if (ITodoCardHost *host = todoCardHost())
        host->requestTodoSync();
}

// This slot and the next pass their codes on unread; the flow decides what to show and answers
// through the view methods above.
void QDialogDesktopTodo::slotTodoSyncFinished(int ret, int nCmd)
{
    m_syncFlow.taskFinished(ret, nCmd);
}

void QDialogDesktopTodo::slotUserStatusChanged(int nUserStatus)
{
    m_syncFlow.userStatusChanged(nUserStatus);
}

void QDialogDesktopTodo::requestSync()
{
    m_syncFlow.requestSync();
}
