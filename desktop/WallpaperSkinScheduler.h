#pragma once

// The automatic skin of the desktop host: when runs of QTaskWallpaperSkin
// start and when their results are used. With Desktop/AutoWallpaperSkin and
// the organiser (Desktop/Enable) on, a run follows every new desktop picture
// and stores the preset that suits it best in Desktop/CardSkinId. A run's
// result is void when a newer picture came (the picture generation moved
// on), a capture is still wanted, the skin was changed meanwhile or the skin
// dialog is open (suppress() until update()).
//
// The host owns one WallpaperSkinScheduler and gives it through
// WallpaperSkinScheduler::Host the picture and its generation, the host's
// size and cards (the areas behind the cards weigh more) and the toast that
// announces a result. GUI thread only.

#include "cards/skins/SkinPreset.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>

#include <functional>

class QDialogSkinBase;
class QTaskWallpaperSkin;

class WallpaperSkinScheduler : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        // The desktop picture and whether the last capture gave it.
        std::function<QPixmap()> picture;
        std::function<bool()> pictureOk;
        // A capture is still wanted: the picture is about to change.
        std::function<bool()> recapturePending;
        // The picture generation, and a new one that voids running results.
        std::function<quint64()> generation;
        std::function<void()> newGeneration;
        // The host's size; the cards lie in its coordinates.
        std::function<QSize()> size;
        std::function<QList<QDialogSkinBase *>()> cards;
        // A short message at the bottom of the work area.
        std::function<void(const QString &)> toast;
    };

    explicit WallpaperSkinScheduler(Host host, QObject *parent = nullptr);
    ~WallpaperSkinScheduler() override;

    // Asks for a run (after every successful capture): it starts from the
    // event loop unless one runs or runs are suppressed.
    void request();
    // Starts a run when one is wanted and all conditions hold.
    void start();
    // The skin dialog opens: no run starts and no result is applied until
    // update(); a running task's result is voided and wanted again.
    void suppress();
    // After the skin dialog has closed: whether the automatic skin was on
    // before it and whether the stored skin id changed in it. Switching the
    // automatic skin on announces the result of the run it starts;
    // switching it off while the skin changed says so.
    void update(bool wasAuto, bool skinChanged);
    // Drops what is wanted and asks a running task to stop.
    void interrupt();
    // Waits for a running task.
    void waitForTask();

    QTaskWallpaperSkin *task() const;
    bool isWanted() const { return m_wanted; }
    // The areas behind the visible cards as fractions of the host's size.
    QList<QRectF> regions() const;
    // The presets a run may choose in `month` (1..12).
    static QList<SkinPreset> candidates(int month);

private:
    void onFinished(QTaskWallpaperSkin *task, quint64 generation, int skinIdAtStart);

    Host m_host;
    QPointer<QTaskWallpaperSkin> m_task;
    bool m_suppressed = false;
    bool m_wanted = false;
    bool m_announce = false;
};
