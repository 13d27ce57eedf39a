#pragma once

// Clean mode (清爽模式) for the desktop host: a double click on the bare
// desktop parks every card as a 4 px strip at the nearest work-area edge, so
// that the wallpaper is free, and a second one brings every card back to
// where it was.
//
// The host owns one CardCleanMode and tells it what it needs through
// CardCleanMode::Host: its cards, whether clean mode may be used now
// (Desktop/Enable and Desktop/DoubleClickHidePartitions on, the host attached
// and visible), whether it is pinned on top and whether a desktop capture
// runs. The host calls handleDesktopDoubleClick from its double-click
// handler on the bare desktop, leave(true) when it pins, is switched off,
// quits or the screens change, and resumeAfterUnpin after unpinning;
// forgetBeforePin when the organiser or the double-click setting goes off.
//
// While clean mode is on, the cards it holds are flagged (isInCleanMode) so
// that they neither fold, snap nor save their strips as positions. GUI
// thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVector>

#include <functional>

class QDialogSkinBase;

class CardCleanMode : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        std::function<QList<QDialogSkinBase *>()> cards;
        std::function<bool()> canUse;
        std::function<bool()> pinned;
        std::function<bool()> captureRunning;
    };

    explicit CardCleanMode(Host host, QObject *parent = nullptr);

    bool isOn() const { return m_on; }
    // Each held card's rectangle to return to (host coordinates).
    QHash<QDialogSkinBase *, QRect> savedGeometries() const;

    // The double click on the bare desktop: nothing while a card animates,
    // else enter when off and leave when on. The click is consumed either way.
    void handleDesktopDoubleClick();
    void enter();
    // Brings the cards back; unforced it waits for no card to animate,
    // forced a card still animating is put back at once.
    void leave(bool force);
    bool anyCardAnimating() const;

    // Pinning remembers clean mode; unpinning re-enters it. Switching the
    // organiser or the double-click setting off forgets it.
    void rememberBeforePin() { m_beforePin = m_beforePin || m_on; }
    void forgetBeforePin() { m_beforePin = false; }
    bool isRememberedBeforePin() const { return m_beforePin; }
    void resumeAfterUnpin();

    static QString tipText();

private:
    void showTip();

    Host m_host;
    bool m_on = false;
    bool m_beforePin = false;
    struct Saved
    {
        QPointer<QDialogSkinBase> card; // cards deleted meanwhile are skipped
        QRect rect;
    };
    QVector<Saved> m_saved;
};
