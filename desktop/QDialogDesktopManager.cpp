// The desktop host's window: where it sits in the desktop layer, attaching
// and leaving, pinning, the screens and painting; the wiring of its
// collaborators and what it hands them.
#include "desktop/QDialogDesktopManager.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/QDialogDesktopCard.h"
#include "cards/QDrapHandler.h"
#include "cards/views/QDialogSkinBase.h"
#include "desktop/CardCleanMode.h"
#include "desktop/CustomPartitionEditor.h"
#include "desktop/DesktopInputController.h"
#include "desktop/DesktopPictureCapture.h"
#include "desktop/DocumentsCardSplit.h"
#include "desktop/EyeGuard.h"
#include "desktop/PartitionCardSet.h"
#include "desktop/QDesktopWallpaperWindow.h"
#include "desktop/WallpaperSkinScheduler.h"
#include "desktop/WallpaperSource.h"
#include "todo/QDialogDesktopTodo.h"

#include "core/CardTypes.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/QShortcutManager.h"
#include "core/SystemUtils.h"

#include "platform/desktoplayer.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

const int kAttachRetryMs = 1000;
const int kRelayoutDelayMs = 300;
// Window changes of the desktop layer come in bursts (a desktop program that
// starts creates, frames and maps its window at once): they are followed
// once the burst has passed.
const int kFollowDesktopMs = 40;
const int kPinEvent = 102015;
const int kUnpinEvent = 102016;

// The window manager gives no focus to a window it leaves alone: a press
// into the host (a card, its rename editor) takes it for the host.
class PressActivatesHost final : public QObject
{
public:
    // The host is also the parent and so owns the filter, which cannot outlive the window it
    // points to.
    explicit PressActivatesHost(QWidget *host)
        : QObject(host)
        , m_host(host)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only presses into widgets of the host's own window count, and only while it bypasses the
        // window manager; a managed host gets its focus the normal way. The press itself is never
        // swallowed.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && !m_host->isActiveWindow()
            && static_cast<QWidget *>(watched)->window() == m_host && m_host->windowHandle()
            && (m_host->windowHandle()->flags() & Qt::BypassWindowManagerHint))
            m_host->activateWindow();
        return false;
    }

private:
    QWidget *m_host;
};

} // namespace

bool QDialogDesktopManager::organiserOn()
{
    return QSettingManager::instance()->isDesktopManagerEnabled();
}

QDialogDesktopManager *QDialogDesktopManager::instance()
{
    // Only the pointer is static: the end of the program does not destroy the host by itself.
    static QDialogDesktopManager *host = new QDialogDesktopManager;
    return host;
}

