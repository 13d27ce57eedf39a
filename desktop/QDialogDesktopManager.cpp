#include "desktop/QDialogDesktopManager.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "cards/views/QDialogSkinBase.h"
#include "desktop/CardCleanMode.h"
#include "desktop/EyeGuard.h"
#include "desktop/QDesktopWallpaperWindow.h"
#include "desktop/QTaskWallpaperSkin.h"
#include "desktop/QWallpaperMonitorThread.h"
#include "desktop/WallpaperSource.h"

#include "core/CardTypes.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/QShortcutManager.h"
#include "core/SystemUtils.h"

#include "platform/desktoplayer.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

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
    explicit PressActivatesHost(QWidget *host)
        : QObject(host)
        , m_host(host)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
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
    static QDialogDesktopManager *host = new QDialogDesktopManager;
    return host;
}

QDialogDesktopManager::QDialogDesktopManager(QWidget *parent)
    : QDialog(parent)
{
    m_captureRetryTimer.setSingleShot(true);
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
    m_cleanMode = new CardCleanMode(CardCleanMode::Host{[this] { return cards(); },
                                                        [this] { return canUseCleanMode(); },
                                                        [this] { return m_pinnedTop; },
                                                        [this] { return m_capturing; }},
                                    this);
    connect(settings, &QSettingManager::sigDesktopDoubleClickHidePartitionsChanged, this, [this](bool on) {
        if (!on) {
            m_cleanMode->forgetBeforePin();
            m_cleanMode->leave(true);
        }
    });

    connect(QShortcutManager::instance(), &QShortcutManager::sigShortcutDesktopPeek, this,
            [this] {
                if (!setPinnedTop(!m_pinnedTop))
                    qCWarning(lcDesktop) << "NorvoBox could not toggle desktop Peek";
            },
            Qt::QueuedConnection);

    m_wallpaperWindow = new QDesktopWallpaperWindow(&m_desktopPixmap, nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_wallpaperWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_wallpaperWindow->setWindowTitle(windowTitle());
    m_wallpaperWindow->setGeometry(geometry());
    connect(this, &QDialogDesktopManager::sigWallapperChanged, m_wallpaperWindow, qOverload<>(&QWidget::update));
    connect(this, &QDialogDesktopManager::sigWallapperChanged, this, qOverload<>(&QWidget::update));

    connect(&m_captureRetryTimer, &QTimer::timeout, this, [this] {
        if (m_wallpaperMonitor && m_attached && organiserOn()) {
            captureDesktopBackground();
            update();
        }
    });
    connect(&m_attachRetryTimer, &QTimer::timeout, this, &QDialogDesktopManager::attachToDesktop);
    connect(&m_followTimer, &QTimer::timeout, this, &QDialogDesktopManager::followDesktop);
    m_layerWatch = std::make_unique<platform::DesktopLayerWatch>([this] { m_followTimer.start(); });
    qApp->installEventFilter(new PressActivatesHost(this));
    connect(settings, &QSettingManager::sigDesktopTodoEnabled, this, &QDialogDesktopManager::slotDesktopTodoEnabled);
    m_relayoutTimer = new QTimer(this);
    m_relayoutTimer->setSingleShot(true);
    m_relayoutTimer->setInterval(kRelayoutDelayMs);
    connect(m_relayoutTimer, &QTimer::timeout, this, &QDialogDesktopManager::relayoutBody);
    watchPrimaryScreen();

    if (settings->eyeGuard() && settings->isDesktopManagerEnabled())
        emit settings->sigDesktopEyeGuardValueChanged(
            eyeGuardTemperature(settings->eyeColorMode(), settings->eyeColorValue()));
}

QDialogDesktopManager::~QDialogDesktopManager()
{
    m_layerWatch->stop();
    m_followTimer.stop();
    restoreDesktopIcons();
    stopCapturing();
    waitWorkerThreads();
    QShortcutManager::instance()->setDesktopPeekActive(false);
    delete m_wallpaperWindow;
}

// --- placement ----------------------------------------------------------------

void QDialogDesktopManager::fitHostToScreen()
{
    const QRect screen = screenGeometry(false);
    if (!screen.isValid())
        return;
    setFixedSize(screen.size());
    move(screen.topLeft());
    if (m_wallpaperWindow)
        m_wallpaperWindow->setGeometry(screen);
}

bool QDialogDesktopManager::makeHostLayer(bool raised)
{
    const platform::DesktopWindow host = winId();
    if (!host)
        return false;
    const bool wasVisible = isVisible();
    // The states of a window are read when it is shown: change them while
    // it is hidden.
    if (wasVisible)
        QWidget::hide();
    setBypassesWindowManager(this, !raised);
    platform::DesktopLayerBackend &layer = platform::desktopLayer();
    const bool ok = raised ? layer.makeRaisedLayer(host) : layer.makeDesktopLayer(host);
    if (wasVisible)
        QWidget::show();
    return ok;
}

bool QDialogDesktopManager::embedInDesktopView()
{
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
        m_layerMade = false;
        return ok;
    }
    if (!m_layerMade && !m_pinnedTop)
        m_layerMade = makeHostLayer(false);
    return m_layerMade || m_pinnedTop;
}

