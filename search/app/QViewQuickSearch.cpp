// The quick-search view: its widgets, the status line, the chips and the
// switch, keys, input-method composition and the compact height. The search
// and index flow is in QViewQuickSearchFlow.cpp, the file actions on rows in
// QViewQuickSearchActions.cpp.

#include "QViewQuickSearch.h"

#include "MainWindow.h"
#include "QCategoryFiltersKx.h"
#include "QSettingManager.h"
#include "QTableViewKxEx.h"
#include "QTextSwitchKx.h"
#include "QsPulseDot.h"
#include "TableViewKxHeaderView.h"

#include "search/engine/Database.h"
#include "widgets/QLineEditKx.h"

#include <QCoreApplication>

#include <QEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPair>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace searchapp {

namespace {

constexpr int kDebounceMs = 280;
constexpr int kEmptyListHeight = 172;
constexpr int kMinimumStateHeight = 72;
constexpr int kBottomBarHeight = 52;

QLabel *makeLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QTableViewKx::ViewMode modeOfSetting(int setting)
{
    return setting != 0 ? QTableViewKx::ViewDetail : QTableViewKx::ViewCompact;
}

} // namespace

QViewQuickSearch::QViewQuickSearch(QWidget *parent)
    : QRoundWidget(QColor(0xFF, 0xFF, 0xFF), 0, 0, 8, 8, parent)
    , m_database(std::make_unique<seek::Database>())
{
    qRegisterMetaType<SearchResultDataPtr>("SearchResultDataPtr");
    qRegisterMetaType<FileIdListPtr>("FileIdListPtr");
    installEventFilter(this);
    buildUi();
    startWorkers();
}

QViewQuickSearch::~QViewQuickSearch()
{
    shutdown();
    // The list's tables show the model member: they go before it does.
    delete m_flatList;
    m_flatList = nullptr;
}

void QViewQuickSearch::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    m_topArea = new QWidget(this);
    auto *top = new QVBoxLayout(m_topArea);
    top->setContentsMargins(14, 10, 14, 0);
    top->setSpacing(0);

    m_queryEdit = new QLineEditKx(m_topArea);
    m_queryEdit->setFieldHeight(48);
    m_queryEdit->setCornerRadius(12);
    m_queryEdit->setBackgroundColor(QColor(250, 251, 252));
    m_queryEdit->setHoverBackgroundColor(QColor(250, 251, 255));
    m_queryEdit->setPlaceholderText(tr("搜索本机文件、程序，或跳转网络搜索…"));
    m_queryEdit->setLeadingSvgIcon(QStringLiteral(":/Img/res/colorsvg/icon-search.svg"), QColor(139, 144, 160));
    m_queryEdit->setTrailingSvgIcon(QStringLiteral(":/Img/res/colorsvg/icon-clear.svg"), QColor(139, 144, 160));
    m_queryEdit->setTrailingIconAutoHide(true);
    m_queryEdit->setGlowEnabled(true);
    m_queryEdit->installEventFilter(this);
    top->addWidget(m_queryEdit);
    top->addWidget(buildKeyHints());
    top->addWidget(buildStatusRow());
    outer->addWidget(m_topArea);

    m_flatList = new QTableViewKxEx(this);
    m_flatList->setFocusPolicy(Qt::StrongFocus);
    m_flatList->installEventFilter(this);
    for (QTableViewKx *table : {m_flatList->webTable(), m_flatList->localTable()}) {
        table->installEventFilter(this);
        table->viewport()->installEventFilter(this);
    }
    m_flatList->setTableModel(m_flatList->localTable(), &m_model);
    m_flatList->localTable()->kxHeader()->setupSections();
    m_flatList->setViewMode(modeOfSetting(QSettingManager::instance()->searchShowMode()));
    outer->addWidget(m_flatList, 1);

    auto *separator = new QLabel(this);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background:%1").arg(QStringLiteral("#E8EAEF")));
    outer->addWidget(separator);
    outer->addWidget(buildBottomBar());

    m_debounceTimer = new QTimer(this);
    m_debounceTimer->setSingleShot(true);
    m_debounceTimer->setInterval(kDebounceMs);
    connectUi();
    refreshResultState();
    updateStatusLine();
}