// The order matters. The host takes its size before the collaborators are made, because the
// wallpaper window copies its geometry, and the connections to m_wallpaperWindow need that window
// to exist.
QDialogDesktopManager::QDialogDesktopManager(QWidget *parent)
    : QDialog(parent)
{
    m_attachRetryTimer.setSingleShot(true);
    m_attachRetryTimer.setInterval(kAttachRetryMs);
    m_followTimer.setSingleShot(true);
    m_followTimer.setInterval(kFollowDesktopMs);
    setFocusPolicy(Qt::ClickFocus);
    setWindowTitle(tr("诺沃桌面"));
    // A plain frameless window: a dialog or tool window would be made
    // transient for the program's other windows, which window managers keep
    // it above; the desktop layer gives it its type and states.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The host paints every pixel itself: the desktop picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setAcceptDrops(true);
    connect(QDrapHandler::instance(), &QDrapHandler::sigMouseGlobalPos, this,
            &QDialogDesktopManager::slotMouseGlobalPosChanged);

    QSettingManager *settings = QSettingManager::instance();
    setWallpaperChoice({settings->wallpaperPath(), settings->wallpaperStyle(), settings->wallpaperColor()});

    fitHostToScreen();
    QCardHost::setInstance(this);
    makeCollaborators();
    connect(settings, &QSettingManager::sigDesktopDoubleClickHidePartitionsChanged, this, [this](bool on) {
        if (!on) {
            // Forgotten first, then left, as in setManagerEnabled: the mode ends for good here, so
            // a later unpinning has nothing to resume.
            m_cleanMode->forgetBeforePin();
            m_cleanMode->leave(true);
        }
    });

    connect(
        QShortcutManager::instance(), &QShortcutManager::sigShortcutDesktopPeek, this,
        [this] {
            // The connection is queued, so hiding and showing the host happens from the event loop
            // and not inside the shortcut's own signal.
            if (!setPinnedTop(!m_pinnedTop))
                qCWarning(lcDesktop) << "NorvoBox could not toggle desktop Peek";
        },
        Qt::QueuedConnection);

    // A new picture travels from m_capture through sigWallapperChanged to the wallpaper window,
    // the host and, by connectCard, each card. qOverload picks the update() without arguments.
    connect(this, &QDialogDesktopManager::sigWallapperChanged, m_wallpaperWindow, qOverload<>(&QWidget::update));
    connect(this, &QDialogDesktopManager::sigWallapperChanged, this, qOverload<>(&QWidget::update));

    connect(&m_attachRetryTimer, &QTimer::timeout, this, &QDialogDesktopManager::attachToDesktop);
    connect(&m_followTimer, &QTimer::timeout, this, &QDialogDesktopManager::followDesktop);
    // Each change restarts the single-shot timer, so followDesktop runs once, 40 ms after the last
    // change of a burst.
    m_layerWatch = std::make_unique<platform::DesktopLayerWatch>([this] { m_followTimer.start(); });
    qApp->installEventFilter(new PressActivatesHost(this));
    connect(settings, &QSettingManager::sigDesktopTodoEnabled, this,
            &QDialogDesktopManager::slotDesktopTodoEnabled);
    m_relayoutTimer = new QTimer(this);
    m_relayoutTimer->setSingleShot(true);
    m_relayoutTimer->setInterval(kRelayoutDelayMs);
    connect(m_relayoutTimer, &QTimer::timeout, this, &QDialogDesktopManager::relayoutBody);
    watchPrimaryScreen();

    // The tint is not kept by the settings object, so the stored one is announced once at the
    // start. The signal carries kelvin, not the stored offset.
    if (settings->eyeGuard() && settings->isDesktopManagerEnabled())
        emit settings->sigDesktopEyeGuardValueChanged(
            eyeGuardTemperature(settings->eyeColorMode(), settings->eyeColorValue()));
}

