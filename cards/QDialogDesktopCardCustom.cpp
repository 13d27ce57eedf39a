// A custom partition's card: following its organise folder through the
// custom root monitor, the listing as rows, and the page that says the
// folder is unavailable; the colours of the state pages.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "core/CardTypes.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/QDesktopManager.h"
#include "widgets/SvgTint.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Keeps a card's rows in step with one organise folder and swaps in a warning page when that
// folder cannot be used. Starting registers the folder with the shared monitor; its signals then
// pass a check on card type and folder before they reach applyListing, which reuses rows by path.
// m_customRoot remembers the exact string registered, so that stopping removes the same one, while
// signals are matched on the normalised form. The warning page has to be built before its texts
// and colours can be set; until then those steps are skipped.
const QColor kBannerRed(180, 35, 24);
// The fourth value is alpha, so this colour must be written as HexArgb: it becomes #e6912b1f,
// while HexRgb would drop the e6 and make the text fully opaque.
const QColor kPathRed(145, 43, 31, 230);

QLabel *wrappedLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

} // namespace

// The page is a child of m_body, which must exist by now, and Qt deletes it with that parent. The
// caller still has to place it in the stack at PageUnavailable, the index used to raise it.
QWidget *QDialogDesktopCard::buildRootInvalidPage()
{
    auto *page = new QWidget(m_body);
    m_rootBanner = new QWidget(page);
    // The style sheet in applyStatePageColors selects the banner by this name. Change both
    // together, or the background is no longer applied; the selector also keeps that rule off the
    // child labels.
    m_rootBanner->setObjectName(QStringLiteral("customRootInvalidBanner"));
    m_rootBanner->setAttribute(Qt::WA_StyledBackground);
    m_rootIcon = new QLabel(m_rootBanner);
    m_rootIcon->setFixedSize(18, 18);
    m_rootIcon->setScaledContents(true);
    m_rootTitleLabel = new QLabel(tr("整理目录不可用"), m_rootBanner);
    m_rootPathLabel = wrappedLabel(m_rootBanner);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_rootTitleLabel);
    texts->addWidget(m_rootPathLabel);
    auto *bannerLayout = new QHBoxLayout(m_rootBanner);
    bannerLayout->setContentsMargins(12, 10, 12, 10);
    bannerLayout->setSpacing(10);
    bannerLayout->addWidget(m_rootIcon, 0, Qt::AlignVCenter);
    bannerLayout->addLayout(texts, 1);

    m_rootHintLabel = wrappedLabel(page);
    m_rootHintLabel->setText(tr("请检查文件夹是否已移动或删除，或在分区菜单中更改整理目录。"));
    m_rootHintLabel->setAlignment(Qt::AlignCenter);
    auto *hint = new QVBoxLayout;
    hint->setContentsMargins(16, 0, 16, 0);
    // Equal stretches above and below keep the hint vertically centred in the space the banner
    // leaves.
    hint->addStretch();
    hint->addWidget(m_rootHintLabel);
    hint->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_rootBanner);
    layout->addLayout(hint, 1);
    // The casts give the braced list one element type; with mixed pointer types the loop would not
    // compile. Events of these three widgets then pass through the card's eventFilter first.
    for (QObject *o : {static_cast<QObject *>(page), static_cast<QObject *>(m_rootBanner),
                       static_cast<QObject *>(m_rootHintLabel)})
        o->installEventFilter(this);
    return page;
}

void QDialogDesktopCard::applyStatePageColors()
{
    const QString secondary =
        QSkinManager::cardPaletteForSkin(skinId()).color(CardPalette::TextSecondary).name(QColor::HexArgb);
    const QString textStyle = QStringLiteral("color:%1;font-size:12px;background:transparent;").arg(secondary);
    m_emptyLabel->setStyleSheet(textStyle);
    // The empty label is styled even when the warning page has not been built. The banner stands
    // for the whole page here, because its labels and icon are created in the same method.
    if (!m_rootBanner)
        return;
    m_rootHintLabel->setStyleSheet(textStyle);
    m_rootTitleLabel->setStyleSheet(QStringLiteral("color:%1;font-size:13px;font-weight:600;background:transparent;")
                                        .arg(kBannerRed.name(QColor::HexRgb)));
    m_rootPathLabel->setStyleSheet(
        QStringLiteral("color:%1;font-size:11px;background:transparent;").arg(kPathRed.name(QColor::HexArgb)));
    m_rootBanner->setStyleSheet(
        QStringLiteral("#customRootInvalidBanner{background:rgba(255,59,48,0.14);border:none;}"));
    m_rootIcon->setPixmap(tintedSvgPixmapSquare(QStringLiteral(":/Img/res/colorsvg/icon-warning.svg"), kBannerRed, 18));
}

QString QDialogDesktopCard::normalizedOrganizeDir() const
{
    return normalizeDirPath(deskSettings().customs().organizeDir);
}