QWidget *QViewQuickSearch::buildKeyHints()
{
    auto *row = new QWidget(m_topArea);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 8, 4, 0);
    layout->setSpacing(14);
    const QString capStyle = QStringLiteral(
        "QLabel {  padding: 1px 5px;  border: 1px solid #e8eaef;  border-radius: 4px;  background: #f5f7fb;"
        "  color: #5c6178;  font-family: Consolas, Monaco, monospace;  font-size: 10px;}");
    const QString textStyle = QStringLiteral("color:#8b90a0;font-size:11px;");
    const QPair<QString, QString> hints[] = {{QStringLiteral("↑↓"), tr("选择")},
                                             {QStringLiteral("Enter"), tr("打开")},
                                             {QStringLiteral("Esc"), tr("关闭")}};
    for (const auto &hint : hints) {
        auto *item = new QWidget(row);
        auto *h = new QHBoxLayout(item);
        h->setSpacing(4);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(makeLabel(hint.first, capStyle, item));
        h->addWidget(makeLabel(hint.second, textStyle, item));
        layout->addWidget(item);
    }
    layout->addStretch();
    return row;
}

QWidget *QViewQuickSearch::buildStatusRow()
{
    m_statusRow = new QWidget(m_topArea);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(4, 10, 4, 0);
    status->setSpacing(8);
    m_pulseDot = new QsPulseDot(m_statusRow);
    m_statusLabel =
        makeLabel(QString(), QStringLiteral("font-size:12px;color:#c67a00;background:transparent;"), m_statusRow);
    status->addWidget(m_pulseDot, 0, Qt::AlignVCenter);
    status->addWidget(m_statusLabel, 0, Qt::AlignVCenter);
    status->addStretch();
    m_statusRow->hide();
    return m_statusRow;
}

QWidget *QViewQuickSearch::buildBottomBar()
{
    m_bottomBar = new QRoundWidget(QColor(0xFA, 0xFB, 0xFC), 0, 0, 8, 8, this);
    m_bottomBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_bottomBar->setFixedHeight(kBottomBarHeight);
    auto *layout = new QHBoxLayout(m_bottomBar);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    m_categoryChips = new QCategoryFiltersKx(m_bottomBar);
    m_categoryChips->setCategories({tr("全部"), tr("文件夹"), tr("音视频"), tr("图片"), tr("文档"), tr("其他")});
    layout->addWidget(m_categoryChips, 1, Qt::AlignVCenter);
    m_viewSwitch = new QTextSwitchKx(m_bottomBar);
    m_viewSwitch->setOptions({tr("精简"), tr("详细")});
    m_viewSwitch->setCurrentIndex(QSettingManager::instance()->searchShowMode() != 0 ? 1 : 0);
    layout->addWidget(m_viewSwitch, 0, Qt::AlignVCenter);
    return m_bottomBar;
}