// The picture comes first: the automatic skin and the wallpaper window read
// it. The card set comes before the editors that work on it.
void QDialogDesktopManager::makeCollaborators()
{
    // The collaborators know the host only through these callbacks, which read the members when
    // called. A callback may therefore name an object made further down, as clearScreen does with
    // m_wallpaperWindow, as long as nothing calls it before that.
    DesktopPictureCapture::Host capture;
    capture.attached = [this] { return m_attached; };
    capture.pinned = [this] { return m_pinnedTop; };
    capture.fillSize = [this] { return geometry().isValid() ? size() : screenGeometry(false).size(); };
    // Takes everything of ours and the icons off the screen, leaving the bare desktop; showHost is
    // the way back.
    capture.clearScreen = [this] {
        m_wallpaperWindow->hide();
        hideDesktopIcons();
        hide();
    };
    capture.showHost = [this] {
        show();
        hideIconsOnceShown();
    };
    capture.hideHost = [this] { hide(); };
    capture.repaint = [this] { update(); };
    m_capture = std::make_unique<DesktopPictureCapture>(std::move(capture));
    connect(m_capture.get(), &DesktopPictureCapture::pictureChanged, this,
            &QDialogDesktopManager::sigWallapperChanged);
    connect(m_capture.get(), &DesktopPictureCapture::succeeded, this,
            &QDialogDesktopManager::requestWallpaperSkin);

    PartitionCardSet::Host cardSet;
    cardSet.window = this;
    cardSet.connectCard = [this](QDialogSkinBase *card) { connectCard(card); };
    cardSet.listChanged = [this] { updatePinnedShape(); };
    // Outside pinning the cards are plain children and Qt repaints around them. Pinned, the
    // window's mask is made of the card outlines and has to follow them.
    cardSet.cardChanged = [this] {
        if (m_pinnedTop) {
            updatePinnedShape();
            update();
        }
    };
    m_cardSet = std::make_unique<PartitionCardSet>(std::move(cardSet));
    // Both editors keep working on the set they are given by reference, so m_cardSet must be made
    // before them.
    m_customs = std::make_unique<CustomPartitionEditor>(*m_cardSet, this);
    m_split = std::make_unique<DocumentsCardSplit>(*m_cardSet);

    WallpaperSkinScheduler::Host skin;
    skin.picture = [this] { return m_capture->picture(); };
    skin.pictureOk = [this] { return m_capture->isOk(); };
    skin.recapturePending = [this] { return m_capture->isRecapturePending(); };
    skin.generation = [this] { return m_capture->generation(); };
    skin.newGeneration = [this] { m_capture->newGeneration(); };
    skin.size = [this] { return size(); };
    skin.cards = [this] { return cards(); };
    skin.toast = [](const QString &text) { showBottomToast(text); };
    m_skin = std::make_unique<WallpaperSkinScheduler>(std::move(skin));

    // The callbacks are matched by position, so their order must stay that of the members of
    // CardCleanMode::Host.
    m_cleanMode = new CardCleanMode(
        CardCleanMode::Host{[this] { return cards(); }, [this] { return canUseCleanMode(); },
                            [this] { return m_pinnedTop; }, [this] { return m_capture->isRunning(); }},
        this);

    // The window gets the address of the picture inside m_capture, so the capture must be made
    // first and outlive it. It has no parent, hence the delete in the destructor.
    m_wallpaperWindow =
        new QDesktopWallpaperWindow(&m_capture->picture(), nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_wallpaperWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_wallpaperWindow->setWindowTitle(windowTitle());
    m_wallpaperWindow->setGeometry(geometry());

    DesktopInputController::Host input;
    input.window = this;
    input.wallpaperWindow = m_wallpaperWindow;
    input.cards = [this] { return cards(); };
    input.desktopClicked = [this] { emit sigDesktopClicked(); };
    input.canUseCleanMode = [this] { return canUseCleanMode(); };
    input.toggleCleanMode = [this] { m_cleanMode->handleDesktopDoubleClick(); };
    m_input = std::make_unique<DesktopInputController>(std::move(input));
}

QDialogDesktopManager::~QDialogDesktopManager()
{
    // The watch goes first because its callback starts m_followTimer again. Workers are told to
    // stop before they are waited for, or the wait could last as long as their work.
    m_layerWatch->stop();
    m_followTimer.stop();
    restoreDesktopIcons();
    stopCapturing();
    waitWorkerThreads();
    QShortcutManager::instance()->setDesktopPeekActive(false);
    // Deleted in the body, which runs before the members are destroyed, so m_capture and its
    // picture still exist.
    delete m_wallpaperWindow;
}

// --- placement ----------------------------------------------------------------

void QDialogDesktopManager::fitHostToScreen()
{
    const QRect screen = screenGeometry(false);
    // While no screen is known the old size and place are kept.
    if (!screen.isValid())
        return;
    setFixedSize(screen.size());
    move(screen.topLeft());
    // Null during the constructor's call; makeCollaborators then copies the geometry itself.
    if (m_wallpaperWindow)
        m_wallpaperWindow->setGeometry(screen);
}

bool QDialogDesktopManager::makeHostLayer(bool raised)
{
    // winId() creates the native window when there is none yet, so the flag and the layer calls
    // below have something to act on.
    const platform::DesktopWindow host = winId();
    if (!host)
        return false;
    const bool wasVisible = isVisible();
    // The states of a window are read when it is shown: change them while
    // it is hidden.
    if (wasVisible)
        QWidget::hide();
    // Only the desktop layer bypasses the window manager; the raised host is managed like other
    // windows.
    setBypassesWindowManager(this, !raised);
    platform::DesktopLayerBackend &layer = platform::desktopLayer();
    const bool ok = raised ? layer.makeRaisedLayer(host) : layer.makeDesktopLayer(host);
    // Shown again whether the change worked or not; callers act on the result. The hide and show
    // still send their events, so hideEvent clears m_framePainted on the way.
    if (wasVisible)
        QWidget::show();
    return ok;
}

bool QDialogDesktopManager::embedInDesktopView()
{
    // Asked anew each time, since the desktop can change. With a parent window the host becomes
    // its child; without one it forms its own bottom layer. The result says whether the host now
    // sits where it belongs.
    m_placement = desktopHostPlacement();
    const platform::DesktopWindow host = winId();
    if (!host)
        return false;
    if (m_placement.parent) {
        if (platform::desktopLayer().parentOf(host) == m_placement.parent)
            return true;
        // A window that the window manager manages is lost when it is taken
        // into another window while shown: move it while it is hidden.
        const bool wasVisible = isVisible();
        if (wasVisible)
            QWidget::hide();
        const bool ok = attachWindowAsChild(host, m_placement.parent);
        if (wasVisible)
            QWidget::show();
        // A child does not use the layer states, so they are made again if a later placement has
        // no parent.
        m_layerMade = false;
        return ok;
    }
    // The states are set once and remembered. A pinned host counts as placed and must not be
    // pushed down here.
    if (!m_layerMade && !m_pinnedTop)
        m_layerMade = makeHostLayer(false);
    return m_layerMade || m_pinnedTop;
}

void QDialogDesktopManager::watchPrimaryScreen()
{
    // Drops every connection from the old screen, so repeated calls neither double the signals nor
    // follow a screen that is no longer the primary one.
    if (m_watchedScreen)
        disconnect(m_watchedScreen, nullptr, this, nullptr);
    m_watchedScreen = QGuiApplication::primaryScreen();
    if (!m_watchedScreen)
        return;
    connect(m_watchedScreen, &QScreen::geometryChanged, this, &QDialogDesktopManager::relayoutForScreens);
    connect(m_watchedScreen, &QScreen::availableGeometryChanged, this, &QDialogDesktopManager::relayoutForScreens);
    connect(m_watchedScreen, &QScreen::logicalDotsPerInchChanged, this,
            &QDialogDesktopManager::relayoutForScreens);
}

// --- attaching and leaving ----------------------------------------------------------

void QDialogDesktopManager::attachToDesktop()
{
    if (m_attached || !organiserOn())
        return;
    fitHostToScreen();
    // A desktop that is not ready yet is tried again every kAttachRetryMs until it takes the host
    // or the organiser is turned off.
    if (!embedInDesktopView()) {
        m_attachRetryTimer.start();
        return;
    }
    // Set before the capture starts, because the capture asks for it through its `attached`
    // callback.
    m_attached = true;
    m_layerWatch->start();
    m_cardSet->showForAttach();
    m_capture->startMonitoring();
    captureDesktopBackground();
    // The state is tested again after the capture call, before anything is shown.
    if (!m_attached)
        return;
    if (organiserOn()) {
        show();
        hideIconsOnceShown();
        // The first attach makes the cards; later ones find them still there and only bring them
        // inside the work area, without storing the corrected geometry.
        if (m_cardSet->isEmpty()) {
            loadPartitions();
            emit sigWallapperChanged();
        } else {
            m_cardSet->keepInsideWorkArea(false);
        }
        refreshCardLayouts();
    }
}

// Turning off hides the cards but keeps them, so turning on again skips loadPartitions(). Compare
// closeManager, which deletes them.
void QDialogDesktopManager::setManagerEnabled(bool on)
{
    if (on) {
        if (!m_attached) {
            m_attachRetryTimer.stop();
            attachToDesktop();
        }
        return;
    }
    m_layerWatch->stop();
    m_followTimer.stop();
    m_hideIconsAfterFrame = false;
    stopCapturing();
    QShortcutManager::instance()->setDesktopPeekActive(false);
    m_cleanMode->forgetBeforePin();
    m_cleanMode->leave(true);
    setPinnedTop(false);
    m_wallpaperWindow->hide();
    // setPinnedTop(false) returns early when nothing is pinned, without looking at this flag, so
    // it is cleared here as well.
    m_capture->setRecapturePending(false);
    m_attachRetryTimer.stop();
    // Cleared after the unpinning, so that no later event or timer treats the host as attached.
    m_attached = false;
    restoreDesktopIcons();
    m_cardSet->hideAll();
    hide();
    // Hidden, the window may lose its desktop-layer states: the next attach
    // gives them again.
    m_layerMade = false;
}

void QDialogDesktopManager::slotCloseDeskManager()
{
    setManagerEnabled(false);
}

// The way out at the end: like turning off, but the cards are released and deleted and the window
// is closed.
void QDialogDesktopManager::closeManager()
{
    m_layerWatch->stop();
    m_followTimer.stop();
    m_hideIconsAfterFrame = false;
    m_attachRetryTimer.stop();
    m_attached = false;
    QShortcutManager::instance()->setDesktopPeekActive(false);
    m_cleanMode->leave(true);
    setPinnedTop(false);
    m_wallpaperWindow->hide();
    restoreDesktopIcons();
    stopCapturing();
    // Before closeAll, while the card the guides belong to still exists.
    m_snapper.hideSnapGuides(m_snapper.snapCard());
    m_cardSet->closeAll();
    close();
    m_layerMade = false;
}

// Only asks the work to end and returns at once; waitWorkerThreads does the waiting and is left to
// the destructor, so turning off does not block the screen.
void QDialogDesktopManager::stopCapturing()
{
    m_capture->stop();
    m_skin->interrupt();
}

void QDialogDesktopManager::waitWorkerThreads()
{
    m_capture->waitForMonitors();
    m_skin->waitForTask();
}

void QDialogDesktopManager::followDesktop()
{
    // While a capture runs the host and the icons are hidden on purpose; following the desktop
    // then would disturb the picture.
    if (!m_attached || !organiserOn() || m_capture->isRunning() || !isVisible())
        return;
    platform::DesktopLayerBackend &layer = platform::desktopLayer();
    // The window at the bottom is the one to keep above the desktop's own: the wallpaper window
    // while pinned, else the host. A host inside a parent moves with it and needs nothing.
    if (m_pinnedTop) {
        if (m_wallpaperWindow->isVisible())
            layer.keepAboveDesktops(m_wallpaperWindow->winId());
    } else if (!m_placement.parent && m_layerMade) {
        layer.keepAboveDesktops(winId());
    }
    // Only while the host really sits where the desktop layer put it.
    const platform::DesktopWindow host = winId();
    const bool inPlace = m_placement.parent ? platform::desktopLayer().parentOf(host) == m_placement.parent
                                            : m_layerMade || m_pinnedTop;
    if (host && inPlace)
        hideIconsOnceShown();
}

void QDialogDesktopManager::hideIconsOnceShown()
{
    // Icons go only once the host has painted the picture, so the desktop is not seen without
    // both. Otherwise the wish is noted and paintEvent calls back after the first frame. While
    // pinned there is no waiting for a frame.
    if (m_framePainted || m_pinnedTop) {
        m_hideIconsAfterFrame = false;
        hideDesktopIcons();
        return;
    }
    m_hideIconsAfterFrame = true;
    update();
}

void QDialogDesktopManager::setBypassesWindowManager(QWidget *window, bool on)
{
    // Before the native window exists there is no handle and nothing happens, so callers fetch
    // winId() first.
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::BypassWindowManagerHint, on);
}

