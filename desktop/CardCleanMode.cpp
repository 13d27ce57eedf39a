/*
 * Moves the desktop cards out of the way and back again. enter() records each visible card's
 * rectangle in m_saved before parking it, and leave() replays that list, so the two depend on the
 * same m_saved and m_on. Neither direction starts while a visible card animates, unless leave() is
 * forced. After unpinning, a timer keeps retrying until the cards rest, then enters again.
 */
#include "CardCleanMode.h"

#include "cards/views/QDialogSkinBase.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QTimer>

#include <algorithm>

CardCleanMode::CardCleanMode(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{}

QString CardCleanMode::tipText()
{
    return tr("分区已收到屏幕边缘 · 再次双击桌面空白可恢复显示");
}

QHash<QDialogSkinBase *, QRect> CardCleanMode::savedGeometries() const
{
    QHash<QDialogSkinBase *, QRect> out;
    for (const Saved &s : m_saved) {
        if (s.card)
            out.insert(s.card, s.rect);
    }
    return out;
}

bool CardCleanMode::anyCardAnimating() const
{
    const QList<QDialogSkinBase *> cards = m_host.cards();
    // Hidden cards are not counted, so an animation on one cannot block the double click.
    return std::any_of(cards.begin(), cards.end(),
                       [](const QDialogSkinBase *c) { return c->isVisible() && c->isAnimating(); });
}

void CardCleanMode::handleDesktopDoubleClick()
{
    if (anyCardAnimating())
        return;
    if (m_on)
        leave(false);
    else
        enter();
}

void CardCleanMode::enter()
{
    const QList<QDialogSkinBase *> cards = m_host.cards();
    // Drag state is cleared on hidden cards too, and before the checks below, so it happens even
    // when clean mode is then refused.
    for (QDialogSkinBase *card : cards) {
        if (card->helper())
            card->helper()->resetDragState();
    }
    if (m_on || !m_host.canUse() || anyCardAnimating())
        return;
    m_saved.clear();
    m_on = true;
    for (QDialogSkinBase *card : cards) {
        if (!card->isVisible())
            continue;
        // Saved and flagged even when the card is skipped below, because leave() clears the flag
        // only on cards in this list.
        m_saved.append(Saved{card, card->normalGeometry()});
        card->setInCleanMode(true);
        const QRect g = card->geometry();
        // A card already folded or only a few pixels high stays where it is
        // and comes back with the others.
        if (card->isAnimating() || card->isFolded() || g.width() <= 5 || g.height() <= 5)
            continue;
        QRect from, to;
        if (card->edgeParkGeometry(from, to)) {
            card->setRestoreRect(g);
            card->startGeometryAnimation(from, to);
        }
    }
    showTip();
    QLogWorker::logEvent(102013, QStringLiteral("进入清爽模式"));
}

void CardCleanMode::leave(bool force)
{
    if (!m_on && m_saved.isEmpty())
        return;
    if (!force && anyCardAnimating())
        return;
    m_on = false;
    for (const Saved &s : m_saved) {
        QDialogSkinBase *card = s.card;
        if (!card)
            continue;
        card->setInCleanMode(false);
        // Being forced matters only for a card in mid-animation, which jumps to its rectangle; a
        // resting card still glides back.
        if (force && card->isAnimating()) {
            card->setCardGeometry(s.rect, false);
            card->updateResizeMode();
        } else {
            card->animateToGeometry(s.rect);
        }
    }
    m_saved.clear();
    QLogWorker::logEvent(102014, QStringLiteral("退出清爽模式"));
}

void CardCleanMode::resumeAfterUnpin()
{
    // Tested again on each retry, so a new pin or forgetBeforePin() ends the chain of timers.
    if (!m_beforePin || m_host.pinned())
        return;
    // captureRunning may be left empty; the other host callbacks are called untested and must be
    // set.
    if ((m_host.captureRunning && m_host.captureRunning()) || anyCardAnimating()) {
        QTimer::singleShot(100, this, &CardCleanMode::resumeAfterUnpin);
        return;
    }
    // Cleared before canUse() is asked, so a refusal also uses up the remembered state.
    m_beforePin = false;
    if (m_host.canUse())
        enter();
}

void CardCleanMode::showTip()
{
    QSettingManager *settings = QSettingManager::instance();
    if (settings->cleanHideTipShown())
        return;
    const QMargins margins(18, 11, 18, 11);
    const QString text = tipText();
    const QSize size = QTooltipsEx::measureText(2, text, margins);
    QRect r = screenGeometry(true);
    if (!r.isValid())
        r = screenGeometry(false);
    // Centres the tip: for r from 0 to 1919 and a 400 px tip, x is 1520 / 2 = 760. The max keeps a
    // tip wider than r at its left edge.
    const int x = std::max(r.left(), r.left() + (r.right() - r.left() - size.width() + 1) / 2);
    const int y = std::max(r.top(), r.bottom() - size.height() - 47);
    QTooltipsEx::showText(text, QPoint(x, y), margins, 4000, 2);
    settings->setCleanHideTipShown(true);
}