void QViewQuickSearch::connectUi()
{
    connect(m_debounceTimer, &QTimer::timeout, this, &QViewQuickSearch::onSearchDebounce);
    connect(m_queryEdit, &QLineEdit::textChanged, this, &QViewQuickSearch::onQueryEdited);
    connect(m_queryEdit, &QLineEditKx::trailingIconClicked, this, &QViewQuickSearch::onTrailingIconClicked);
    connect(m_categoryChips, &QCategoryFiltersKx::currentIndexChanged, this, &QViewQuickSearch::onCategoryChanged);
    connect(m_viewSwitch, &QTextSwitchKx::currentIndexChanged, this, &QViewQuickSearch::onViewModeChanged);
    connect(m_flatList, &QTableViewKxEx::flatRowClicked, this, [this](int flatIndex) {
        if (flatIndex >= 0 && flatIndex < m_flatList->webRowCount())
            onWebRowActivated(flatIndex);
    });
    connect(m_flatList, &QTableViewKxEx::flatRowDoubleClicked, this,
            [this](int flatIndex) { onFlatRowDoubleClicked(flatIndex); });
    connect(m_flatList, &QTableViewKxEx::flatRowContextMenuRequested, this,
            &QViewQuickSearch::onFlatRowContextMenuRequested);
    connect(m_flatList, &QTableViewKxEx::flatRowRenameRequested, this,
            &QViewQuickSearch::onFlatRowRenameRequested);
    connect(&m_model, &SearchResultModel::sortStarted, this, &QViewQuickSearch::onSortStarted);
    connect(&m_model, &SearchResultModel::sortFinished, this, &QViewQuickSearch::onSortFinished);
    connect(&m_model, &SearchResultModel::displayOrderChanged, this,
            [this] { m_flatList->localTable()->viewport()->update(); });
    connect(m_flatList, &QTableViewKxEx::viewModeChanged, this, [](QTableViewKx::ViewMode mode) {
        const int setting = mode == QTableViewKx::ViewDetail ? 1 : 0;
        if (QSettingManager::instance()->searchShowMode() != setting)
            QSettingManager::instance()->setSearchShowMode(setting);
    });
    connect(&m_model, &SearchResultModel::categoryCountsChanged, this, [this] {
        updateCategoryCounts();
        refreshResultState();
        refreshFlatList();
        requestCompactGeometry();
    });
}

// ---- small queries --------------------------------------------------------------

QString QViewQuickSearch::queryText() const
{
    return m_queryEdit ? m_queryEdit->text().trimmed() : QString();
}

bool QViewQuickSearch::isQueryEmpty() const
{
    return queryText().isEmpty();
}

bool QViewQuickSearch::hasResults() const
{
    return m_model.rowCount() > 0;
}

int QViewQuickSearch::viewMode() const
{
    return m_flatList && m_flatList->viewMode() == QTableViewKx::ViewDetail ? 1 : 0;
}

bool QViewQuickSearch::isCompactWindow() const
{
    return m_flatList && m_flatList->isCompactWindow();
}

void QViewQuickSearch::setCompactWindow(bool compact)
{
    if (m_flatList)
        m_flatList->setCompactWindow(compact);
}

void QViewQuickSearch::refreshFlatList()
{
    if (m_flatList)
        m_flatList->requestFlatLayout();
}

// ---- chips, switch, state ---------------------------------------------------------

void QViewQuickSearch::onClearQuery()
{
    m_queryEdit->clear();
}

void QViewQuickSearch::onTrailingIconClicked()
{
    m_queryEdit->clear();
}

void QViewQuickSearch::resetCategoryFilter()
{
    if (m_categoryChips->currentIndex() != 0) {
        const QSignalBlocker blocker(m_categoryChips);
        m_categoryChips->resetCurrentIndex();
    }
    m_model.setCategoryFilter(0); // a model reset when it changes
}

void QViewQuickSearch::onCategoryChanged(int index)
{
    const int filter = index >= 1 && index <= 5 ? index : 0;
    m_model.setCategoryFilter(filter); // a model reset when it changes
    refreshResultState();
}

void QViewQuickSearch::onViewModeChanged(int index)
{
    if (isBusy())
        return;
    m_flatList->setViewMode(index != 0 ? QTableViewKx::ViewDetail : QTableViewKx::ViewCompact);
    emit sigViewModeChanged(index != 0 ? 1 : 0);
    requestCompactGeometry();
}

void QViewQuickSearch::updateCategoryCounts()
{
    const CategoryCounts counts = m_model.categoryCounts();
    const auto &chips = m_categoryChips->chips();
    for (int i = 0; i < 6 && i < chips.size(); ++i) {
        if (chips.at(i).count != counts.counts[i])
            m_categoryChips->setCategoryCount(i, counts.counts[i]);
    }
}

