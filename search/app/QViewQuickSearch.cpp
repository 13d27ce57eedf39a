#include "QViewQuickSearch.h"

#include "QSettingManager.h"
#include "SearchAppLog.h"

#include "search/engine/Database.h"
#include "search/engine/IndexService.h"
#include "search/engine/SearchRunState.h"
#include "search/engine/SearchWorker.h"
#include "search/engine/SystemIndexVolumes.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/MessageDialog.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace searchapp {

namespace {

constexpr int kDebounceMs = 280;
constexpr int kSearchLimit = 200000;
constexpr int kShownPaths = 6;
constexpr int kEmptyListHeight = 172;
constexpr int kMinimumStateHeight = 72;
constexpr int kBottomBarHeight = 52;

QViewQuickSearch::VolumesFactory &volumesFactory()
{
    static QViewQuickSearch::VolumesFactory factory;
    return factory;
}

std::unique_ptr<seek::IndexVolumes> makeVolumes()
{
    if (volumesFactory())
        return volumesFactory()();
    QStringList folders;
    for (const QString &folder : qEnvironmentVariable("NORVO_SEARCH_ROOTS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(QDir::cleanPath(QDir(folder).absolutePath()));
    return std::make_unique<seek::SystemIndexVolumes>(folders);
}

QLabel *makeLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

void QViewQuickSearch::setVolumesFactory(VolumesFactory factory)
{
    volumesFactory() = std::move(factory);
}

QViewQuickSearch::QViewQuickSearch(QWidget *parent)
    : QRoundWidget(QColor(0xFF, 0xFF, 0xFF), 0, 0, 8, 8, parent)
    , m_database(std::make_unique<seek::Database>())
{
    qRegisterMetaType<SearchResultDataPtr>("SearchResultDataPtr");
    qRegisterMetaType<FileIdListPtr>("FileIdListPtr");
    m_viewMode = QSettingManager::instance()->searchShowMode() != 0 ? 1 : 0;
    installEventFilter(this);
    buildUi();
    startWorkers();
}

QViewQuickSearch::~QViewQuickSearch()
{
    shutdown();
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

    m_statusRow = new QWidget(m_topArea);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(4, 10, 4, 0);
    status->setSpacing(8);
    m_statusLabel = makeLabel(QString(), QStringLiteral("font-size:12px;color:#4a6cf7;background:transparent;"),
                              m_statusRow);
    status->addWidget(m_statusLabel, 0, Qt::AlignVCenter);
    status->addStretch();
    m_statusRow->hide();
    top->addWidget(m_statusRow);
    outer->addWidget(m_topArea);

    m_resultArea = makeLabel(QString(), QStringLiteral("color:#8b90a0;font-size:12px;background:transparent;"), this);
    m_resultArea->setAlignment(Qt::AlignCenter);
    m_resultArea->setWordWrap(true);
    m_resultArea->setContentsMargins(18, 12, 18, 12);
    m_resultArea->setMinimumHeight(kMinimumStateHeight);
    outer->addWidget(m_resultArea, 1);

    auto *separator = new QLabel(this);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background:%1").arg(QStringLiteral("#E8EAEF")));
    outer->addWidget(separator);
    outer->addWidget(buildBottomBar());

    m_debounceTimer = new QTimer(this);
    m_debounceTimer->setSingleShot(true);
    m_debounceTimer->setInterval(kDebounceMs);
    connect(m_debounceTimer, &QTimer::timeout, this, &QViewQuickSearch::onSearchDebounce);
    connect(m_queryEdit, &QLineEdit::textChanged, this, &QViewQuickSearch::onQueryEdited);
    connect(m_queryEdit, &QLineEditKx::trailingIconClicked, m_queryEdit, &QLineEdit::clear);

    updateResultArea();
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

QWidget *QViewQuickSearch::buildBottomBar()
{
    auto *bar = new QRoundWidget(QColor(0xFA, 0xFB, 0xFC), 0, 0, 8, 8, this);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setFixedHeight(kBottomBarHeight);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    layout->addStretch(1);

    auto makeOption = [&](const QString &text, int index) {
        auto *button = new QPushButtonKx(text, QPushButtonKx::StyleOutlineSoft, bar);
        button->setSizePreset(QPushButtonKx::SizeSmall);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, index] { onViewModeChanged(index); });
        layout->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    m_compactButton = makeOption(tr("精简"), 0);
    m_detailButton = makeOption(tr("详细"), 1);
    m_bottomBar = bar;
    updateSwitch();
    return bar;
}

void QViewQuickSearch::startWorkers()
{
    m_indexThread = new QThread(this);
    m_indexThread->setObjectName(QStringLiteral("IndexThread"));
    m_indexService = new IndexService(m_database.get(), makeVolumes());
    m_indexService->moveToThread(m_indexThread);
    connect(m_indexThread, &QThread::finished, m_indexService, &QObject::deleteLater);
    connect(m_indexService, &IndexService::statusChanged, this, &QViewQuickSearch::onIndexStatusChanged,
            Qt::QueuedConnection);
    connect(m_indexService, &IndexService::indexReady, this, &QViewQuickSearch::onIndexReady, Qt::QueuedConnection);
    connect(m_indexService, &IndexService::catalogEpochChanged, this, &QViewQuickSearch::onCatalogEpochChanged,
            Qt::QueuedConnection);
    m_indexThread->start(QThread::InheritPriority);

    m_searchThread = new QThread(this);
    m_searchThread->setObjectName(QStringLiteral("SearchThread"));
    m_searchWorker = new SearchWorker(m_database.get(), m_indexService);
    m_searchWorker->moveToThread(m_searchThread);
    connect(m_searchThread, &QThread::finished, m_searchWorker, &QObject::deleteLater);
    connect(m_searchWorker, &SearchWorker::searchFinished, this, &QViewQuickSearch::onSearchFinished,
            Qt::QueuedConnection);
    m_searchThread->start(QThread::InheritPriority);
}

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
    return m_result && m_result->totalCount > 0;
}

void QViewQuickSearch::onQueryEdited(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        m_debounceTimer->stop();
        m_pendingSearch = false;
        m_currentQuery.clear();
        cancelSearch();
        m_statusText.clear();
        setSearching(false);
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation != m_generation || !isQueryEmpty())
                return;
            clearResult();
            updateResultArea();
            updateStatusLine();
        });
    } else {
        m_debounceTimer->start();
    }
    requestCompactGeometry();
}

