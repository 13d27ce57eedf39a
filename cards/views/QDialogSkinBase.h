#pragma once

// The window base of every card on the desktop (the partition cards and the
// to-do card). It owns what all cards share:
//  - the frameless window with its 8 px shadow margin, a child of the
//    desktop host's window (QCardHost) in the host's coordinates;
//  - moving by the title area and resizing by the shadow strips, with
//    snapping to the other cards (the host computes it), the clamp to the
//    work area, and the saving of position and size into the partition file;
//  - the expanded and collapsed layouts and their resize limits;
//  - the geometry animation that folds a card to a 4 px strip at a
//    work-area edge (automatic folding, clean mode) and brings it back;
//  - the background: a blurred crop of the desktop picture under the skin
//    painting, the corner radius and the shadow switch of the settings;
//  - the skin id and its live preview, handed to the subclass through
//    applySkinColors.
//
// Geometry: the window includes the shadow margin; the content is the window
// shrunk by 8 on every side. Generals/size stores the content size,
// Generals/pos the window's top-left in host coordinates. A strip is a window
// exactly 4 px wide or high.
//
// While a card animates, is folded or is held by clean mode, its position
// and size are not saved and it neither folds nor unfolds by itself. All of
// it runs on the GUI thread; deferred steps use single shots whose context
// is the card, so they die with it.

#include "core/QDeskSettingManger.h"
#include "widgets/frameless/QDialogEx.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QStringList>

#include <functional>

class QCardHost;

class QDialogSkinBase : public QDialogEx
{
    Q_OBJECT

public:
    // `parent` is the desktop host; `iniPath` the partition file.
    QDialogSkinBase(const QString &iniPath, QWidget *parent);
    ~QDialogSkinBase() override;

    QDeskSettingManger &deskSettings() { return m_deskSettings; }
    const QDeskSettingManger &deskSettings() const { return m_deskSettings; }

    int skinId() const { return m_skinId; }
    bool isPreviewing() const { return m_previewing; }
    bool isFolded() const { return m_folded; }
    bool isAnimating() const { return m_animating; }
    // The blurred crop of the desktop picture under the card. Made when it
    // is first asked for (by the paint) after a change of the picture or of
    // the geometry, so that a card moved and sized several times before it
    // paints blurs once.
    const QPixmap &blurredBackground() const;

    // Written by the host while clean mode holds the card.
    bool isInCleanMode() const { return m_inCleanMode; }
    void setInCleanMode(bool held) { m_inCleanMode = held; }
    // The window geometry to return to from a strip (written by the host
    // before it parks the card).
    QRect restoreRect() const { return m_restoreRect; }
    void setRestoreRect(const QRect &rect) { m_restoreRect = rect; }

    // --- for the host (clean mode, screen changes) ---------------------------
    // The geometry to restore later: the current one unless the card is a
    // strip, then the restore rectangle when it is valid.
    QRect normalGeometry() const;
    // The strip at the nearest work-area edge (ties go left, top, right,
    // bottom); false when the work area or the geometry is invalid.
    bool edgeParkGeometry(QRect &from, QRect &to) const;
    // Animates the window (220 ms, OutCubic); nothing while animating.
    void startGeometryAnimation(const QRect &from, const QRect &to);
    // Back to `rect` (stored as the restore rectangle); false while
    // animating or for an invalid rect.
    bool animateToGeometry(const QRect &rect);
    // setGeometry without saving through the notifications; with `save` the
    // position is written (the current one when rect is invalid or unchanged).
    virtual void setCardGeometry(const QRect &rect, bool save);
    // Ends any move or resize drag of the card.
    virtual void resetDragState();
    // Minimum size, strips and moving for the expanded or collapsed layout.
    void updateResizeMode();

