/*
 * Ties a custom partition's card to its organise folder. start() connects to the monitor and
 * registers the folder; from then on listingChanged passes filtered rows to the card, while
 * rootInvalid empties the card and brings up the warning page. Both ignore reports for a folder
 * other than the one the settings name at that moment. stop() undoes the registration with the
 * same string that start() stored. buildPage must run before applyColors has any effect.
 */
#include "cards/QCardCustomFolderState.h"
#include "cards/CardsLog.h"

#include "cards/QCardContext.h"
#include "core/CardTypes.h"
#include "core/QDeskSettingManger.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "widgets/SvgTint.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QColor kBannerRed(180, 35, 24);
const QColor kPathRed(145, 43, 31, 230);

QLabel *wrappedLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

} // namespace

QCardCustomFolderState::QCardCustomFolderState(QCardContext &card, const QDeskSettingManger &settings,
                                               Callbacks callbacks)
    : m_card(card)
    , m_settings(settings)
    , m_callbacks(std::move(callbacks))
{}

// The page belongs to `parent` and its parts to the page. Text colours and the icon's picture are
// missing until applyColors runs, and the path text until showRootInvalid fills it.
QWidget *QCardCustomFolderState::buildPage(QWidget *parent, QObject *eventFilter)
{
    auto *page = new QWidget(parent);
    m_banner = new QWidget(page);
    // applyColors selects the banner by this name, so both strings must change together.
    m_banner->setObjectName(QStringLiteral("customRootInvalidBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_icon = new QLabel(m_banner);
    m_icon->setFixedSize(18, 18);
    m_icon->setScaledContents(true);
    m_titleLabel = new QLabel(tr("整理目录不可用"), m_banner);
    m_pathLabel = wrappedLabel(m_banner);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_pathLabel);
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(12, 10, 12, 10);
    bannerLayout->setSpacing(10);
    bannerLayout->addWidget(m_icon, 0, Qt::AlignVCenter);
    bannerLayout->addLayout(texts, 1);

    m_hintLabel = wrappedLabel(page);
    m_hintLabel->setText(tr("请检查文件夹是否已移动或删除，或在分区菜单中更改整理目录。"));
    m_hintLabel->setAlignment(Qt::AlignCenter);
    auto *hint = new QVBoxLayout;
    hint->setContentsMargins(16, 0, 16, 0);
    hint->addStretch();
    hint->addWidget(m_hintLabel);
    hint->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_banner);
    layout->addLayout(hint, 1);
    for (QObject *o :
         {static_cast<QObject *>(page), static_cast<QObject *>(m_banner), static_cast<QObject *>(m_hintLabel)})
        o->installEventFilter(eventFilter);
    return page;
}

void QCardCustomFolderState::applyColors(const QString &textStyle)
{
    if (!m_banner)
        return;
    m_hintLabel->setStyleSheet(textStyle);
    m_titleLabel->setStyleSheet(QStringLiteral("color:%1;font-size:13px;font-weight:600;background:transparent;")
                                    .arg(kBannerRed.name(QColor::HexRgb)));
    m_pathLabel->setStyleSheet(
        QStringLiteral("color:%1;font-size:11px;background:transparent;").arg(kPathRed.name(QColor::HexArgb)));
    // The id selector confines the background to the banner; without it the labels inside would
    // inherit the tint.
    m_banner->setStyleSheet(
        QStringLiteral("#customRootInvalidBanner{background:rgba(255,59,48,0.14);border:none;}"));
    m_icon->setPixmap(
        tintedSvgPixmapSquare(QStringLiteral(":/Img/res/colorsvg/icon-warning.svg"), kBannerRed, 18));
}

// Read from the settings on every call, so once the organise folder changes, late reports about
// the former one no longer match.
QString QCardCustomFolderState::normalizedOrganizeDir() const
{
    return normalizeDirPath(m_settings.customs().organizeDir);
}

// Works before the page is built, in which case just the flag and the callback take effect. The
// card's rows stay as they are here; rootInvalid clears them separately.
void QCardCustomFolderState::showRootInvalid()
{
    m_unavailable = true;
    if (m_pathLabel) {
        const QString dir = m_settings.customs().organizeDir;
        const QString text = dir.isEmpty() ? tr("未设置整理目录")
                                           : tr("%1 — 路径不存在或无权访问").arg(QDir::toNativeSeparators(dir));
        m_pathLabel->setText(text);
        m_pathLabel->setToolTip(text);
    }
    m_callbacks.showUnavailablePage();
}

// May be called repeatedly: the unique connections keep a report from arriving twice, and a folder
// that is already registered is not added again.
CustomRootMonitorService *QCardCustomFolderState::start()
{
    CustomRootMonitorService *monitor = m_callbacks.rootMonitor ? m_callbacks.rootMonitor() : nullptr;
    if (!monitor)
        return nullptr;
    m_monitor = monitor;
    // Connected before addRoot, so a report sent while the folder is being added is not missed.
    connect(monitor, &CustomRootMonitorService::sigListingChanged, this, &QCardCustomFolderState::listingChanged,
            Qt::UniqueConnection);
    connect(monitor, &CustomRootMonitorService::sigRootInvalid, this, &QCardCustomFolderState::rootInvalid,
            Qt::UniqueConnection);
    const QString dir = m_settings.customs().organizeDir;
    if (dir.isEmpty()) {
        showRootInvalid();
    } else if (dir != m_customRoot) {
        // Kept as the settings spell it, not normalised, because stop() hands this same string to
        // removeRoot.
        m_customRoot = dir;
        monitor->addRoot(dir);
        m_unavailable = false;
    }
    return monitor;
}

void QCardCustomFolderState::stop()
{
    if (m_card.cardType() != CardFilterCustom || !m_monitor)
        return;
    disconnect(m_monitor, &CustomRootMonitorService::sigListingChanged, this,
               &QCardCustomFolderState::listingChanged);
    disconnect(m_monitor, &CustomRootMonitorService::sigRootInvalid, this, &QCardCustomFolderState::rootInvalid);
    if (!m_customRoot.isEmpty()) {
        // The copy is needed because the member is emptied first; a nested stop() then finds
        // nothing left to remove.
        const QString old = m_customRoot;
        m_customRoot.clear();
        m_monitor->removeRoot(old);
    }
}

void QCardCustomFolderState::listingChanged(QString rootNorm, QList<QFileData> list)
{
    if (m_card.isTornDown() || m_card.cardType() != CardFilterCustom || normalizedOrganizeDir() != rootNorm)
        return;
    // An empty listing also ends the unavailable state: an empty folder is still a reachable one.
    // The flag changes before the callback, which can therefore rely on isUnavailable().
    m_unavailable = false;
    QList<QFileData> accepted;
    accepted.reserve(list.size());
    for (const QFileData &item : qAsConst(list)) {
        if (m_card.belongsToCard(item))
            accepted.append(item);
    }
    m_callbacks.applyListing(accepted);
}

void QCardCustomFolderState::rootInvalid(QString rootNorm)
{
    if (m_card.isTornDown() || m_card.cardType() != CardFilterCustom || normalizedOrganizeDir() != rootNorm)
        return;
    if (m_monitor)
        m_monitor->markRootInvalid(rootNorm);
    qCDebug(lcCards) << "organise folder unavailable:" << rootNorm;
    // The flag is set before the empty listing goes out, so the card can tell a lost folder from
    // one that is merely empty.
    showRootInvalid();
    m_callbacks.applyListing({});
}
