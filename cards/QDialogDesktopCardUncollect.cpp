// The uncategorised card: its title with the item count, its automatic
// placement when it pops up, how the program learns that the user placed it,
// and the one-time tip.
#include "cards/QDialogDesktopCard.h"

#include "cards/views/QCardHost.h"
#include "cards/views/QCardTitleBar.h"
#include "core/CardTypes.h"
#include "core/QSettingManager.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {
constexpr int kMinimumWidth = 256;
constexpr int kMinimumHeight = 300;
constexpr int kTipMs = 4000;
constexpr int kTipBottomGap = 47;
} // namespace

QString QDialogDesktopCard::uncategorisedTipText()
{
    return tr("新文件已放入「桌面 · 未分类」· 可在分区菜单一键整理");
}

void QDialogDesktopCard::updateUncategorisedTitle()
{
    if (cardType() != CardFilterUncollected || !m_titleBar)
        return;
    m_titleBar->setTitle(tr("桌面 · 未分类 · %1").arg(m_rows.size()));
}

void QDialogDesktopCard::placeUncategorisedCard()
{
    QSettingManager *settings = QSettingManager::instance();
    if (cardType() != CardFilterUncollected || settings->uncollectPosCustomized() || deskSettings().fixed())
        return;
    QSize size = geometry().size() - QSize(16, 16);
    if (size.width() < kMinimumWidth || size.height() < kMinimumHeight)
        size = deskSettings().size();
    size = size.expandedTo(QSize(kMinimumWidth, kMinimumHeight));
    QCardHost *host = QCardHost::parentHost(this);
    const QRect place = host ? host->findFreeCardRect(size, this) : QRect();
    if (!place.isValid())
        return;
    m_placingWindow = true;
    setCardGeometry(QRect(place.topLeft(), size + QSize(16, 16)), false);
    deskSettings().setPos(place.topLeft());
    m_placingWindow = false;
}

void QDialogDesktopCard::slotUncollectWindowPosChanged(QPoint)
{
    // The window helper reports every move 120 ms after it happened, the
    // card's own placement too: only a move that ended a title drag is the
    // user's.
    const bool userMove = m_userMovedWindow;
    m_userMovedWindow = false;
    if (m_tornDown || cardType() != CardFilterUncollected || m_placingWindow || m_initialLoad || !isVisible()
        || !userMove)
        return;
    QSettingManager *settings = QSettingManager::instance();
    if (!settings->uncollectPosCustomized())
        settings->setUncollectPosCustomized(true);
}

void QDialogDesktopCard::showUncategorisedTip()
{
    QSettingManager *settings = QSettingManager::instance();
    if (cardType() != CardFilterUncollected || settings->uncollectTipShown())
        return;
    const QString text = uncategorisedTipText();
    const QSize size = QTooltipsEx::measureText(2, text);
    const QScreen *screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect();
    if (!area.isValid() && screen)
        area = screen->geometry();
    const int x = area.left() + (area.width() - size.width()) / 2;
    const int y = std::max(area.top(), area.bottom() - size.height() - kTipBottomGap);
    QTooltipsEx::showText(text, QPoint(x, y), QMargins(), kTipMs, 2);
    settings->setUncollectTipShown(true);
}