void QViewQuickSearch::onSearchDebounce()
{
    startSearch();
}

void QViewQuickSearch::startSearch()
{
    const QString q = queryText();
    if (q.isEmpty() || m_shutDown)
        return;
    m_currentQuery = q;
    m_pendingSearch = true;
    if (m_indexReady) {
        dispatchSearch();
        return;
    }
    m_preparing = true;
    setSearching(true);
    m_statusText = tr("正在准备索引...");
    updateResultArea();
    updateStatusLine();
    if (!m_ensureRequested) {
        m_ensureRequested = true;
        QMetaObject::invokeMethod(m_indexService, "ensureIndex", Qt::QueuedConnection);
    }
}

void QViewQuickSearch::dispatchSearch()
{
    m_pendingSearch = false;
    const QString q = m_currentQuery.trimmed();
    if (q.isEmpty()) {
        setSearching(false);
        return;
    }
    if (m_searchWorker) {
        m_searchWorker->setLatestGeneration(m_generation + 1);
        seek::SearchRunState::instance().requestCancel();
    }
    ++m_generation;
    m_searchClock.start();
    const bool posted = m_searchWorker
                        && QMetaObject::invokeMethod(m_searchWorker, "search", Qt::QueuedConnection, Q_ARG(QString, q),
                                                     Q_ARG(QString, QString()), Q_ARG(int, kSearchLimit),
                                                     Q_ARG(qulonglong, m_generation));
    if (!posted) {
        setSearching(false);
        return;
    }
    qCDebug(lcSearchApp) << "search dispatched:" << q << "generation" << m_generation;
    setSearching(true);
    m_statusText = tr("正在搜索中…");
    m_result.reset();
    if (m_indexService)
        m_indexService->setDeferCatalogRemap(true);
    updateResultArea();
    updateStatusLine();
}

void QViewQuickSearch::cancelSearch()
{
    if (!m_ensureRequested) {
        ++m_generation;
        if (m_searchWorker) {
            m_searchWorker->setLatestGeneration(m_generation);
            seek::SearchRunState::instance().requestCancel();
        }
        return;
    }
    m_pendingSearch = false;
    m_preparing = false;
    if (m_searching) {
        m_searching = false;
        m_queryEdit->setEnabled(true);
        requestCompactGeometry();
        updateResultArea();
        updateStatusLine();
    }
}

void QViewQuickSearch::onSearchFinished(SearchResultDataPtr data, qlonglong elapsedMs, qulonglong generation)
{
    if (generation != m_generation)
        return;
    auto becomeIdle = [this] {
        setSearching(false);
        m_statusText.clear();
        updateResultArea();
        updateStatusLine();
    };
    if (isQueryEmpty())
        return becomeIdle();
    if (!data)
        data = std::make_shared<SearchResultData>();
    if (data->cancelled)
        return becomeIdle();
    if (data->catalogEpoch != 0 && data->catalogEpoch != m_database->layoutGeneration.load()) {
        becomeIdle();
        if (!m_searching && !m_ensureRequested)
            startSearch();
        return;
    }
    m_result = data;
    if (m_indexService)
        m_indexService->setDeferCatalogRemap(true);
    qCDebug(lcSearchApp) << "search finished:" << m_currentQuery << data->totalCount << "matches in" << elapsedMs
                         << "ms, shown after" << m_searchClock.elapsed() << "ms";
    becomeIdle();
    requestCompactGeometry();
}