void QDialogDesktopManager::watchPrimaryScreen()
{
    if (m_watchedScreen)
        disconnect(m_watchedScreen, nullptr, this, nullptr);
    m_watchedScreen = QGuiApplication::primaryScreen();
    if (!m_watchedScreen)
        return;
    connect(m_watchedScreen, &QScreen::geometryChanged, this, &QDialogDesktopManager::relayoutForScreens);
    connect(m_watchedScreen, &QScreen::availableGeometryChanged, this, &QDialogDesktopManager::relayoutForScreens);
    connect(m_watchedScreen, &QScreen::logicalDotsPerInchChanged, this, &QDialogDesktopManager::relayoutForScreens);
}

// --- attaching and leaving ----------------------------------------------------------

void QDialogDesktopManager::attachToDesktop()
{
    if (m_attached || !organiserOn())
        return;
    fitHostToScreen();
    if (!embedInDesktopView()) {
        m_attachRetryTimer.start();
        return;
    }
    m_attached = true;
    m_layerWatch->start();
    showCardsForAttach();
    if (!m_wallpaperMonitor) {
        startWallpaperMonitor();
        m_captureRetryIndex = 0;
    }
    captureDesktopBackground();
    if (!m_attached)
        return;
    if (organiserOn()) {
        show();
        hideIconsOnceShown();
        if (m_cards.isEmpty()) {
            loadPartitions();
            emit sigWallapperChanged();
        } else {
            clampCardsToWorkArea(false);
        }
        refreshCardLayouts();
    }
}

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
    m_recapturePending = false;
    m_attachRetryTimer.stop();
    m_attached = false;
    restoreDesktopIcons();
    hideAllCards();
    hide();
    // Hidden, the window may lose its desktop-layer states: the next attach
    // gives them again.
    m_layerMade = false;
}

void QDialogDesktopManager::slotCloseDeskManager()
{
    setManagerEnabled(false);
}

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
    m_snapper.hideSnapGuides(m_snapper.snapCard());
    for (const QPointer<QDialogSkinBase> &card : qAsConst(m_cards)) {
        if (!card)
            continue;
        card->releaseResources();
        card->close();
        card->deleteLater();
    }
    m_cards.clear();
    close();
    m_layerMade = false;
}

void QDialogDesktopManager::startWallpaperMonitor()
{
    m_wallpaperMonitor = new QWallpaperMonitorThread(this);
    QWallpaperMonitorThread *monitor = m_wallpaperMonitor;
    connect(monitor, &QThread::finished, monitor, &QObject::deleteLater);
    connect(monitor, &QWallpaperMonitorThread::wallpaperChanged, this, [this, monitor] {
        if (monitor == m_wallpaperMonitor && organiserOn())
            onWallpaperMonitorChanged();
    }, Qt::QueuedConnection);
    monitor->start(QThread::InheritPriority);
}

QWallpaperMonitorThread *QDialogDesktopManager::wallpaperMonitor() const
{
    return m_wallpaperMonitor;
}

void QDialogDesktopManager::onWallpaperMonitorChanged()
{
    if (m_capturing) {
        m_recapturePending = true;
        return;
    }
    captureDesktopBackground();
    update();
}

void QDialogDesktopManager::stopCapturing()
{
    m_captureRetryTimer.stop();
    // A result still on its way belongs to a picture no longer wanted.
    ++m_captureGeneration;
    m_captureRetryIndex = -1;
    m_captureOk = false;
    interruptWallpaperSkin();
    stopWallpaperMonitor();
}

