#pragma once

// Card snapping for the desktop host: the host's snapCardGeometry and
// hideSnapGuides (QCardHost) hand their work to one CardSnapper. It checks
// whether the card may snap at all (not while Alt is held, a name is being
// edited in the card, a popup is open, clean mode holds the cards, or the
// card is hidden, collapsed, folded or animating), computes the snap against
// the other visible cards (CardSnapGeometry.h), shows the guide lines and,
// when a drag starts snapping, the tip that Alt suspends it.
//
// It keeps the last step's result as the snap state of one card, so that a
// snap stays sticky from step to step, until that card's drag ends. GUI
// thread only; it owns its four guide windows.

#include "desktop/CardSnapGeometry.h"

#include <QList>
#include <QPointer>
#include <QRect>

#include <array>
#include <memory>

class CardSnapGuide;
class QDialogSkinBase;

class CardSnapper
{
public:
    CardSnapper();
    ~CardSnapper();
    CardSnapper(const CardSnapper &) = delete;
    CardSnapper &operator=(const CardSnapper &) = delete;

    // `cards`: every card of the host; `hostVisible` and `cleanMode` the
    // host's state. Returns the empty result when the card does not snap.
    SnapResult snapCardGeometry(QDialogSkinBase *card, const QRect &proposed, int edges,
                                const QList<QDialogSkinBase *> &cards, bool hostVisible, bool cleanMode);
    // Hides the guides and forgets the snap state when they belong to `card`.
    void hideSnapGuides(QDialogSkinBase *card);

    const SnapResult &state() const { return m_state; }
    QDialogSkinBase *snapCard() const;
    // Guide window i (0..3); null until first used.
    CardSnapGuide *guide(int i) const;

    static QString altTipText();

private:
    bool mayNotSnap(QDialogSkinBase *card, const QList<QDialogSkinBase *> &cards, bool hostVisible,
                    bool cleanMode) const;
    void showGuides(const SnapResult &result, const QRect &workArea);
    void showAltTip(const QRect &workArea);

    SnapResult m_state;
    QPointer<QDialogSkinBase> m_snapCard;
    std::array<std::unique_ptr<CardSnapGuide>, 4> m_guides;
};