// --- pinning --------------------------------------------------------------------------

void QDialogDesktopManager::showWallpaperWindowAtBottom()
{
    m_wallpaperWindow->setGeometry(geometry());
    // Each time anew: a window manager may drop the states of a window it
    // let go of when it was hidden.
    if (!m_wallpaperWindow->isVisible()) {
        if (const platform::DesktopWindow w = m_wallpaperWindow->winId()) {
            setBypassesWindowManager(m_wallpaperWindow, true);
            platform::desktopLayer().makeDesktopLayer(w);
        }
    }
    m_wallpaperWindow->show();
}

// Returns whether the host is now in the wanted state, which includes having been in it already.
// On failure the previous state is put back as far as possible.
bool QDialogDesktopManager::setPinnedTop(bool on)
{
    if (on == m_pinnedTop)
        return true;
    // Inside the desktop's own window the host cannot leave it alone.
    if (!winId() || m_placement.parent)
        return false;
    // These conditions apply to pinning only; unpinning must stay possible while the manager is
    // being turned off.
    if (on && (m_capture->isRunning() || !isVisible() || !m_attached || !organiserOn()))
        return false;
    // The host is about to be hidden and shown, which would leave a running drag or its guides
    // hanging.
    m_cardSet->resetDrags();
    m_snapper.hideSnapGuides(m_snapper.snapCard());
    if (on) {
        // Noted before the mode is left, since afterwards there is nothing to remember;
        // resumeAfterUnpin uses it.
        m_cleanMode->rememberBeforePin();
        m_cleanMode->leave(true);
        // The wallpaper window takes the host's place at the bottom first,
        // so the desktop never shows without its wallpaper.
        showWallpaperWindowAtBottom();
        // When raising fails the host goes back to the desktop layer and the wallpaper window is
        // taken away; m_layerMade records whether that worked, so a later embedding can try again.
        if (!makeHostLayer(true)) {
            m_wallpaperWindow->hide();
            m_layerMade = makeHostLayer(false);
            return false;
        }
        m_layerMade = false;
        m_pinnedTop = true;
        // Needs m_pinnedTop already set, as it does nothing otherwise.
        updatePinnedShape();
        QLogWorker::logEvent(kPinEvent, QStringLiteral("进入分区置顶"));
    } else {
        // Unpinned first: the host's hide and show around the change reach
        // the cards, whose events would shape it again.
        m_pinnedTop = false;
        clearMask();
        if (!makeHostLayer(false)) {
            // Still raised: the flag and the shape return, so the host does not cover the screen
            // without its mask.
            m_pinnedTop = true;
            updatePinnedShape();
            return false;
        }
        m_layerMade = true;
        m_wallpaperWindow->hide();
        QLogWorker::logEvent(kUnpinEvent, QStringLiteral("退出分区置顶"));
        m_cleanMode->resumeAfterUnpin();
    }
    update();
    for (QDialogSkinBase *card : cards())
        card->update();
    // A capture that was put off during pinning is made up for now, from the event loop and not
    // inside this call. The checks are repeated there because the host may be hidden by then.
    if (!on && m_capture->isRecapturePending()) {
        m_capture->setRecapturePending(false);
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && organiserOn()) {
                captureDesktopBackground();
                update();
            }
        });
    }
    return true;
}

