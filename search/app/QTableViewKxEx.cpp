/*
 * Stacks a web table and a local file table, each under a group header, in one scrolled page and
 * lets callers treat their rows as one list. Rows carry a flat index: web rows come first, local
 * rows follow, and m_activeFlatIndex holds the active one or -1. Clicks and navigation keys from
 * both tables are turned into flat indexes here and leave as flat signals. Keyword, busy, mode and
 * model changes lead to a layout pass that sizes the sections from the top down, because the local
 * part gets the height the upper ones leave. Model changes are gathered into one refresh on the
 * next event loop turn, which lays out first and then restores the active row.
 */
#include "search/app/QTableViewKxEx.h"

#include "search/app/WebSearchDemoModel.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/SvgTint.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kSectionInset = 16; // the content's left and right margins together
constexpr int kMinimumStateHeight = 72;
constexpr int kMinimumStartHint = 160;
constexpr int kMinimumLocalTable = 357;
// Equal to Qt's QWIDGETSIZE_MAX, so using it as a maximum height lifts the limit left by an
// earlier setFixedHeight(0).
constexpr int kMaximumHeight = 16777215;

// QColor::name() yields #rrggbb, so an alpha value would be lost. The closing semicolon lets
// callers append further declarations, as the loading page does.
QString colorStyle(const QColor &color)
{
    return QStringLiteral("color: %1;").arg(color.name());
}

// Plain text format matters here because one of these labels shows the user's keyword, and markup
// typed there must appear literally. The weight is on QFont's 0 to 99 scale, where 50 is normal
// and 63 demi-bold.
QLabel *makeTextLabel(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(colorStyle(color));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    return label;
}