void QViewQuickSearch::onIndexStatusChanged(const QString &text)
{
    if ((!m_searching && !m_preparing && !m_indexReady) || text.isEmpty())
        return;
    if (m_searching || m_preparing) {
        m_statusText = text;
        updateStatusLine();
    }
}

void QViewQuickSearch::onIndexReady(bool success, const QString &error)
{
    if (m_shutDown)
        return;
    m_preparing = false;
    m_ensureRequested = false;
    if (success) {
        m_indexReady = true;
        if (!m_monitorsStarted) {
            m_monitorsStarted = true;
            QMetaObject::invokeMethod(m_indexService, "startBackgroundMonitor", Qt::QueuedConnection);
        }
        qCInfo(lcSearchApp).noquote() << "index ready" << (error.isEmpty() ? QString() : error);
        m_currentQuery = queryText();
        if (!m_currentQuery.isEmpty()) {
            m_pendingSearch = true;
            dispatchSearch();
        } else {
            m_pendingSearch = false;
            setSearching(false);
            m_statusText.clear();
            updateResultArea();
            updateStatusLine();
        }
        return;
    }
    m_pendingSearch = false;
    setSearching(false);
    m_statusText.clear();
    updateResultArea();
    updateStatusLine();
    qCWarning(lcSearchApp).noquote() << "index failed:" << error;
    if (!error.isEmpty() && !QSettingManager::instance()->silentInit())
        MessageDialog::showMessage(window(), error, tr("索引失败"), 0x10, tr("确定"));
}

void QViewQuickSearch::onCatalogEpochChanged(qulonglong epoch)
{
    if (m_shutDown || !m_result || m_result->catalogEpoch == 0 || m_result->catalogEpoch == epoch)
        return;
    if (!isQueryEmpty() && m_indexReady && !m_searching && !m_ensureRequested) {
        startSearch();
        return;
    }
    clearResult();
    updateResultArea();
    updateStatusLine();
    requestCompactGeometry();
}

void QViewQuickSearch::onViewModeChanged(int index)
{
    if (isBusy())
        return;
    const int mode = index != 0 ? 1 : 0;
    if (mode != m_viewMode) {
        m_viewMode = mode;
        QSettingManager::instance()->setSearchShowMode(mode);
        updateSwitch();
    }
    emit sigViewModeChanged(mode);
    requestCompactGeometry();
}

void QViewQuickSearch::applyKeyword(const QString &text)
{
    if (!m_queryEdit)
        return;
    const QString t = text.trimmed();
    m_debounceTimer->stop();
    {
        const QSignalBlocker blocker(m_queryEdit);
        m_queryEdit->setText(t);
    }
    m_queryEdit->setFocus();
    m_queryEdit->selectAll();
    if (!t.isEmpty()) {
        startSearch();
        return;
    }
    m_pendingSearch = false;
    m_currentQuery.clear();
    cancelSearch();
    m_statusText.clear();
    setSearching(false);
    clearResult();
    updateResultArea();
    updateStatusLine();
    requestCompactGeometry();
}

void QViewQuickSearch::beginSilentIndex()
{
    if (m_shutDown || !m_indexService || m_indexReady || m_ensureRequested)
        return;
    m_preparing = true;
    m_ensureRequested = true;
    m_statusText = tr("正在准备索引...");
    updateResultArea();
    updateStatusLine();
    QMetaObject::invokeMethod(m_indexService, "ensureIndex", Qt::QueuedConnection);
}

void QViewQuickSearch::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    if (!m_queryEdit->isEnabled())
        m_queryEdit->setEnabled(true);
    updateSwitch();
    requestCompactGeometry();
}

void QViewQuickSearch::clearResult()
{
    m_result.reset();
    releaseCatalogueIds();
}

void QViewQuickSearch::releaseCatalogueIds()
{
    // No ids are held any more: maintenance may renumber them again.
    if (!m_indexService)
        return;
    m_indexService->setDeferCatalogRemap(false);
    m_indexService->scheduleIdleSearchIndexRebuild();
}

void QViewQuickSearch::updateStatusLine()
{
    const bool busy = m_searching || m_preparing;
    if (!busy) {
        m_statusRow->hide();
        return;
    }
    QString text = m_statusText;
    if (text.isEmpty())
        text = m_preparing ? tr("正在建立索引…") : tr("正在搜索中…");
    const bool saving = text.contains(QStringLiteral("保存"));
    const QString color = saving ? QStringLiteral("#7c4dff")
                                 : (m_preparing ? QStringLiteral("#4a6cf7") : QStringLiteral("#c67a00"));
    m_statusLabel->setText(text);
    m_statusLabel->setStyleSheet(QStringLiteral("font-size:12px;color:%1;background:transparent;").arg(color));
    m_statusRow->show();
}

