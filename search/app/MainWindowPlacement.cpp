// The main window's geometry: the first show, the two view forms, keeping
// the window on a screen, and the reactions to screen changes.
#include "MainWindow.h"

#include "QSettingManager.h"
#include "QViewQuickSearch.h"
#include "ScreenPlacement.h"
#include "SearchAppLog.h"

#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace searchapp {

namespace {

// Used both for the delayed screen check and for the last repeat of a placement on another screen.
constexpr int kScreenSettleMs = 50;
constexpr int kDpiSettleMs = 1000;
// The compact heights leave out the shadow margins: 520 here becomes a window 536 px high, which
// equals kMinimumHeight.
constexpr int kEmptyCompactHeight = 520;
constexpr int kResultsCompactHeight = 720;
// A whole window height, unlike the compact ones: 736 is 720 plus 16, so a window grown to it
// passes the height test in growForResults and is not grown again.
constexpr int kDetailGrownHeight = 736;
constexpr int kDetailGrownMinWidth = 640;
constexpr int kMargins = 2 * MainWindow::kShadowMargin;

// The areas come in the order of QGuiApplication::screens(), which lets screenOfFrame use an index
// into them as an index into the screen list.
QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

} // namespace

// Restores the saved geometry on the first show and leaves later shows alone. The size is set
// before the position, because the check on the screen works with the whole frame.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    QSettingManager *settings = QSettingManager::instance();
    if (m_compact) {
        // A starting size of 656 x 536 that also holds when applyCompactGeometry returns early for
        // lack of a view.
        setFixedSize(kCompactWidth, kEmptyCompactHeight + kMargins);
        applyCompactGeometry();
    } else if (!settings->searchSize().isNull()) {
        // The saved size has no margins: 900 x 600 gives a window of 916 x 616.
        resize(settings->searchSize() + QSize(kMargins, kMargins));
    }
    // QPoint counts 0,0 as null, so that saved position leads to centring as well.
    if (settings->searchPos().isNull())
        m_helper->centerOnScreen();
    else
        move(settings->searchPos());
    ensureOnScreen(false);
    // Taken after the last correction, and marked as this program's own, so that keepPlace and
    // placeToSave accept pos() without asking the window system.
    m_place = pos();
    m_placeIsOwn = true;
    qCDebug(lcSearchApp) << "window shown at" << pos() << "size" << size() << (m_compact ? "compact" : "detail");
    const QString keyword = settings->keyword();
    // Applied from the event loop, after this show has been handled. The view is tested again
    // there because it may have been forgotten in between.
    if (!keyword.isEmpty() && m_quickSearchView)
        QTimer::singleShot(0, this, [this, keyword] {
            if (m_quickSearchView)
                m_quickSearchView->applyKeyword(keyword);
        });
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // A move the window system reports counts where the window system
    // really has the window: a window manager that has just framed the
    // window can report a place the window has already left.
    QPoint place = pos();
    // Spontaneous events come from the window system; the others follow from a move() of this
    // program and are recorded as its own place.
    const bool reported = event->spontaneous();
    if (reported && windowSystemPlace(&place) && place != pos())
        qCDebug(lcSearchApp) << "window reported at" << pos() << "while it is at" << place;
    m_place = place;
    m_placeIsOwn = !reported;
}

// Turns the client position from the window system into a value comparable with pos(): the
// difference from the toolkit's client position is added to pos(). With pos() and geometry() at
// 100,100 and the client reported at 130,110 the result is 130,110. On false *place stays
// unchanged, which moveEvent relies on.
bool MainWindow::windowSystemPlace(QPoint *place) const
{
    QPoint client;
    if (!isVisible() || !QFramelessWindowHelper::windowSystemTopLeft(this, &client))
        return false;
    *place = pos() + (client - geometry().topLeft());
    return true;
}

void MainWindow::keepPlace()
{
    // Before the first show the saved position has not been applied yet, and a maximized window
    // must not be moved.
    if (!m_firstShown || !isVisible() || isMaximized())
        return;
    // A place this program asked for may not have reached the window
    // system yet.
    if (m_placeIsOwn && pos() == m_place)
        return;
    QPoint place;
    if (windowSystemPlace(&place) && place != pos())
        move(place);
}

QPoint MainWindow::placeToSave() const
{
    QPoint place;
    // The window system is asked only if the pending position is not this program's own; if it
    // gives no answer, the pending position is used after all.
    if ((m_placeIsOwn && m_pendingPos == m_place) || !windowSystemPlace(&place))
        return m_pendingPos;
    return place;
}