void QDialogDesktopManager::updatePinnedShape()
{
    if (!m_pinnedTop)
        return;
    // The mask limits the pinned window to its visible cards: between them other windows show
    // through and get the clicks.
    QRegion shape;
    for (QDialogSkinBase *card : cards()) {
        if (card->isVisible())
            shape += card->geometry();
    }
    // An empty region would clear the shape (the whole window); one outside
    // the window leaves nothing of it.
    setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}

// --- screens ------------------------------------------------------------------------

void QDialogDesktopManager::relayoutForScreens()
{
    m_cardSet->resetDrags();
    // One change of screen can bring several signals; each restarts the timer, so relayoutBody
    // runs once, 300 ms after the last.
    if (m_relayoutTimer) {
        m_relayoutTimer->start();
        return;
    }
    relayoutBody();
}

void QDialogDesktopManager::relayoutBody()
{
    m_cardSet->resetDrags();
    m_cleanMode->leave(true);
    // The primary screen may be another one now, so the watch moves before the host is fitted to
    // it.
    watchPrimaryScreen();
    fitHostToScreen();
    if (!m_attached) {
        hide();
        return;
    }
    captureDesktopBackground();
    // Unlike at an attach the corrected geometry is stored, so the cards stay where the new screen
    // has room.
    m_cardSet->keepInsideWorkArea(true);
    refreshCardLayouts();
    QTimer::singleShot(150, this, &QDialogDesktopManager::refreshCardLayouts);
    if (m_attached && organiserOn() && winId()) {
        // The desktop's window may have changed along with the screens, so the place is looked up
        // again.
        embedInDesktopView();
        hideIconsOnceShown();
    }
}