void QViewQuickSearch::updateFilterAvailability()
{
    const bool enabled = !isQueryEmpty() && !m_searching && !m_preparing && m_model.categoryCounts().total() > 0;
    m_categoryChips->setCategoriesEnabled(enabled);
    const int current = m_categoryChips->currentIndex();
    const auto &chips = m_categoryChips->chips();
    const bool currentDisabled = current >= 0 && current < chips.size() && !chips.at(current).enabled;
    if ((enabled && currentDisabled) || (!enabled && current != 0))
        resetCategoryFilter();
    m_viewSwitch->setEnabled(!isBusy());
}

void QViewQuickSearch::refreshResultState()
{
    if (!m_categoryChips || !m_flatList)
        return;
    const bool noResults = !isQueryEmpty() && !m_searching && m_notice.isEmpty() && m_model.rowCount() == 0;
    if (noResults != m_flatList->noResults())
        m_flatList->setNoResults(noResults);
    updateFilterAvailability();
    requestCompactGeometry();
}

void QViewQuickSearch::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    if (!m_queryEdit->isEnabled())
        m_queryEdit->setEnabled(true);
    updateListBusy();
    refreshResultState();
    updateStatusLine();
}

void QViewQuickSearch::updateListBusy()
{
    if (!m_flatList)
        return;
    m_flatList->setBusy(m_searching || m_preparing);
    requestCompactGeometry();
}

int QViewQuickSearch::statusKind(QString *shown) const
{
    if (!m_searching && !m_preparing && m_notice.isEmpty())
        return 0;
    const QString text = m_notice.isEmpty() ? m_statusText : m_notice;
    if (shown)
        *shown = text;
    if (text.contains(QStringLiteral("保存"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("Saving"), Qt::CaseInsensitive))
        return 3;
    static const char *const indexWords[] = {"索引", "Index", "Building", "Updating", "Loading",
                                             "处理", "准备",  "加载",     "更新"};
    if (m_preparing)
        return 2;
    for (const char *word : indexWords) {
        if (text.contains(QString::fromUtf8(word), Qt::CaseInsensitive))
            return 2;
    }
    return 1;
}

void QViewQuickSearch::updateStatusLine()
{
    if (!m_statusRow || !m_pulseDot || !m_statusLabel)
        return;
    QString text;
    const int kind = statusKind(&text);
    if (kind == 0) {
        m_statusRow->hide();
        updateListBusy();
        return;
    }
    QString color;
    QColor dot;
    if (kind == 2) {
        color = QStringLiteral("#4a6cf7");
        dot = QColor(74, 108, 247);
        if (text.isEmpty())
            text = tr("正在建立索引…");
    } else if (kind == 3) {
        color = QStringLiteral("#7c4dff");
        dot = QColor(124, 77, 255);
        if (text.isEmpty())
            text = tr("正在保存索引…");
    } else {
        color = QStringLiteral("#c67a00");
        dot = QColor(245, 166, 35);
        if (!text.contains(QStringLiteral("排序")))
            text = tr("正在搜索中…");
    }
    m_statusLabel->setText(text);
    m_statusLabel->setStyleSheet(QStringLiteral("font-size:12px;color:%1;background:transparent;").arg(color));
    m_pulseDot->setColor(dot);
    m_statusRow->show();
    updateListBusy();
}

void QViewQuickSearch::showNotice(const QString &text)
{
    m_notice = text;
    updateStatusLine();
    const quint64 generation = ++m_noticeGeneration;
    QTimer::singleShot(2500, this, [this, generation] {
        if (generation != m_noticeGeneration || m_notice.isEmpty())
            return;
        m_notice.clear();
        updateStatusLine();
        refreshResultState();
    });
}

void QViewQuickSearch::onSortStarted()
{
    ++m_sortNoticeGeneration;
    m_notice = tr("正在排序...");
    updateStatusLine();
    if (m_statusRow->isVisible())
        m_statusRow->repaint();
}

void QViewQuickSearch::onSortFinished(qlonglong elapsedMs)
{
    const quint64 generation = m_sortNoticeGeneration;
    QTimer::singleShot(std::max<qlonglong>(0, 320 - elapsedMs), this, [this, generation] {
        if (generation != m_sortNoticeGeneration || m_model.isSortInProgress())
            return;
        m_notice.clear();
        updateStatusLine();
    });
}

// ---- geometry ---------------------------------------------------------------------

void QViewQuickSearch::requestCompactGeometry()
{
    if (m_composing) {
        m_compactRequestDeferred = true;
        return;
    }
    if (m_compactRequestPosted)
        return;
    m_compactRequestPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_compactRequestPosted = false;
        if (m_composing) {
            m_compactRequestDeferred = true;
            return;
        }
        emit sigCompactGeometryNeeded();
    });
}

