/*
 * Applies the snap arithmetic to the real cards and shows its outcome. Each call to
 * snapCardGeometry() turns the other usable cards into targets, computes a correction with the
 * help of the last result in m_state, then updates the guides and perhaps the tip. m_snapCard says
 * which card m_state belongs to, so the two are set and reset together. The correction is only
 * returned; moving the card is up to the caller.
 */
#include "CardSnapper.h"

#include "cards/views/QDialogSkinBase.h"
#include "desktop/CardSnapGuide.h"
#include "platform/keystate.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

CardSnapper::CardSnapper() = default;

CardSnapper::~CardSnapper() = default;

QDialogSkinBase *CardSnapper::snapCard() const
{
    return m_snapCard.data();
}

CardSnapGuide *CardSnapper::guide(int i) const
{
    // Null also means that this guide has not been needed yet.
    return (i >= 0 && i < 4) ? m_guides[size_t(i)].get() : nullptr;
}

QString CardSnapper::altTipText()
{
    return QApplication::translate("CardSnapper", "按住 Alt 可临时取消自动吸附");
}

bool CardSnapper::mayNotSnap(QDialogSkinBase *card, const QList<QDialogSkinBase *> &cards, bool hostVisible,
                             bool cleanMode) const
{
    // Alt is read on every step, so pressing it in mid-drag drops the snap at once.
    if (!card || !QGuiApplication::primaryScreen() || platform::isAltKeyDown())
        return true;
    // An item name or the filter text being edited in the card.
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit *>(focus) && card->isAncestorOf(focus))
        return true;
    if (!hostVisible || cleanMode || QApplication::activePopupWidget())
        return true;
    if (!card->isVisible() || !card->deskSettings().expanded() || card->isFolded() || card->isAnimating())
        return true;
    return !cards.contains(card);
}

SnapResult CardSnapper::snapCardGeometry(QDialogSkinBase *card, const QRect &proposed, int edges,
                                         const QList<QDialogSkinBase *> &cards, bool hostVisible, bool cleanMode)
{
    if (mayNotSnap(card, cards, hostVisible, cleanMode)) {
        // Also forgets the last result, so a later snap starts with the small threshold and may
        // show the tip again.
        hideSnapGuides(card);
        return SnapResult();
    }
    if (m_snapCard && m_snapCard != card)
        hideSnapGuides(m_snapCard);
    // A state left behind by a card that is gone is no state at all.
    const SnapResult previous = m_snapCard == card ? m_state : SnapResult();
    m_snapCard = card;

    QVector<SnapTarget> targets;
    for (QDialogSkinBase *other : cards) {
        if (other == card || !other->isVisible() || other->isFolded() || other->isAnimating()
            || other->isInCleanMode())
            continue;
        const QRect frame(other->mapToGlobal(QPoint(0, 0)), other->frameSize());
        // Targets are shrunk here, while proposed is passed as the whole window because the snap
        // functions shrink it themselves.
        targets << SnapTarget{other, frame.adjusted(kSnapMargin, kSnapMargin, -kSnapMargin, -kSnapMargin)};
    }
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The two functions take the work area and the proposed rectangle in opposite order; both are
    // QRect, so a swap would still compile.
    const SnapResult result = edges == 0 ? snapMoveRect(work, proposed, targets, previous)
                                         : snapResizeRect(proposed, work, edges, card->minimumSize(),
                                                          card->maximumSize(), targets, previous);
    showGuides(result, work);
    // The tip appears only when a snap begins, not when one snap turns into another.
    if (result.snaps() && !previous.snaps())
        showAltTip(work);
    m_state = result;
    return result;
}

void CardSnapper::showGuides(const SnapResult &result, const QRect &work)
{
    for (size_t i = 0; i < 4; ++i) {
        // Clipping keeps lines inside the work area; an unused guide is an empty QRect and ends up
        // hidden.
        const QRect g = result.guides[i].intersected(work);
        if (g.isEmpty()) {
            if (m_guides[i])
                m_guides[i]->hide();
            continue;
        }
        if (!m_guides[i])
            m_guides[i] = std::make_unique<CardSnapGuide>();
        if (m_guides[i]->geometry() != g)
            m_guides[i]->setGeometry(g);
        if (m_guides[i]->isHidden())
            m_guides[i]->show();
    }
}

void CardSnapper::showAltTip(const QRect &w)
{
    const QMargins margins(18, 11, 18, 11);
    const QString text = altTipText();
    const QSize size = QTooltipsEx::measureText(2, text, margins);
    const int x = w.left() + (w.right() - w.left() - size.width() + 1) / 2;
    // Leaves 48 free rows under the tip, while the max keeps a tall one from starting above the
    // work area.
    const int y = std::max(w.top(), w.bottom() - size.height() - 47);
    QTooltipsEx::showText(text, QPoint(x, y), margins, 4000, 2);
}

void CardSnapper::hideSnapGuides(QDialogSkinBase *card)
{
    // A call for a card that does not own the current snap leaves the guides alone.
    if (!card || m_snapCard != card)
        return;
    for (auto &g : m_guides) {
        if (g)
            g->hide();
    }
    m_state = SnapResult();
    m_snapCard = nullptr;
}