// Tries the window's own screen, then the screen under the frame's centre, then the one with the
// largest overlap. Callers must be ready for nullptr.
QScreen *MainWindow::screenOfFrame(const QRect &frame) const
{
    // The window system's idea of the window's screen lags behind a screen
    // that went away: it counts only while it still touches the frame.
    if (QWindow *handle = windowHandle()) {
        if (QScreen *screen = handle->screen(); screen && screen->geometry().intersects(frame))
            return screen;
    }
    if (QScreen *screen = QGuiApplication::screenAt(frame.center()))
        return screen;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // indexOf gives -1 when the primary screen is not in the list; std::max turns that into the
    // first screen as the fallback index.
    const int index = placement::areaWithLargestOverlap(
        frame, availableAreas(), std::max(0, int(screens.indexOf(QGuiApplication::primaryScreen()))));
    return index >= 0 ? screens.at(index) : nullptr;
}

void MainWindow::ensureOnScreen(bool force)
{
    if (!m_helper)
        return;
    if (isMaximized()) {
        // A maximized window is left as it is unless a reset is forced; then it must be normal
        // first, since the steps below move and size it.
        if (!force)
            return;
        showNormal();
    }
    const QRect frame = frameGeometry();
    QScreen *current = screenOfFrame(frame);

    if (!force && placement::isReachable(frame, availableAreas())) {
        if (!current)
            return;
        const QPoint target = placement::clampedInto(frame, current->availableGeometry());
        if (target == frame.topLeft())
            return;
        qCDebug(lcSearchApp) << "window pushed inside its screen:" << frame.topLeft() << "->" << target;
        // move() takes a pos() value, so the frame's shift is added to pos(). A frame at x 1500
        // with a target of 1264 moves the window by -236.
        move(pos() + (target - frame.topLeft()));
        QSettingManager::instance()->setSearchPos(pos());
        return;
    }

    // A reset goes to the primary screen; an unreachable window goes to the screen with the mouse
    // cursor, or to the primary one if the cursor is on none.
    QScreen *targetScreen = force ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(QCursor::pos());
    if (!targetScreen)
        targetScreen = QGuiApplication::primaryScreen();
    if (!targetScreen)
        return;
    const QRect area = targetScreen->availableGeometry();
    qCDebug(lcSearchApp) << "window centred on" << targetScreen->name() << area
                         << (force ? "(reset)" : "(unreachable)") << "from" << frame.topLeft();
    move(placement::centredOn(area, size()));
    // On the same screen one pass that centres and saves is enough. On another one the window must
    // also take its form again.
    const bool screenChanged = force || targetScreen != current;
    finishPlacement(area, screenChanged);
    if (screenChanged) {
        // Moving to another screen can still change the window's size or frame once events are
        // processed, so the placement is repeated from the event loop and again after 50 ms.
        QTimer::singleShot(0, this, [this, area] { finishPlacement(area, true); });
        QTimer::singleShot(kScreenSettleMs, this, [this, area] { finishPlacement(area, true); });
    }
}

void MainWindow::finishPlacement(const QRect &area, bool screenChanged)
{
    // The form comes first, since the centring below uses the frame size that results from it. The
    // position is saved last, as it finally is.
    if (screenChanged) {
        if (m_compact) {
            applyCompactGeometry();
        } else {
            applyDetailLimits();
            resize(detailWindowSize());
        }
        if (m_quickSearchView)
            m_quickSearchView->requestFlatLayout();
    }
    const QPoint target = placement::centredInside(area, frameGeometry().size());
    if (target != frameGeometry().topLeft())
        move(pos() + (target - frameGeometry().topLeft()));
    QSettingManager::instance()->setSearchPos(pos());
}

// The whole window size, margins included: 656 x 536 when the saved size is 0 x 0, otherwise the
// saved size plus 16 px each way.
QSize MainWindow::detailWindowSize() const
{
    const QSize saved = QSettingManager::instance()->searchSize();
    if (saved.isNull())
        return QSize(kMinimumWidth, kMinimumHeight);
    return saved + QSize(kMargins, kMargins);
}

void MainWindow::applyDetailLimits()
{
    // The compact form's setFixedSize has set minimum and maximum alike; until both are replaced,
    // a resize would be held at the compact size.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_helper->setResizable(true);
}

// Mode 0 is the compact form, any other value the detail form. The place is secured before the
// first size change.
void MainWindow::slotViewModeChanged(int nMode)
{
    keepPlace();
    m_compact = nMode == 0;
    if (!m_compact) {
        if (m_quickSearchView)
            m_quickSearchView->setCompactWindow(false);
        if (m_helper->maximizeButton)
            m_helper->maximizeButton->show();
        m_helper->doubleClickMaximize = true;
        // The limits must be lifted before the resize, which the compact form's fixed size would
        // otherwise block.
        applyDetailLimits();
        resize(detailWindowSize());
        if (m_quickSearchView)
            m_quickSearchView->requestFlatLayout();
    } else {
        if (isMaximized())
            showNormal();
        if (m_helper->maximizeButton)
            m_helper->maximizeButton->hide();
        m_helper->doubleClickMaximize = false;
        m_helper->setResizable(false);
        if (m_quickSearchView)
            m_quickSearchView->setCompactWindow(true);
        applyCompactGeometry();
        // The compact form goes back to the saved position, even if fitting its height has just
        // moved it; the check at the end then corrects a place off the screen.
        const QPoint saved = QSettingManager::instance()->searchPos();
        if (!saved.isNull())
            move(saved);
    }
    // A larger form may reach past the screen's edge.
    if (isVisible())
        ensureOnScreen(false);
}