void QViewQuickSearch::setComposing(bool composing)
{
    if (composing == m_composing)
        return;
    m_composing = composing;
    m_flatList->setLayoutSuspended(composing);
    if (!composing && m_compactRequestDeferred) {
        m_compactRequestDeferred = false;
        requestCompactGeometry();
    }
}

int QViewQuickSearch::compactContentHeight() const
{
    int height = m_topArea->layout() ? m_topArea->layout()->sizeHint().height() : m_topArea->sizeHint().height();
    if (m_flatList->keyword().trimmed().isEmpty()) {
        height += kEmptyListHeight;
    } else {
        QTableViewKx *web = m_flatList->webTable();
        QTableViewKx *local = m_flatList->localTable();
        height += 12 + m_flatList->webHeader()->height();
        const int webHeight = web->contentHeight();
        height += webHeight > 0 ? webHeight : 2 * web->effectiveRowHeight();
        if (!m_flatList->isBusy()) {
            if (m_flatList->hasLocalRows()) {
                height += m_flatList->localHeader()->height() + local->contentHeight();
            } else {
                QStackedWidget *pages = m_flatList->statePages();
                height += pages->isHidden() ? kMinimumStateHeight : std::max(kMinimumStateHeight, pages->height());
            }
        }
    }
    height += 1;
    height += m_bottomBar->height() > 0 ? m_bottomBar->height() : kBottomBarHeight;
    return height;
}

// ---- keys ------------------------------------------------------------------------------

bool QViewQuickSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_queryEdit) {
        if (event->type() == QEvent::InputMethod)
            setComposing(!static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty());
        else if (event->type() == QEvent::FocusOut)
            setComposing(false);
    }
    if (event->type() == QEvent::KeyPress && handleKeyPress(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QRoundWidget::eventFilter(watched, event);
}

bool QViewQuickSearch::handleKeyPress(QObject *watched, QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (m_flatList && m_flatList->localTable()->isEditing())
            return false;
        QWidget *target = mainWindowPointer ? static_cast<QWidget *>(mainWindowPointer) : window();
        target->hide();
        return true;
    }
    if (watched != m_queryEdit || !m_flatList)
        return false;
    const bool hasRows = m_flatList->flatRowCount() > 0;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int active = m_flatList->activeFlatIndex();
        if (active >= 0 && active < m_flatList->flatRowCount())
            onFlatRowDoubleClicked(active);
        else if (!isQueryEmpty())
            startSearch();
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!hasRows)
            return false;
        QKeyEvent copy(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat(),
                       event->count());
        QCoreApplication::sendEvent(m_flatList, &copy);
        return true;
    }
    case Qt::Key_F2:
        if (!hasRows)
            return false;
        if (m_flatList->activeFlatIndex() >= m_flatList->webRowCount())
            onFlatRowRenameRequested(m_flatList->activeFlatIndex());
        return true;
    default: return false;
    }
}

void QViewQuickSearch::showEvent(QShowEvent *event)
{
    QRoundWidget::showEvent(event);
    m_queryEdit->setFocus();
    m_queryEdit->selectAll();
}

} // namespace searchapp