// --- cards --------------------------------------------------------------------------

void QDialogDesktopManager::connectCard(QDialogSkinBase *card)
{
    connect(this, &QDialogDesktopManager::sigWallapperChanged, card, &QDialogSkinBase::slotWallpaperChanged);
    // The request of one card goes up to the host's signal and from there down to the slots of all
    // connected cards, the sender included.
    connect(card, &QDialogSkinBase::sigExpandAllCards, this, &QDialogDesktopManager::sigExpandAllCards);
    connect(card, &QDialogSkinBase::sigFixAllCards, this, &QDialogDesktopManager::sigFixAllCards);
    if (auto *todo = qobject_cast<QDialogDesktopTodo *>(card)) {
        connect(this, &QDialogDesktopManager::sigShowTodoDialog, todo, &QDialogDesktopTodo::slotShowDialog);
        connect(this, &QDialogDesktopManager::sigExpandAllCards, todo, &QDialogDesktopTodo::slotExpandCard);
        connect(this, &QDialogDesktopManager::sigFixAllCards, todo, &QDialogDesktopTodo::slotFixCard);
    } else if (auto *partition = qobject_cast<QDialogDesktopCard *>(card)) {
        connect(this, &QDialogDesktopManager::sigExpandAllCards, partition, &QDialogDesktopCard::slotExpandCard);
        connect(this, &QDialogDesktopManager::sigFixAllCards, partition, &QDialogDesktopCard::slotFixCard);
        // Clicks on the bare desktop are passed to partition cards; the to-do branch has no such
        // connection.
        connect(this, &QDialogDesktopManager::sigDesktopClicked, partition,
                &QDialogDesktopCard::slotDesktopClicked);
    }
}