// The keys eventFilter takes away from the tables. Other keys stay with the table that received
// them.
bool isNavigationKey(int key)
{
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Up || key == Qt::Key_Down
           || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

QTableViewKxEx::QTableViewKxEx(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The frame takes the keyboard focus and both tables get Qt::NoFocus, so the arrow keys can
    // walk across the border between the two tables.
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // With the bars switched off the page still scrolls: their values are set by revealRect, and
    // wheel events are passed on to the viewport by eventFilter.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette viewportPalette = m_scrollArea->viewport()->palette();
    viewportPalette.setColor(QPalette::Window, Qt::white);
    m_scrollArea->viewport()->setPalette(viewportPalette);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    m_scrollArea->verticalScrollBar()->setObjectName(QStringLiteral("TableViewKxExScrollBar"));
    m_scrollArea->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical {  background: transparent;  width: 6px;  margin: 0;  border: none;}"
        "QScrollBar::handle:vertical {  background: #d0d4de;  border-radius: 3px;  min-height: 24px;}"
        "QScrollBar::handle:vertical:hover {  background: #b8bdc9;}"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {  height: 0;  border: none;"
        "  background: transparent;}"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {  background: transparent;}"));
    outer->addWidget(m_scrollArea);

    // Created without a parent because setWidget below takes ownership. It must exist before the
    // hint, headers, tables and state pages, which are all built as its children.
    m_content = new QWidget;
    m_content->setStyleSheet(QStringLiteral("QWidget{background:white;}"));
    m_content->setAutoFillBackground(false);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(8, 4, 8, 8);
    m_contentLayout->setSpacing(0);

    buildStartHint();
    m_webHeader = createGroupHeader(tr("网络搜索"));
    m_webTable = new QTableViewKx(m_content);
    m_webTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_webTable->setFocusPolicy(Qt::NoFocus);
    // The web table is given the full height of its rows and has no scroll bar, so the outer page
    // scrolls it. The local table below is not embedded and scrolls its own rows.
    m_webTable->setEmbedded(true);
    m_webTable->setViewMode(QTableViewKx::ViewCompact);
    m_localHeader = createGroupHeader(tr("本机文件"));
    m_localTable = new QTableViewKx(m_content);
    m_localTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_localTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_localTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_localTable->setFocusPolicy(Qt::NoFocus);
    m_localTable->setEmbedded(false);

    m_statePages = new QStackedWidget(m_content);
    m_statePages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The order of insertion fixes the page numbers updateStatePage relies on: 0 is the loading
    // page, 1 the empty page. The stacked widget becomes the owner of both.
    m_statePages->addWidget(buildLoadingPage());
    m_statePages->addWidget(buildEmptyPage());

    m_contentLayout->addWidget(m_startHint, 1);
    m_contentLayout->addWidget(m_webHeader, 0, Qt::AlignTop);
    m_contentLayout->addWidget(m_webTable, 0, Qt::AlignTop);
    m_contentLayout->addWidget(m_localHeader, 0, Qt::AlignTop);
    m_contentLayout->addWidget(m_localTable, 1);
    m_contentLayout->addWidget(m_statePages, 1);
    m_scrollArea->setWidget(m_content);

    // This needs both tables to exist: eventFilter dereferences both, and connectTable compares
    // its argument with m_webTable. Table and viewport are both watched because keys arrive at the
    // table and wheel events at its viewport.
    for (QTableViewKx *table : {m_webTable, m_localTable}) {
        table->installEventFilter(this);
        table->viewport()->installEventFilter(this);
        connectTable(table);
    }
    m_webModel = new WebSearchDemoModel(this);
    setTableModel(m_webTable, m_webModel);
    // The mode is handed over directly, since this class's own setViewMode returns early when the
    // value equals m_viewMode and would never pass the initial one on.
    m_localTable->setViewMode(m_viewMode);
    updateEmptyState();
    requestFlatLayout();
}

QTableViewKxEx::~QTableViewKxEx()
{
    // The tables outlive this part of the object while QWidget deletes its
    // children: they must not reach the filter any more.
    for (QTableViewKx *table : {m_webTable, m_localTable}) {
        table->removeEventFilter(this);
        table->viewport()->removeEventFilter(this);
    }
}

void QTableViewKxEx::buildStartHint()
{
    m_startHint = new QWidget(m_content);
    m_startHint->setStyleSheet(QStringLiteral("QWidget{background:white;}"));
    auto *layout = new QVBoxLayout(m_startHint);
    layout->setContentsMargins(24, 36, 24, 36);
    layout->setSpacing(6);
    m_hintIcon = new QLabel(m_startHint);
    m_hintIcon->setFixedSize(40, 40);
    m_hintIcon->setAlignment(Qt::AlignCenter);
    m_hintIcon->setPixmap(QIcon(QStringLiteral(":/Img/res/colorsvg/icon-search.svg")).pixmap(40, 40));
    // setGraphicsEffect makes the label the owner of the effect, so it needs no deletion here.
    auto *opacity = new QGraphicsOpacityEffect(m_hintIcon);
    opacity->setOpacity(0.25);
    m_hintIcon->setGraphicsEffect(opacity);
    m_hintTitle = makeTextLabel(tr("输入关键字开始搜索"), 13, 63, QColor(92, 99, 112), m_startHint);
    m_hintSubtitle =
        makeTextLabel(tr("支持本机文件检索与百度 / 谷歌快捷搜索"), 12, 50, QColor(139, 144, 160), m_startHint);
    // The three lines stay together in the middle of a tall hint.
    layout->addStretch(1);
    layout->addWidget(m_hintIcon, 0, Qt::AlignHCenter);
    layout->addWidget(m_hintTitle, 0, Qt::AlignHCenter);
    layout->addWidget(m_hintSubtitle, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QWidget *QTableViewKxEx::buildLoadingPage()
{
    auto *page = new QWidget;
    page->setStyleSheet(QStringLiteral("QWidget{background:#FFFFFF;}"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(6);
    auto *box = new QWidget(page);
    box->setObjectName(QStringLiteral("OBJ_CONTAINS"));
    box->setMinimumSize(500, 100);
    box->setMaximumSize(600, 200);
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the object, so the dotted border stays on the box and is not inherited by
    // the spinner and label inside. The name must match the one set above.
    box->setStyleSheet(
        QStringLiteral("QWidget#OBJ_CONTAINS{background:#FAFBFC;border-radius:8px;border:1px dotted #E0E1E2;}"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addStretch();
    auto *spinner = new QRotateCtrlLw(box);
    spinner->setFixedSize(30, 30);
    spinner->setImageData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg"), QColor(QStringLiteral("#4A6CF7")))
            .toUtf8());
    spinner->setStep(10);
    spinner->setInterval(15);
    spinner->start();
    boxLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    boxLayout->addSpacing(20);
    QLabel *loadingText = makeTextLabel(tr("正在检索本机文件"), 12, 63, QColor(139, 144, 160), box);
    // On the box's own fill, not the page's white.
    loadingText->setStyleSheet(colorStyle(QColor(139, 144, 160)) + QStringLiteral("background: transparent;"));
    spinner->setStyleSheet(QStringLiteral("background: transparent;"));
    boxLayout->addWidget(loadingText);
    boxLayout->addStretch();
    layout->addWidget(box, 0, Qt::AlignHCenter);
    return page;
}

QWidget *QTableViewKxEx::buildEmptyPage()
{
    auto *page = new QWidget;
    page->setStyleSheet(QStringLiteral("QWidget{background:#FFFFFF;}"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(6);
    // Both texts start empty and are filled by updateEmptyState, which needs a keyword to build
    // them.
    m_emptyTitle = makeTextLabel(QString(), 12, 63, QColor(26, 30, 46), page);
    m_emptyHint = makeTextLabel(QString(), 12, 50, QColor(139, 144, 160), page);
    layout->addStretch(1);
    layout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    layout->addWidget(m_emptyHint, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QLabel *QTableViewKxEx::createGroupHeader(const QString &text)
{
    auto *label = new QLabel(text, m_content);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setFixedHeight(30);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setWeight(63);
    label->setFont(font);
    label->setStyleSheet(colorStyle(QColor(139, 144, 160)));
    label->setContentsMargins(10, 8, 10, 6);
    return label;
}

// ---- properties ---------------------------------------------------------------

void QTableViewKxEx::setViewMode(QTableViewKx::ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    // Only the local table follows the mode; the web table keeps the compact mode set in the
    // constructor.
    m_localTable->setViewMode(mode);
    updateEmptyState();
    requestFlatLayout();
    Q_EMIT viewModeChanged(mode);
}

void QTableViewKxEx::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    requestFlatLayout();
}

void QTableViewKxEx::setNoResults(bool noResults)
{
    if (noResults == m_noResults)
        return;
    // The flag only selects the page shown in m_statePages, so no full layout is needed. For that
    // reason it also takes effect while the layout is suspended.
    m_noResults = noResults;
    updateStatePage();
}

void QTableViewKxEx::setCompactWindow(bool compact)
{
    if (compact == m_compactWindow)
        return;
    m_compactWindow = compact;
    requestFlatLayout();
}

// While suspended, layout requests are only remembered. Resuming runs a single pass however many
// were made, and none if there were none.
void QTableViewKxEx::setLayoutSuspended(bool suspended)
{
    if (suspended == m_layoutSuspended)
        return;
    m_layoutSuspended = suspended;
    if (!suspended && m_relayoutPending) {
        m_relayoutPending = false;
        updateFlatLayout();
    }
}

void QTableViewKxEx::requestFlatLayout()
{
    // Direct callers such as resizeEvent may come here many times during a suspension; one flag is
    // enough because a pass reads the current state and needs no record of what changed.
    if (m_layoutSuspended) {
        m_relayoutPending = true;
        return;
    }
    m_relayoutPending = false;
    updateFlatLayout();
}

// ---- rows ---------------------------------------------------------------------

bool QTableViewKxEx::hasKeyword() const
{
    // A keyword of nothing but blanks counts as none, so the start hint stays up for it.
    return !m_keyword.trimmed().isEmpty();
}

bool QTableViewKxEx::compactInCompactWindow() const
{
    return m_viewMode == QTableViewKx::ViewCompact && m_compactWindow;
}

int QTableViewKxEx::webRowCount() const
{
    // Without a keyword the web table is hidden, so its rows must not count, whatever the model
    // still holds. Flat indexes then begin with the local rows.
    if (!hasKeyword() || !m_webTable || !m_webTable->model())
        return 0;
    return m_webTable->model()->rowCount();
}

bool QTableViewKxEx::hasLocalRows() const
{
    return m_localTable && m_localTable->model() && m_localTable->model()->rowCount() > 0;
}

int QTableViewKxEx::flatRowCount() const
{
    const int local = hasLocalRows() ? m_localTable->model()->rowCount() : 0;
    return webRowCount() + local;
}

void QTableViewKxEx::setKeyword(const QString &text)
{
    // Read before m_keyword is overwritten, to tell below whether the change crosses between blank
    // and non-blank.
    const bool hadKeyword = hasKeyword();
    if (text == m_keyword)
        return;
    m_keyword = text;
    // The model gets the trimmed text, the highlights the text as typed. Going from "a" to "a "
    // therefore leaves the web model alone, updates both highlights and only measures the web
    // section again.
    const QString trimmed = text.trimmed();
    if (m_webModel->keyword() != trimmed)
        m_webModel->setKeyword(trimmed);
    m_webTable->setHighlightQuery(text);
    m_localTable->setHighlightQuery(text);
    if (trimmed.isEmpty()) {
        m_activeFlatIndex = -1;
        clearActiveRows();
    }
    updateEmptyState();
    // A full pass is needed only when sections appear or disappear. Avoiding it otherwise also
    // avoids its jump to the top of the page on each typed character.
    if (hadKeyword != hasKeyword())
        requestFlatLayout();
    else if (hasKeyword())
        updateWebSection();
    ensureActiveFlatIndex();
}

void QTableViewKxEx::updateEmptyState()
{
    // With a blank keyword the old texts can stay, because updateStatePage hides the page that
    // holds them.
    const QString trimmed = m_keyword.trimmed();
    if (trimmed.isEmpty())
        return;
    m_emptyTitle->setText(tr("未找到「%1」相关结果").arg(trimmed));
    m_emptyHint->setText(tr("请尝试其他关键字，或使用上方网络搜索"));
    m_emptyHint->setVisible(!m_emptyHint->text().isEmpty());
}

void QTableViewKxEx::clearActiveRows()
{
    m_webTable->clearActiveRow();
    m_localTable->clearActiveRow();
}

void QTableViewKxEx::dropActiveFlatIndex()
{
    // The early return keeps the signal from being sent again when there was no active row.
    if (m_activeFlatIndex == -1)
        return;
    m_activeFlatIndex = -1;
    clearActiveRows();
    Q_EMIT activeFlatIndexChanged(-1);
}

// Moves the active row and sends the signal only on a real change; asking for the current index
// again merely scrolls to it if reveal is set. Without any rows the active index is dropped. With
// 5 rows, index 9 becomes 4 and -7 becomes -1.
void QTableViewKxEx::setActiveFlatIndex(int index, bool reveal)
{
    const int total = flatRowCount();
    if (total <= 0) {
        dropActiveFlatIndex();
        return;
    }
    // -1 clears the active row; other indexes are kept within the rows.
    index = index < 0 ? -1 : std::min(index, total - 1);
    if (index == m_activeFlatIndex) {
        if (reveal && index >= 0)
            scrollFlatRowIntoView(index);
        return;
    }
    m_activeFlatIndex = index;
    applyActiveFlatIndex(reveal);
    Q_EMIT activeFlatIndexChanged(index);
}

// Splits the flat index into table and row. With 2 web rows, index 1 is web row 1 and index 3 is
// local row 3 - 2 = 1. The other table is cleared first, so that one active row shows across both.
// No signal is sent here; that is left to the callers.
void QTableViewKxEx::applyActiveFlatIndex(bool reveal)
{
    const int web = webRowCount();
    QTableViewKx *table = nullptr;
    int row = -1;
    if (m_activeFlatIndex >= 0 && m_activeFlatIndex < web) {
        table = m_webTable;
        row = m_activeFlatIndex;
    } else if (m_activeFlatIndex >= web) {
        table = m_localTable;
        row = m_activeFlatIndex - web;
    }
    if (!table || row < 0) {
        clearActiveRows();
        return;
    }
    (table == m_webTable ? m_localTable : m_webTable)->clearActiveRow();
    table->setActiveRow(row);
    if (reveal && table->model() && table->model()->index(row, 1).isValid())
        scrollFlatRowIntoView(m_activeFlatIndex);
}

// Takes a rectangle in m_content coordinates and scrolls just far enough. With value 0 and a
// viewport height of 400, a row at top 380 and 48 high has its bottom at 427, so the value becomes
// 27. The top is tested first, so a rectangle starting above the view is aligned to its top.
void QTableViewKxEx::revealRect(const QRect &contentRect)
{
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    const int value = bar->value();
    const int height = viewportHeight();
    if (contentRect.top() < value)
        bar->setValue(contentRect.top());
    else if (contentRect.bottom() > value + height)
        bar->setValue(std::max(0, contentRect.bottom() - height));
}

void QTableViewKxEx::scrollFlatRowIntoView(int flatIndex)
{
    const int web = webRowCount();
    // The range check also ensures that the chosen table has a model, since a table without one
    // contributes no rows to flatRowCount.
    if (flatIndex < 0 || flatIndex >= flatRowCount())
        return;
    QTableViewKx *table = flatIndex < web ? m_webTable : m_localTable;
    const int row = flatIndex < web ? flatIndex : flatIndex - web;
    if (table == m_webTable || table->isEmbedded()) {
        // Column 1 is used because it is the one column still shown in compact mode. A table shown
        // in full does not scroll itself, so the row's place is mapped into the page and the page
        // is moved.
        const QRect rect = table->visualRect(table->model()->index(row, 1));
        const QPoint topLeft = table->viewport()->mapTo(m_content, rect.topLeft());
        revealRect(QRect(topLeft, rect.size()));
        return;
    }
    // The local table scrolls in two steps: first its own bar brings the row into the table, then
    // the page brings the table into view.
    table->scrollToRow(row);
    revealRect(table->geometry());
}

// Run after the rows may have changed. The number is kept, not the item: with index 4 and 2 web
// rows the active row is local row 2, and once a third web row arrives it is local row 1. An index
// past the end moves to the last row and sends the signal; one still in range is applied again
// without it.
void QTableViewKxEx::ensureActiveFlatIndex()
{
    const int total = flatRowCount();
    if (total <= 0) {
        dropActiveFlatIndex();
        return;
    }
    if (m_activeFlatIndex < 0)
        return;
    if (m_activeFlatIndex < total)
        applyActiveFlatIndex(true);
    else
        setActiveFlatIndex(total - 1, true);
}

// ---- models -------------------------------------------------------------------

void QTableViewKxEx::setTableModel(QTableViewKx *table, QAbstractItemModel *model)
{
    if (!table)
        return;
    // Drops every connection from the old model to this object. Without it an old model would go
    // on triggering refreshes, and setting the same model twice would connect it twice.
    if (table->model())
        disconnect(table->model(), nullptr, this, nullptr);
    table->setModel(model);
    if (!model) {
        requestFlatLayout();
        return;
    }
    connect(model, &QAbstractItemModel::rowsInserted, this, &QTableViewKxEx::scheduleRefresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &QTableViewKxEx::scheduleRefresh);
    connect(model, &QAbstractItemModel::modelReset, this, &QTableViewKxEx::scheduleRefresh);
    connect(model, &QAbstractItemModel::layoutChanged, this, &QTableViewKxEx::scheduleRefresh);
    // Changed data can alter the height the web table needs, as it is sized to its content. The
    // local table's height is settled by the layout pass instead.
    if (table == m_webTable)
        connect(model, &QAbstractItemModel::dataChanged, this, &QTableViewKxEx::updateWebSection);
    scheduleRefresh();
}

// Loading a model can emit many row signals in a burst; the flag folds them into one refresh. It
// is cleared before the work starts, so a change made during the refresh schedules a new one.
// Passing this as context cancels the timer call if the object is destroyed first.
void QTableViewKxEx::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshScheduled = false;
        requestFlatLayout();
        // Must follow the layout, which scrolls everything to the top; this brings the active row
        // back into view.
        ensureActiveFlatIndex();
    });
}

void QTableViewKxEx::connectTable(QTableViewKx *table)
{
    const bool web = table == m_webTable;
    // The web row count is read at the time of each signal, not when connecting, because it
    // changes with the keyword and the model.
    auto flatIndexOf = [this, web](int row) { return web ? row : row + webRowCount(); };
    connect(table, &QTableViewKx::rowClicked, this,
            [this, web, flatIndexOf](int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                if (row < 0)
                    return;
                // The index is set directly rather than through setActiveFlatIndex, so a click
                // does not scroll the page under the mouse. Listeners hear of the new active index
                // before the click itself.
                const int flat = flatIndexOf(row);
                (web ? m_localTable : m_webTable)->clearActiveRow();
                if (flat != m_activeFlatIndex) {
                    m_activeFlatIndex = flat;
                    Q_EMIT activeFlatIndexChanged(flat);
                }
                Q_EMIT flatRowClicked(flat, button, modifiers);
                // The tables do not accept focus, so it is taken here to let the keyboard continue
                // from the clicked row.
                setFocus(Qt::MouseFocusReason);
            });
    connect(table, &QTableViewKx::rowDoubleClicked, this,
            [this, flatIndexOf](int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                if (row >= 0)
                    Q_EMIT flatRowDoubleClicked(flatIndexOf(row), button, modifiers);
            });
    connect(table, &QTableViewKx::rowContextMenuRequested, this, [this, flatIndexOf](int row, QPoint globalPos) {
        if (row >= 0)
            Q_EMIT flatRowContextMenuRequested(flatIndexOf(row), globalPos);
    });
}

// ---- layout -------------------------------------------------------------------

int QTableViewKxEx::viewportHeight() const
{
    return m_scrollArea && m_scrollArea->viewport() ? m_scrollArea->viewport()->height() : height();
}

// Fixes the sections to the viewport width less the page's side margins. A width of zero or less,
// as before the first real layout, leaves the old widths in place.
void QTableViewKxEx::syncSectionWidths()
{
    const int width =
        (m_scrollArea && m_scrollArea->viewport() ? m_scrollArea->viewport()->width() : this->width())
        - kSectionInset;
    if (width <= 0)
        return;
    for (QWidget *section : {static_cast<QWidget *>(m_webTable), static_cast<QWidget *>(m_localTable),
                             static_cast<QWidget *>(m_statePages), m_startHint})
        section->setFixedWidth(width);
}

void QTableViewKxEx::updateWebSection()
{
    syncSectionWidths();
    const bool keyword = hasKeyword();
    m_webHeader->setVisible(keyword);
    if (!keyword) {
        m_webTable->setFixedHeight(0);
        m_webTable->hide();
        return;
    }
    // contentHeight is 0 without rows. The table then keeps the room of two rows, 2 * 48 = 96 at
    // the default compact row height, instead of collapsing.
    int height = m_webTable->contentHeight();
    if (height < 1)
        height = 2 * m_webTable->effectiveRowHeight();
    m_webTable->setFixedHeight(height);
    m_webTable->show();
}

// Adds up what stands above the local rows. isHidden is asked rather than isVisible, because it
// reports the section's own state even while the whole window is not yet shown. The visibility of
// the headers and the web table's height must be up to date before the call.
int QTableViewKxEx::upperSectionsHeight() const
{
    int used = 0;
    if (!m_webHeader->isHidden())
        used += m_webHeader->sizeHint().height();
    if (!m_webTable->isHidden())
        used += m_webTable->height();
    if (!m_localHeader->isHidden())
        used += m_localHeader->sizeHint().height();
    return used;
}

// Outside the compact case the table fills the space left, but not below kMinimumLocalTable. With
// a viewport of 600 and 150 used, that is 600 - 186 = 414; with a viewport of 500 it would be 314,
// so 357 is taken and the page grows past the viewport.
int QTableViewKxEx::localTableHeight() const
{
    if (!hasLocalRows())
        return 0;
    const int content = m_localTable->contentHeight();
    if (!m_scrollArea || !m_scrollArea->viewport())
        return content;
    const int height = viewportHeight();
    const int used = upperSectionsHeight();
    if (!compactInCompactWindow())
        return std::max(kMinimumLocalTable, height - (36 + used));
    // 12 is the page's top and bottom margin, 4 + 8. In a compact window the table is no taller
    // than its rows: with 438 of room and 240 of content it gets 240. If the upper sections
    // already overflow the viewport, it takes its full content height.
    const int room = height - (12 + used);
    return room < 0 ? content : std::min(content, room);
}

void QTableViewKxEx::updateLocalSection()
{
    syncSectionWidths();
    if (!hasKeyword()) {
        m_localHeader->hide();
        m_localTable->setFixedHeight(0);
        m_localTable->hide();
    } else if (m_busy && compactInCompactWindow()) {
        m_localHeader->hide();
        m_localTable->setFixedHeight(0);
        m_localTable->hide();
    } else {
        // Shown before the height is computed, because upperSectionsHeight counts the header only
        // when it is not hidden.
        m_localHeader->show();
        const int height = m_busy ? 0 : localTableHeight();
        m_localTable->setFixedHeight(height);
        m_localTable->setVisible(height >= 1);
    }
    // Comes last for the same reason: the state page is sized from the visibility just set.
    updateStatePage();
}

void QTableViewKxEx::updateStatePage()
{
    const bool compactBusy = m_busy && compactInCompactWindow();
    // Local rows take the place of the state page. In a compact window in compact mode it also
    // stays away while busy, together with the whole local section.
    if (!hasKeyword() || compactBusy || hasLocalRows()) {
        m_statePages->setMinimumHeight(0);
        m_statePages->setMaximumHeight(0);
        m_statePages->setFixedHeight(0);
        m_statePages->hide();
        return;
    }
    m_statePages->show();
    m_statePages->setMaximumHeight(kMaximumHeight);
    // The empty page needs both an ended search and the no-results flag; in all other cases the
    // loading page is chosen.
    m_statePages->setCurrentIndex(!m_busy && m_noResults ? 1 : 0);
    int height = kMinimumStateHeight;
    if (compactInCompactWindow())
        height = std::max(kMinimumStateHeight, m_statePages->sizeHint().height());
    else if (m_scrollArea && m_scrollArea->viewport())
        height = std::max(kMinimumStateHeight, viewportHeight() - (12 + upperSectionsHeight()));
    m_statePages->setMinimumHeight(height);
    m_statePages->setFixedHeight(height);
}

// Lays out the whole page from the current state. The web section goes first because the local
// section measures the space it leaves. The page and both tables return to the top, so a caller
// that wants the active row in view has to run ensureActiveFlatIndex afterwards, as setKeyword and
// scheduleRefresh do.
void QTableViewKxEx::updateFlatLayout()
{
    const bool keyword = hasKeyword();
    m_startHint->setVisible(!keyword);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->verticalScrollBar()->setValue(0);
    m_startHint->setMinimumHeight(keyword ? 0 : std::max(kMinimumStartHint, viewportHeight() - 12));
    updateWebSection();
    updateLocalSection();
    m_webTable->verticalScrollBar()->setValue(0);
    m_localTable->verticalScrollBar()->setValue(0);
    m_content->adjustSize();
    m_scrollArea->updateGeometry();
}

// ---- input --------------------------------------------------------------------

void QTableViewKxEx::keyPressEvent(QKeyEvent *event)
{
    const int total = flatRowCount();
    if (total <= 0) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    // Ignored so that the event travels on to the parent widget.
    case Qt::Key_Escape: event->ignore(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is reported as a double click with Qt::NoButton, which lets receivers tell it from
        // the mouse. The key is consumed even when no row is active.
        if (m_activeFlatIndex >= 0 && m_activeFlatIndex < total)
            Q_EMIT flatRowDoubleClicked(m_activeFlatIndex, Qt::NoButton, Qt::NoModifier);
        event->accept();
        return;
    case Qt::Key_Home:
        setActiveFlatIndex(0, true);
        event->accept();
        return;
    case Qt::Key_End:
        setActiveFlatIndex(total - 1, true);
        event->accept();
        return;
    case Qt::Key_Up:
        // With no active row, Up starts at the last row and Down at the first. Up stops at 0 here,
        // while Down may ask for one past the end and is limited by setActiveFlatIndex.
        setActiveFlatIndex(m_activeFlatIndex < 0 ? total - 1 : std::max(0, m_activeFlatIndex - 1), true);
        event->accept();
        return;
    case Qt::Key_Down:
        setActiveFlatIndex(m_activeFlatIndex < 0 ? 0 : m_activeFlatIndex + 1, true);
        event->accept();
        return;
    case Qt::Key_F2:
        // Only local rows can be renamed. The test also rejects -1, since webRowCount is never
        // negative.
        if (m_activeFlatIndex >= webRowCount())
            Q_EMIT flatRowRenameRequested(m_activeFlatIndex);
        event->accept();
        return;
    default: QFrame::keyPressEvent(event);
    }
}

bool QTableViewKxEx::eventFilter(QObject *watched, QEvent *event)
{
    const bool onWeb = watched == m_webTable || watched == m_webTable->viewport();
    const bool onLocal = watched == m_localTable || watched == m_localTable->viewport();
    if (!onWeb && !onLocal)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && isNavigationKey(static_cast<QKeyEvent *>(event)->key())) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A copy is sent so the table's own event is not modified. Returning true then keeps the
        // table from moving its own current row as well.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QApplication::sendEvent(this, &copy);
        return true;
    }
    // The web table cannot scroll itself, so the wheel moves the page there. Over the local table
    // the event is left alone unless that table is embedded.
    if (event->type() == QEvent::Wheel && (onWeb || m_localTable->isEmbedded())) {
        QApplication::sendEvent(m_scrollArea->viewport(), event);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void QTableViewKxEx::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The section widths and the heights left for the local part depend on the viewport, so they
    // are computed again for the new size.
    requestFlatLayout();
}

void QTableViewKxEx::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Sizes computed before the widget was shown may rest on a provisional viewport, so the layout
    // is redone. repaint() then draws both tables at once, where update() would wait for the event
    // loop.
    requestFlatLayout();
    m_webTable->viewport()->repaint();
    m_localTable->viewport()->repaint();
}