// The flag is set before the page is touched, so it holds even when the path label does not exist
// yet. An unset folder gets its own text, since there is no path to show.
void QDialogDesktopCard::showRootInvalid()
{
    m_organiseDirUnavailable = true;
    if (m_rootPathLabel) {
        const QString dir = deskSettings().customs().organizeDir;
        const QString text = dir.isEmpty() ? tr("未设置整理目录")
                                           : tr("%1 — 路径不存在或无权访问").arg(QDir::toNativeSeparators(dir));
        m_rootPathLabel->setText(text);
        m_rootPathLabel->setToolTip(text);
    }
    applyStatePageColors();
    m_body->setCurrentIndex(PageUnavailable);
}

CustomRootMonitorService *QDialogDesktopCard::startCustomRootMonitor()
{
    CustomRootMonitorService *monitor = QDesktopManager::instance()->customRootMonitor();
    if (!monitor)
        return nullptr;
    m_rootMonitor = monitor;
    // Unique connections let this method run again without each signal arriving twice. Qt can only
    // detect such duplicates for member functions, so replacing the slots with lambdas would lose
    // this.
    connect(monitor, &CustomRootMonitorService::sigListingChanged, this,
            &QDialogDesktopCard::slotCustomListingChanged, Qt::UniqueConnection);
    connect(monitor, &CustomRootMonitorService::sigRootInvalid, this, &QDialogDesktopCard::slotCustomRootInvalid,
            Qt::UniqueConnection);
    const QString dir = deskSettings().customs().organizeDir;
    if (dir.isEmpty()) {
        showRootInvalid();
    } else if (dir != m_customRoot) {
        // Only a changed setting is registered; a repeated start with the same folder leaves both
        // the registration and the unavailable flag alone. The old name is overwritten here, so
        // stop the monitor before switching folders, while it can still be removed.
        m_customRoot = dir;
        monitor->addRoot(dir);
        m_organiseDirUnavailable = false;
    }
    return monitor;
}

void QDialogDesktopCard::stopCustomRootMonitor()
{
    // Stopping relies on the card still having its custom type, so it has to happen before the
    // type changes. A null monitor means there is nothing to undo.
    if (cardType() != CardFilterCustom || !m_rootMonitor)
        return;
    disconnect(m_rootMonitor, &CustomRootMonitorService::sigListingChanged, this,
               &QDialogDesktopCard::slotCustomListingChanged);
    disconnect(m_rootMonitor, &CustomRootMonitorService::sigRootInvalid, this,
               &QDialogDesktopCard::slotCustomRootInvalid);
    if (!m_customRoot.isEmpty()) {
        // The name is cleared before the root is removed, so a second stop removes nothing, and a
        // later start with the same folder sees a difference and registers it again.
        const QString old = m_customRoot;
        m_customRoot.clear();
        m_rootMonitor->removeRoot(old);
    }
}

void QDialogDesktopCard::slotCustomListingChanged(QString rootNorm, QList<QFileData> list)
{
    // A listing for a previous folder can still arrive after the setting changed; comparing
    // normalised paths drops it instead of filling the card with foreign items.
    if (m_tornDown || cardType() != CardFilterCustom || normalizedOrganizeDir() != rootNorm)
        return;
    m_organiseDirUnavailable = false;
    QList<QFileData> accepted;
    accepted.reserve(list.size());
    for (const QFileData &item : qAsConst(list)) {
        if (belongsToCard(item))
            accepted.append(item);
    }
    applyListing(accepted);
}

void QDialogDesktopCard::slotCustomRootInvalid(QString rootNorm)
{
    if (m_tornDown || cardType() != CardFilterCustom || normalizedOrganizeDir() != rootNorm)
        return;
    if (m_rootMonitor)
        m_rootMonitor->markRootInvalid(rootNorm);
    qCDebug(lcCards) << "organise folder unavailable:" << rootNorm;
    showRootInvalid();
    // The empty listing removes the remaining rows. It comes after showRootInvalid, so the
    // unavailable flag is already set when applyListing updates the visibility.
    applyListing({});
}

// Rows are matched to the listing by path, so known files keep their row object. With rows A, B, C
// and a listing C, A, D, the result is C and A reused, D new, in listing order; B is left over and
// removed.
void QDialogDesktopCard::applyListing(const QList<QFileData> &list)
{
    if (m_tornDown)
        return;
    // Paths compare exactly, as everywhere in the cards: two names that
    // differ in case are two files here.
    QHash<QString, DesktopFileRow *> current;
    current.reserve(m_rows.size());
    for (DesktopFileRow *row : qAsConst(m_rows))
        current.insert(row->fileData().path, row);
    QList<DesktopFileRow *> rows;
    rows.reserve(list.size());
    for (const QFileData &item : list) {
        // take() also removes the entry, so what remains in the hash afterwards is exactly what
        // the listing no longer holds. It returns null for an unknown path, and for the second
        // occurrence of a repeated one.
        DesktopFileRow *row = current.take(item.path);
        if (row) {
            refreshRowFromItem(row, item);
        } else {
            row = new DesktopFileRow(m_listView, item, DesktopFileRow::Ordinary);
            row->setShowExtension(showExtensionsForType());
        }
        rows.append(row);
    }
    m_rows = rows;
    // The view receives the new list before old rows are removed, so it is no longer showing them
    // from its list when they go.
    m_listView->setRows(m_rows, m_filterText);
    for (DesktopFileRow *row : qAsConst(current))
        removeRow(row);
    updateVisibility();
}