// --- custom partitions ----------------------------------------------------------------

// --- QCardHost ----------------------------------------------------------------------------

QPoint QDialogDesktopManager::snapCardGeometry(QDialogSkinBase *card, const QRect &proposed, int edges)
{
    const SnapResult r = m_snapper.snapCardGeometry(card, proposed, edges, cards(), isVisible(), isCleanMode());
    // The result is an offset to add to the proposed place, not a position.
    return QPoint(r.dx, r.dy);
}

void QDialogDesktopManager::hideSnapGuides(QDialogSkinBase *card)
{
    m_snapper.hideSnapGuides(card);
}

bool QDialogDesktopManager::isCleanMode() const
{
    // The constructor makes the host available through QCardHost::setInstance before m_cleanMode
    // exists, hence the null test.
    return m_cleanMode && m_cleanMode->isOn();
}

bool QDialogDesktopManager::canUseCleanMode() const
{
    QSettingManager *settings = QSettingManager::instance();
    // The organiser and the double-click setting must both be on, and the host attached and
    // visible.
    return settings->isDesktopManagerEnabled() && settings->doubleClickHidePartitions() && m_attached
           && isVisible();
}

// --- the desktop picture ------------------------------------------------------------------

void QDialogDesktopManager::slotWallpaperChanged()
{
    captureDesktopBackground();
    update();
}