void MainWindow::slotCompactGeometryNeeded()
{
    if (m_compact)
        applyCompactGeometry();
    else
        growForResults();
}

void MainWindow::applyCompactGeometry()
{
    // Callers need not check the mode or the view: in the detail form, or without a view, nothing
    // happens.
    if (!m_compact || !m_quickSearchView || !m_helper)
        return;
    keepPlace();
    m_quickSearchView->setCompactWindow(true);
    m_quickSearchView->requestFlatLayout();
    // An empty query gives 520. With results the content counts up to 720, so 900 gives 720 and a
    // window of 736. While busy the content has no limit here, and without results it is capped at
    // 520.
    int height = kEmptyCompactHeight;
    if (!m_quickSearchView->isQueryEmpty()) {
        const int content = kTitleBarHeight + m_quickSearchView->compactContentHeight();
        if (m_quickSearchView->hasResults())
            height = std::min(content, kResultsCompactHeight);
        else if (m_quickSearchView->isBusy())
            height = content;
        else
            height = std::min(content, kEmptyCompactHeight);
    }
    // However many results there are, the window never grows past the
    // available height of its screen, and a window that grew over the
    // screen's bottom edge moves up into it.
    QScreen *screen = screenOfFrame(frameGeometry());
    // Without a screen the area is invalid, and both the height limit and the move into the screen
    // are skipped.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // An available height of 600 leaves 584 for the content, so that the window with its margins
    // just fits.
    if (area.isValid())
        height = std::min(height, area.height() - kMargins);
    m_helper->setResizable(false);
    setFixedSize(kCompactWidth, height + kMargins);
    if (isVisible() && area.isValid()) {
        const QRect frame = frameGeometry();
        const QPoint target = placement::clampedInto(frame, area);
        if (target != frame.topLeft())
            move(pos() + (target - frame.topLeft()));
    }
    // Requested again because the view's height may have changed since the first request.
    m_quickSearchView->requestFlatLayout();
}

void MainWindow::growForResults()
{
    if (!m_quickSearchView || !m_quickSearchView->hasResults() || isMaximized()
        || height() - kMargins >= kResultsCompactHeight)
        return;
    keepPlace();
    // The width test leaves out the margins and adds them back: 656 stays 656 and 1000 stays 1000,
    // so a wide window keeps its width.
    resize(std::max(width() - kMargins, kDetailGrownMinWidth) + kMargins, kDetailGrownHeight);
    m_quickSearchView->refreshFlatList();
}

// Watches the present screens and those added later. A removed screen or a new primary one leads
// straight to the delayed check.
void MainWindow::connectScreens()
{
    auto *app = qGuiApp;
    connect(app, &QGuiApplication::screenRemoved, this, &MainWindow::scheduleEnsureOnScreen);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &MainWindow::scheduleEnsureOnScreen);
    connect(app, &QGuiApplication::screenAdded, this, &MainWindow::watchScreen);
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
}

void MainWindow::watchScreen(QScreen *screen)
{
    // A screen that shrinks, moves or changes its panels is a new display
    // configuration too.
    connect(screen, &QScreen::geometryChanged, this, &MainWindow::slotDisplayConfigurationChanged,
            Qt::UniqueConnection);
    // With a unique connection, watching the same screen twice does not run the slot twice.
    connect(screen, &QScreen::availableGeometryChanged, this, &MainWindow::slotDisplayConfigurationChanged,
            Qt::UniqueConnection);
}

// Several signals for one change start several shots; a later run that finds the window in place
// returns without moving it.
void MainWindow::scheduleEnsureOnScreen()
{
    QTimer::singleShot(kScreenSettleMs, this, [this] { ensureOnScreen(false); });
}

void MainWindow::slotDisplayConfigurationChanged()
{
    scheduleEnsureOnScreen();
}

void MainWindow::slotScreenStateChanged(QScreen *screen)
{
    Q_UNUSED(screen)
}

void MainWindow::slotAddScreenStateChanged(QScreen *screen)
{
    QWindow *handle = windowHandle();
    if (!m_helper || !isVisible() || !handle || !handle->screen() || !screen
        || qFuzzyCompare(screen->devicePixelRatio(), handle->screen()->devicePixelRatio()))
        return;
    // Screens of another scale: once they have settled, the window takes its
    // form again, centred on the primary screen.
    QTimer::singleShot(kDpiSettleMs, this, [this] {
        // The window may have been hidden during the wait, and a hidden one is not recentred.
        if (isVisible())
            ensureOnScreen(true);
    });
}

// A removed screen is handled like an added one: its scale is compared with that of the window's
// present screen.
void MainWindow::slotRemoveScreenStateChanged(QScreen *screen)
{
    slotAddScreenStateChanged(screen);
}

} // namespace searchapp