void QViewQuickSearch::updateResultArea()
{
    if (isQueryEmpty()) {
        m_resultArea->setText(tr("输入文件名开始搜索"));
        return;
    }
    if (isBusy() || !m_result) {
        m_resultArea->setText(isBusy() ? QString() : tr("按 Enter 开始搜索"));
        return;
    }
    if (m_result->totalCount == 0) {
        m_resultArea->setText(tr("没有找到与“%1”匹配的文件").arg(m_currentQuery));
        return;
    }
    QStringList lines{tr("找到 %1 个结果").arg(m_result->totalCount)};
    if (m_result->mode == SearchResultData::IdList && m_result->ids) {
        std::lock_guard<std::mutex> lock(m_database->catalogueMutex);
        const std::size_t shown = std::min<std::size_t>(m_result->ids->size(), kShownPaths);
        for (std::size_t i = 0; i < shown; ++i)
            lines << QString::fromStdString(m_database->recordPath(m_result->ids->at(i)));
    }
    m_resultArea->setText(lines.join(QLatin1Char('\n')));
}

void QViewQuickSearch::updateSwitch()
{
    if (!m_compactButton)
        return;
    m_compactButton->setButtonStyle(m_viewMode == 0 ? QPushButtonKx::StylePrimary : QPushButtonKx::StyleOutlineSoft);
    m_detailButton->setButtonStyle(m_viewMode == 1 ? QPushButtonKx::StylePrimary : QPushButtonKx::StyleOutlineSoft);
    m_compactButton->setEnabled(!isBusy());
    m_detailButton->setEnabled(!isBusy());
}

int QViewQuickSearch::compactContentHeight() const
{
    int height = m_topArea->layout() ? m_topArea->layout()->sizeHint().height() : m_topArea->sizeHint().height();
    if (isQueryEmpty())
        height += kEmptyListHeight;
    else
        height += std::max(kMinimumStateHeight, m_resultArea->heightForWidth(std::max(width(), 640)));
    height += 1;
    height += m_bottomBar->height() > 0 ? m_bottomBar->height() : kBottomBarHeight;
    return height;
}

void QViewQuickSearch::refreshFlatList()
{
    m_resultArea->updateGeometry();
}

void QViewQuickSearch::setCompactWindow(bool compact)
{
    if (m_compactWindow == compact)
        return;
    m_compactWindow = compact;
    requestFlatLayout();
}

void QViewQuickSearch::requestFlatLayout()
{
    refreshFlatList();
}

void QViewQuickSearch::requestCompactGeometry()
{
    if (m_compactRequestPosted)
        return;
    m_compactRequestPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_compactRequestPosted = false;
        emit sigCompactGeometryNeeded();
    });
}

bool QViewQuickSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            window()->hide();
            return true;
        }
        if (watched == m_queryEdit && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (!isQueryEmpty())
                startSearch();
            return true;
        }
    }
    return QRoundWidget::eventFilter(watched, event);
}

void QViewQuickSearch::showEvent(QShowEvent *event)
{
    QRoundWidget::showEvent(event);
    m_queryEdit->setFocus();
    m_queryEdit->selectAll();
}

bool QViewQuickSearch::stopThread(QThread *thread, int waitMs, const char *warning)
{
    if (!thread)
        return true;
    thread->quit();
    if (thread->wait(static_cast<unsigned long>(waitMs)))
        return true;
    qCWarning(lcSearchApp, "%s", warning);
    // Deleting a running thread would end the process: leave it running.
    thread->setParent(nullptr);
    return false;
}

void QViewQuickSearch::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_debounceTimer->stop();
    cancelSearch();
    seek::cancelRunningSearchAndWait();
    if (m_indexService) {
        m_indexService->stopMonitors();
        m_database->rebuildCancel.store(1);
        m_indexService->saveIndexIfDirty();
    }
    const bool indexStopped =
        stopThread(m_indexThread, 15000, "QViewQuickSearch: index thread did not finish within 15s");
    const bool searchStopped =
        stopThread(m_searchThread, 5000, "QViewQuickSearch: search thread did not finish within 5s");
    m_indexThread = nullptr;
    m_searchThread = nullptr;
    m_indexService = nullptr;
    m_searchWorker = nullptr;
    m_result.reset();
    // A worker left running still reads the catalogue: it stays alive with it.
    if (!indexStopped || !searchStopped)
        (void)m_database.release();
}

} // namespace searchapp