// --- the automatic skin -------------------------------------------------------------------

// --- the bare desktop --------------------------------------------------------------------------------

void QDialogDesktopManager::showBottomToast(const QString &text)
{
    const QMargins margins(18, 11, 18, 11);
    const QSize size = QTooltipsEx::measureText(2, text, margins);
    const QRect work = screenGeometry(true);
    // The top left corner: centred in the work area, with the lower edge 48 px above its bottom.
    // With columns 0 to 1919, bottom 1039 and a text of 200 x 40 this gives 959 - 100 = 859 and
    // 1039 - 48 - 40 = 951.
    const QPoint pos((work.left() + work.right()) / 2 - size.width() / 2, work.bottom() - 48 - size.height());
    QTooltipsEx::showText(text, pos, margins, 2600, 2);
}

void QDialogDesktopManager::mousePressEvent(QMouseEvent *event)
{
    // The mouse, wheel and key handlers share this pattern: the controller gets the event first,
    // and what it does not take keeps the behaviour of QDialog.
    if (!m_input->mousePress(event))
        QDialog::mousePressEvent(event);
}

void QDialogDesktopManager::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_input->mouseRelease(event))
        QDialog::mouseReleaseEvent(event);
}

void QDialogDesktopManager::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_input->mouseDoubleClick(event))
        QDialog::mouseDoubleClickEvent(event);
}

void QDialogDesktopManager::wheelEvent(QWheelEvent *event)
{
    if (!m_input->wheel(event))
        QDialog::wheelEvent(event);
}

void QDialogDesktopManager::keyPressEvent(QKeyEvent *event)
{
    if (!m_input->keyPress(event))
        QDialog::keyPressEvent(event);
}

void QDialogDesktopManager::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends moves and the drop only after the enter was accepted, so the enter is answered by
    // the same code as a move.
    m_input->dragMove(event);
}

void QDialogDesktopManager::dragMoveEvent(QDragMoveEvent *event)
{
    m_input->dragMove(event);
}

void QDialogDesktopManager::dropEvent(QDropEvent *event)
{
    m_input->drop(event);
}

// --- painting and events ------------------------------------------------------------

void QDialogDesktopManager::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        const QPixmap &picture = m_capture->picture();
        if (picture.isNull()) {
            // WA_OpaquePaintEvent means Qt clears nothing beforehand, so without a picture the
            // area has to be filled here.
            painter.fillRect(event->rect(), Qt::black);
        } else {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(rect(), picture);
        }
    }
    // The frame reaches the screen when this paint is flushed, which the
    // event loop does before it runs the queued call.
    if (!m_framePainted && !m_capture->picture().isNull()) {
        // The black fill does not count as a frame: the icons stay until the picture itself was
        // painted.
        m_framePainted = true;
        if (m_hideIconsAfterFrame) {
            QTimer::singleShot(0, this, [this] {
                // The host may have been hidden, detached or turned off before the queued call
                // runs, so everything is checked again.
                if (m_hideIconsAfterFrame && m_attached && organiserOn() && isVisible())
                    hideIconsOnceShown();
            });
        }
    }
}

void QDialogDesktopManager::showEvent(QShowEvent *event)
{
    // Shows that belong to a running capture, or come before the attach, do not switch the Peek
    // shortcut on.
    if (!m_capture->isRunning() && m_attached && organiserOn())
        QShortcutManager::instance()->setDesktopPeekActive(true);
    QDialog::showEvent(event);
}

void QDialogDesktopManager::hideEvent(QHideEvent *event)
{
    // What was painted is gone with the window, so the next show has to wait for a new frame
    // before hiding the icons. This also applies to the short hide in makeHostLayer.
    m_framePainted = false;
    m_snapper.hideSnapGuides(m_snapper.snapCard());
    QDialog::hideEvent(event);
}