void QDialogDesktopManager::stopWallpaperMonitor()
{
    if (!m_wallpaperMonitor)
        return;
    m_wallpaperMonitor->requestInterruption();
    m_wallpaperMonitor->quit();
    m_wallpaperMonitor = nullptr;
}

void QDialogDesktopManager::waitWorkerThreads()
{
    for (QWallpaperMonitorThread *monitor : findChildren<QWallpaperMonitorThread *>(QString(), Qt::FindDirectChildrenOnly))
        monitor->wait();
    if (m_wallpaperSkinTask)
        m_wallpaperSkinTask->wait();
}

void QDialogDesktopManager::followDesktop()
{
    if (!m_attached || !organiserOn() || m_capturing || !isVisible())
        return;
    platform::DesktopLayerBackend &layer = platform::desktopLayer();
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

bool QDialogDesktopManager::setPinnedTop(bool on)
{
    if (on == m_pinnedTop)
        return true;
    // Inside the desktop's own window the host cannot leave it alone.
    if (!winId() || m_placement.parent)
        return false;
    if (on && (m_capturing || !isVisible() || !m_attached || !organiserOn()))
        return false;
    resetCardDrags();
    m_snapper.hideSnapGuides(m_snapper.snapCard());
    if (on) {
        m_cleanMode->rememberBeforePin();
        m_cleanMode->leave(true);
        // The wallpaper window takes the host's place at the bottom first,
        // so the desktop never shows without its wallpaper.
        showWallpaperWindowAtBottom();
        if (!makeHostLayer(true)) {
            m_wallpaperWindow->hide();
            m_layerMade = makeHostLayer(false);
            return false;
        }
        m_layerMade = false;
        m_pinnedTop = true;
        updatePinnedShape();
        QLogWorker::logEvent(kPinEvent, QStringLiteral("进入分区置顶"));
    } else {
        // Unpinned first: the host's hide and show around the change reach
        // the cards, whose events would shape it again.
        m_pinnedTop = false;
        clearMask();
        if (!makeHostLayer(false)) {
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
    for (const QPointer<QDialogSkinBase> &card : qAsConst(m_cards)) {
        if (card)
            card->update();
    }
    if (!on && m_recapturePending) {
        m_recapturePending = false;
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
    QRegion shape;
    for (const QPointer<QDialogSkinBase> &card : qAsConst(m_cards)) {
        if (card && card->isVisible())
            shape += card->geometry();
    }
    // An empty region would clear the shape (the whole window); one outside
    // the window leaves nothing of it.
    setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}

// --- screens ------------------------------------------------------------------------

void QDialogDesktopManager::relayoutForScreens()
{
    resetCardDrags();
    if (m_relayoutTimer) {
        m_relayoutTimer->start();
        return;
    }
    relayoutBody();
}

void QDialogDesktopManager::relayoutBody()
{
    resetCardDrags();
    m_cleanMode->leave(true);
    watchPrimaryScreen();
    fitHostToScreen();
    if (!m_attached) {
        hide();
        return;
    }
    captureDesktopBackground();
    clampCardsToWorkArea(true);
    refreshCardLayouts();
    QTimer::singleShot(150, this, &QDialogDesktopManager::refreshCardLayouts);
    if (m_attached && organiserOn() && winId()) {
        embedInDesktopView();
        hideIconsOnceShown();
    }
}

// --- cards --------------------------------------------------------------------------

int QDialogDesktopManager::cardType(const QDialogSkinBase *card)
{
    return card ? card->partitionType() : CardFilterNone;
}

void QDialogDesktopManager::addCard(QDialogSkinBase *card)
{
    if (!card || m_cards.contains(card))
        return;
    // A card made without a parent becomes a child widget of the host.
    if (card->parentWidget() != this)
        card->setParent(this, Qt::Widget | Qt::FramelessWindowHint);
    m_cards.append(card);
    card->installEventFilter(this);
    updatePinnedShape();
}

void QDialogDesktopManager::removeCard(QDialogSkinBase *card)
{
    if (!card)
        return;
    card->removeEventFilter(this);
    m_cards.removeAll(card);
    updatePinnedShape();
}

QList<QDialogSkinBase *> QDialogDesktopManager::cards() const
{
    QList<QDialogSkinBase *> list;
    for (const QPointer<QDialogSkinBase> &card : m_cards) {
        if (card)
            list.append(card);
    }
    return list;
}

void QDialogDesktopManager::showCardsForAttach()
{
    const bool todo = QSettingManager::instance()->todoEnabled();
    for (QDialogSkinBase *card : cards()) {
        const int type = cardType(card);
        if (type == CardFilterTodo)
            card->setVisible(todo);
        else if (type == CardFilterCustom)
            card->show();
        else
            card->setVisible(card->hasItems());
    }
}

void QDialogDesktopManager::hideAllCards()
{
    for (QDialogSkinBase *card : cards())
        card->hide();
}

void QDialogDesktopManager::slotDesktopTodoEnabled(bool on)
{
    for (QDialogSkinBase *card : cards()) {
        if (cardType(card) == CardFilterTodo) {
            card->setVisible(on);
            return;
        }
    }
}

void QDialogDesktopManager::resetCardDrags()
{
    for (QDialogSkinBase *card : cards())
        card->resetDragState();
}

void QDialogDesktopManager::refreshCardLayouts()
{
    for (QDialogSkinBase *card : cards())
        card->refreshLayout();
}

void QDialogDesktopManager::clampCardsToWorkArea(bool save)
{
    const QRect host(0, 0, width(), height());
    if (host.width() < 8 || host.height() < 8)
        return;
    QRect area = workAreaRelativeToScreen().intersected(host);
    if (!area.isValid() || area.isEmpty())
        area = host;
    const QPoint origin = screenGeometry(false).topLeft();
    for (QDialogSkinBase *card : cards()) {
        QRect r = card->geometry();
        // A position stored in screen coordinates.
        if (!r.intersects(host) && origin != QPoint(0, 0) && r.translated(-origin).intersects(host))
            r.translate(-origin);
        const int w = qMax(1, qMin(r.width(), area.width()));
        const int h = qMax(1, qMin(r.height(), area.height()));
        const int x = qMax(area.left(), qMin(r.left(), area.right() - w + 1));
        const int y = qMax(area.top(), qMin(r.top(), area.bottom() - h + 1));
        const QRect clamped(x, y, w, h);
        if (clamped == card->geometry())
            continue;
        card->setCardGeometry(clamped, save);
    }
}

QDialogSkinBase *QDialogDesktopManager::cardAtGlobalPos(const QPoint &globalPos) const
{
    // What lies under the pointer: another program's window over the
    // desktop hides the cards there.
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    if (!under)
        return nullptr;
    // The drag preview follows the pointer and takes no input: what lies
    // under it counts.
    if (under->window() == QDrapHandler::instance()->dragItem())
        under = this;
    for (QDialogSkinBase *card : cards()) {
        if (card->isVisible() && (card == under || card->isAncestorOf(under)))
            return card;
    }
    if (under->window() != this && under->window() != m_wallpaperWindow)
        return nullptr;
    for (QDialogSkinBase *card : cards()) {
        if (card->isVisible() && card->rect().contains(card->mapFromGlobal(globalPos)))
            return card;
    }
    return nullptr;
}

bool QDialogDesktopManager::isPointInCard(const QPoint &globalPos, bool *notTodo) const
{
    const QDialogSkinBase *card = cardAtGlobalPos(globalPos);
    if (notTodo)
        *notTodo = !card || cardType(card) != CardFilterTodo;
    return card != nullptr;
}

// --- painting and events ------------------------------------------------------------

void QDialogDesktopManager::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        if (m_desktopPixmap.isNull()) {
            painter.fillRect(event->rect(), Qt::black);
        } else {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(rect(), m_desktopPixmap);
        }
    }
    // The frame reaches the screen when this paint is flushed, which the
    // event loop does before it runs the queued call.
    if (!m_framePainted && !m_desktopPixmap.isNull()) {
        m_framePainted = true;
        if (m_hideIconsAfterFrame) {
            QTimer::singleShot(0, this, [this] {
                if (m_hideIconsAfterFrame && m_attached && organiserOn() && isVisible())
                    hideIconsOnceShown();
            });
        }
    }
}

void QDialogDesktopManager::showEvent(QShowEvent *event)
{
    if (!m_capturing && m_attached && organiserOn())
        QShortcutManager::instance()->setDesktopPeekActive(true);
    QDialog::showEvent(event);
}

bool QDialogDesktopManager::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pinnedTop) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            updatePinnedShape();
            update();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