    // --- what the desktop host asks of every card ----------------------------
    // The partition kind (CardFilterType, Generals/filterType).
    int partitionType() const { return m_deskSettings.filterType(); }
    // Whether the card shows at least one item (false for cards without items).
    virtual bool hasItems() const { return false; }
    // Files dropped on the host at a point inside this card (the cursor's
    // position): true when the card took them.
    virtual bool dropFilesAtCursor(const QStringList &paths);
    // Applies the expanded or collapsed layout at once.
    virtual void refreshLayout() { updateResizeMode(); }
    // The tear-down before the host closes and deletes the card; runs once.
    virtual void releaseResources() {}

    // --- for the subclasses -------------------------------------------------
    // Folds to the strip at the work-area edge the card touches, or unfolds
    // a folded card; `force` acts even when automatic folding is off, the
    // card is fixed or a drag runs (never in clean mode).
    void autoFold(bool force);
    // Keeps the whole window inside the primary screen's work area.
    void keepOnScreen();
    void refreshScreenGeometry();
    // Collapses the card to its title bar or expands it to its stored
    // content height, animated or at once; `autoFoldAfter` folds it
    // afterwards when it touches an edge.
    void setCardExpanded(bool expand, bool autoFoldAfter, bool animate);

signals:
    void sigExpandAllCards(bool bExpand);
    void sigFixAllCards(bool bFix);

public slots:
    void slotSizeChanged(QSize size);
    void slotPositionChanged(QPoint pos);
    void slotWallpaperChanged();
    void slotBlurStateChanged(bool bEnable);
    void slotSkinChanged(int nId, bool bPreview);
    void slotDesktopCardAutoFoldChanged();
    void slotDesktopCardRadiusChanged(int nRadius);
    void slotDesktopCardShadowVisible(bool bVisible);

    // The card's panel (card coordinates): the margin around it is
    // transparent. A press into the margin goes to the panel of a card
    // beneath it; over the bare desktop it resizes a card that can be
    // resized and goes to the desktop otherwise.
    QRect panelRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Re-colours the subclass's own widgets; called after every skin change.
    virtual void applySkinColors(int skinId, bool preview) = 0;
    // Shows or hides what the collapsed layout leaves out (the body and the
    // bottom bar of a partition card).
    virtual void setExpandedContentVisible(bool visible);
    // The expanded layout is back in place and visible (after the event loop
    // ran once): the subclass refills its view.
    virtual void expandedLayoutReady();

    void setSkin(int id, bool preview);

    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Set by the subclass in its constructor.
    QSize m_minimumContentSize = QSize(-1, -1);
    int m_collapsedHeight = 0;

private:
    // The widget beneath a global point, below this card among the host's
    // children: a lower card that takes the pointer there, else the host.
    QWidget *widgetBeneath(const QPoint &globalPos) const;
    // A press passed on to what lies beneath: the rest of that press (moves,
    // the release) goes there too.
    QPointer<QWidget> m_pressPassedTo;

    void refreshHelperWorkArea();
    bool canStartTitleDrag(const QPoint &p) const;
    QPoint adjustMovePosition(const QPoint &p);
    QRect adjustResizeGeometry(const QRect &proposed, Qt::Edges edges);
    // Animates the "geometry" property (220 ms, OutCubic) with `animating`
    // set; `finished` runs at its end.
    void runGeometryAnimation(const QRect &from, const QRect &to, std::function<void()> finished);
    void finishGeometryAnimation(bool toStrip);
    void finishExpandedLayout(bool expand);
    bool titleHeld() const;
    QRect foldArea() const;

    QDeskSettingManger m_deskSettings;
    bool m_geometryDirty = false;
    int m_skinId = 0;
    bool m_previewing = false;
    mutable QPixmap m_blurredBackground;
    mutable bool m_blurStale = false;
    bool m_folded = false;
    QRect m_restoreRect;
    bool m_animating = false;
    bool m_inCleanMode = false;
    bool m_settingGeometry = false;
    bool m_firstShow = true;
};
