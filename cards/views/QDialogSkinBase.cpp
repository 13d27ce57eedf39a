/*
 * Ties a card window to its frameless helper and to the settings, and handles its saving, painting
 * and margin input. Moves and resizes reported by the helper are clamped, stored and marked in
 * m_geometryDirty; the next mouse release finishes the placement and clears the mark. Changes of
 * picture, size or position only set m_blurStale, and a paint that needs the blur rebuilds it.
 * m_folded, m_animating, m_inCleanMode and m_settingGeometry keep geometry the user did not choose
 * out of the partition file. The saving slots are connected at the first show, not in the
 * constructor.
 */
#include "QDialogSkinBase.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/QCardHost.h"
#include "core/CardTypes.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/frameless/QShadowBorder.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Margin on each side of the painted panel: a window 316 px wide shows a panel of 300.
constexpr int kMargin = 8;
// Serves both as the helper's drag height and as the title height given to the skin painting, so
// the drawn title and the draggable one stay the same.
constexpr int kTitleDragHeight = 40;
constexpr int kNotifyDelayMs = 120;
constexpr int kBlurRadius = 12;

QRect primaryAvailableGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A QGraphicsEffect works on graphics items, so the picture takes a detour through a scene. The
// scene owns the item and the item owns the effect; both go with the scene at the end of the
// function.
QPixmap blurred(const QPixmap &source)
{
    QPixmap out(source.size());
    // A new QPixmap has undefined content, so it is cleared before anything is blended onto it.
    out.fill(Qt::transparent);
    QGraphicsScene scene;
    auto *item = new QGraphicsPixmapItem(source);
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(kBlurRadius);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    scene.render(&painter, QRectF(), QRectF(), Qt::KeepAspectRatio);
    return out;
}

} // namespace

QDialogSkinBase::QDialogSkinBase(const QString &iniPath, QWidget *parent)
    : QDialogEx(parent, QSettingManager::instance()->cardRadius())
    , m_deskSettings(iniPath)
{
    QSettingManager *settings = QSettingManager::instance();
    QFramelessWindowHelper *h = helper();
    h->centerOnFirstShow = false;
    h->titleHeight = kTitleDragHeight;
    h->clampToWorkArea = true;
    h->useSystemMove = false;
    h->setTitleDragHooks([this](const QPoint &p) { return canStartTitleDrag(p); },
                         [this](const QPoint &p) { return adjustMovePosition(p); });
    h->setResizeGeometryHook(
        [this](const QRect &proposed, Qt::Edges edges) { return adjustResizeGeometry(proposed, edges); });
    // The host is looked up when a drag ends, not captured here, and a card without a host has no
    // guides to hide.
    auto hideGuides = [this]() {
        if (QCardHost *host = QCardHost::parentHost(this))
            host->hideSnapGuides(this);
    };
    connect(h, &QFramelessWindowHelper::sigTitleDragEnded, this, hideGuides);
    connect(h, &QFramelessWindowHelper::sigResizeDragEnded, this, hideGuides);
    h->notifyDelayMs = kNotifyDelayMs;
    h->ensureNotifyTimers();
    refreshHelperWorkArea();
    // The margin's strips and the card itself pass presses outside the
    // input region on.
    installEventFilter(this);
    // Reaches the strips that exist at this point; a strip created later would need the filter
    // installed on it as well.
    for (QShadowBorder *strip : findChildren<QShadowBorder *>(QString(), Qt::FindDirectChildrenOnly))
        strip->installEventFilter(this);

    // A card is a child of the host's window, in the host's coordinates. It
    // is no native window of its own: the host paints the desktop picture
    // under the cards, and the cards' translucent shadow margins and rounded
    // corners blend over it, which native child windows cannot do without a
    // compositing manager. Without a host it is a tool window kept below
    // the others.
    if (parent)
        setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    else
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint
                       | Qt::WindowStaysOnBottomHint);
    // close() therefore deletes the card, and pointers held elsewhere must not outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    h->setShadowEnabled(settings->cardShadowVisible());

    connect(settings, &QSettingManager::sigDesktopBlurChanged, this, &QDialogSkinBase::slotBlurStateChanged);
    connect(settings, &QSettingManager::sigDesktopCardSkinStateChanged, this, &QDialogSkinBase::slotSkinChanged);
    connect(settings, &QSettingManager::sigDesktopCardAutoFoldChanged, this,
            &QDialogSkinBase::slotDesktopCardAutoFoldChanged);
    connect(settings, &QSettingManager::sigDesktopCardRadiusChanged, this,
            &QDialogSkinBase::slotDesktopCardRadiusChanged);
    connect(settings, &QSettingManager::sigDesktopCardShadowVisible, this,
            &QDialogSkinBase::slotDesktopCardShadowVisible);

    // setSkin only stores the id and asks for a repaint. slotSkinChanged would call
    // applySkinColors, which is pure virtual and has no subclass to run in while this constructor
    // is active.
    setSkin(settings->cardSkinId(), false);
    slotWallpaperChanged();
}

QDialogSkinBase::~QDialogSkinBase()
{
    if (QFramelessWindowHelper *h = helper()) {
        h->resetDragState();
        // QDialogEx detaches the helper after this part of the card is gone;
        // the notifications it flushes then must not reach these slots.
        disconnect(h, nullptr, this, nullptr);
    }
}

bool QDialogSkinBase::dropFilesAtCursor(const QStringList &)
{
    return false;
}

void QDialogSkinBase::setExpandedContentVisible(bool) {}

void QDialogSkinBase::expandedLayoutReady() {}

void QDialogSkinBase::refreshHelperWorkArea()
{
    // The helper holds a copy of the work area, so it is renewed at each show, on screen changes
    // and whenever keepOnScreen does its clamping.
    if (QFramelessWindowHelper *h = helper())
        h->dragBounds = primaryAvailableGeometry();
}

bool QDialogSkinBase::titleHeld() const
{
    const QFramelessWindowHelper *h = helper();
    // Already true at the press, before the card has moved, so saving and folding wait for the
    // whole gesture.
    return h && (h->isTitlePressed() || h->isTitleDragging());
}

// --- first show and screens ---------------------------------------------------

void QDialogSkinBase::showEvent(QShowEvent *event)
{
    if (m_firstShow) {
        // Geometry set before the first show thus does not come back as a user's move. Without the
        // flag every later show would connect again and run both slots several times per change.
        m_firstShow = false;
        connect(helper(), &QFramelessWindowHelper::sigPosChanged, this, &QDialogSkinBase::slotPositionChanged);
        connect(helper(), &QFramelessWindowHelper::sigResized, this, &QDialogSkinBase::slotSizeChanged);
    }
    refreshHelperWorkArea();
    QDialogEx::showEvent(event);
}

void QDialogSkinBase::refreshScreenGeometry()
{
    refreshHelperWorkArea();
    if (layout())
        layout()->activate();
    updateGeometry();
    slotWallpaperChanged();
    update();
}

// --- saving -----------------------------------------------------------------------

void QDialogSkinBase::slotPositionChanged(QPoint)
{
    // Skips changes made inside setCardGeometry, positions passed through while the title is held,
    // and those of strips, animations and clean mode, so the file keeps the place the card opens
    // at.
    if (m_settingGeometry || titleHeld() || m_folded || m_animating || m_inCleanMode)
        return;
    // Clamped first, so that the position read by pos() below is the one the card ends up at.
    keepOnScreen();
    m_deskSettings.setPos(pos());
    // Set last because keepOnScreen clears it through setCardGeometry when it has to move the
    // card.
    m_geometryDirty = true;
}

void QDialogSkinBase::slotSizeChanged(QSize size)
{
    if (m_settingGeometry || m_folded || m_animating || m_inCleanMode)
        return;
    keepOnScreen();
    slotWallpaperChanged();
    m_deskSettings.setSize(size);
    m_geometryDirty = true;
}

void QDialogSkinBase::mouseReleaseEvent(QMouseEvent *event)
{
    QDialogEx::mouseReleaseEvent(event);
    // A release that followed no stored move or resize, such as a plain click, ends here.
    if (!m_geometryDirty)
        return;
    keepOnScreen();
    // With the pointer still over an open card autoFold changes nothing; the fold then comes from
    // leaveEvent.
    autoFold(false);
    // Backups of a merge or split of the folder, file and document
    // partitions: once the user placed the card by hand they are dropped.
    const QString dir = QSettingManager::desktopCacheDir();
    switch (m_deskSettings.filterType()) {
    case CardFilterFolders:
        removeCardFiles(dir + QStringLiteral("desktop_folder.ini"), QStringLiteral(".merged.bak"));
        break;
    case CardFilterFiles:
        removeCardFiles(dir + QStringLiteral("desktop_file.ini"), QStringLiteral(".merged.bak"));
        break;
    case CardFilterDocuments:
        removeCardFiles(dir + QStringLiteral("desktop_docs.ini"), QStringLiteral(".split.bak"));
        break;
    default: break;
    }
    m_geometryDirty = false;
    slotWallpaperChanged();
}

// --- enter and leave ----------------------------------------------------------------

void QDialogSkinBase::enterEvent(QEvent *event)
{
    // This is what opens a strip. For an open card autoFold stops at its own pointer check.
    if (!titleHeld())
        autoFold(false);
    QDialogEx::enterEvent(event);
}

void QDialogSkinBase::leaveEvent(QEvent *event)
{
    // A leave event can arrive while the pointer is still inside the card's rectangle, for
    // instance when a popup opens over it; that is no reason to fold.
    if (!titleHeld() && !QRect(mapToGlobal(QPoint(0, 0)), size()).contains(QCursor::pos())) {
        // The delay lets the pointer slip out and back. The title is checked again because a press
        // may have begun meanwhile, and autoFold looks at the pointer once more.
        QTimer::singleShot(200, this, [this]() {
            if (!titleHeld())
                autoFold(false);
        });
    }
    QDialogEx::leaveEvent(event);
}

// --- background and painting ---------------------------------------------------------

void QDialogSkinBase::slotWallpaperChanged()
{
    m_blurStale = true;
    update();
}

const QPixmap &QDialogSkinBase::blurredBackground() const
{
    if (!m_blurStale)
        return m_blurredBackground;
    // Cleared before the early returns, so an empty result is remembered too: without a picture
    // the work is not repeated at every paint, only after slotWallpaperChanged.
    m_blurStale = false;
    m_blurredBackground = QPixmap();
    const double r = devicePixelRatioFor(const_cast<QDialogSkinBase *>(this));
    const QRect g = geometry();
    if (!g.isValid())
        return m_blurredBackground;
    QCardHost *host = QCardHost::instance();
    const QPixmap picture = host ? host->desktopPicture() : QPixmap();
    if (picture.isNull())
        return m_blurredBackground;
    // Turns logical into picture pixels. At ratio 1.5 a card at (100, 50) of 300 x 200 takes the
    // crop (150, 75) of 450 x 300. The minimum of 1 keeps rounding from emptying it; the
    // intersection cuts off what lies outside the picture.
    const QRect crop =
        QRect(int(std::lround(g.left() * r)), int(std::lround(g.top() * r)),
              std::max(1, int(std::lround(g.width() * r))), std::max(1, int(std::lround(g.height() * r))))
            .intersected(picture.rect());
    if (!crop.isEmpty())
        m_blurredBackground = blurred(picture.copy(crop));
    return m_blurredBackground;
}

void QDialogSkinBase::slotBlurStateChanged(bool bEnable)
{
    if (bEnable) {
        slotWallpaperChanged();
        return;
    }
    // Switched off, the pixmap is released, and the cleared flag makes blurredBackground return
    // the null pixmap instead of building a new one.
    m_blurStale = false;
    m_blurredBackground = QPixmap();
    update();
}

void QDialogSkinBase::resizeEvent(QResizeEvent *event)
{
    QDialogEx::resizeEvent(event);
    // An animation resizes the window at every frame, and paintEvent leaves the blur out
    // meanwhile. The handlers at the end of the animation mark it stale once.
    if (!m_animating)
        slotWallpaperChanged();
}

void QDialogSkinBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // While animating, even a narrow window is drawn as a full panel, so near the strip size the
    // inset rectangle becomes empty and nothing is painted. A resting strip loses the margin only
    // along its length: 4 x 316 becomes 4 x 300.
    const bool strip = !m_animating && (m_folded || width() <= 5 || height() <= 5);
    QRect q;
    if (!strip)
        q = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    else if (width() > 5)
        q = rect().adjusted(kMargin, 0, -kMargin, 0);
    else
        q = rect().adjusted(0, kMargin, 0, -kMargin);
    if (q.isEmpty())
        return;
    // A strip rounds by half its thickness, at most 4: for 4 x 300 that is 2.
    const int radius =
        strip ? std::min(std::min(q.width(), q.height()) / 2, 4) : QSettingManager::instance()->cardRadius();

    QPainterPath clip;
    clip.addRoundedRect(QRectF(q), radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);

    QCardHost *parentHost = QCardHost::parentHost(this);
    // The order matters: blurredBackground comes last, so the costly blur is not made when an
    // earlier test already rules it out. The call also brings m_blurredBackground up to date for
    // drawPixmap.
    if (!m_animating && QSettingManager::instance()->blurBackground() && !(parentHost && parentHost->isPinnedTop())
        && !blurredBackground().isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(q, m_blurredBackground);
    }
    // A strip passes its own height as the title height, so all of it is painted as title.
    QSkinManager::instance()->paintCardSkin(m_skinId, &painter, q, radius, strip ? q.height() : kTitleDragHeight);

    if (strip) {
        // The clip follows the same shape and would cut into the outline. The half pixel offsets
        // put the 1 px pen on pixel centres, which keeps the straight sides sharp.
        painter.setClipping(false);
        painter.setPen(QPen(QBrush(QColor(255, 255, 255, 56)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(q.left() + 0.5, q.top() + 0.5, q.width() - 1, q.height() - 1), radius,
                                radius);
        return;
    }
    if (!m_previewing)
        return;
    // The badge of a skin tried out in the skin dialog.
    const QRect badge(QPoint(q.right() - 66, q.top() + 8), QPoint(q.right() - 7, q.top() + 31));
    QLinearGradient fill(badge.topLeft(), badge.bottomRight());
    fill.setColorAt(0, QColor(QStringLiteral("#4a6cf7")));
    fill.setColorAt(1, QColor(QStringLiteral("#6b8cff")));
    // Both badge corners are inclusive, which makes it 60 x 24 px; the radius min(24 / 2, 12) = 12
    // turns its ends into half circles.
    QSkinManager::drawRoundedPanel(&painter, QRectF(badge), std::min(badge.height() / 2, 12), fill,
                                   QColor(255, 255, 255, 71));
    QFont font = QStaticManager::instance()->appFont(10);
    font.setWeight(63);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#FFFFFF")));
    painter.drawText(badge, Qt::AlignCenter, tr("预览中"));
}

// --- skins and settings ----------------------------------------------------------------

void QDialogSkinBase::setSkin(int id, bool preview)
{
    m_skinId = id;
    m_previewing = preview;
    update();
}

void QDialogSkinBase::slotSkinChanged(int nId, bool bPreview)
{
    // Stored first, so that skinId() and isPreviewing() already give the new values while the
    // subclass recolours.
    setSkin(nId, bPreview);
    applySkinColors(m_skinId, bPreview);
}

void QDialogSkinBase::slotDesktopCardAutoFoldChanged()
{
    // Once the setting is off, autoFold(false) returns early and the pointer could no longer open
    // the strip, so a folded card is opened here by force.
    if (!QSettingManager::instance()->cardAutoFold() && m_folded)
        autoFold(true);
}

void QDialogSkinBase::slotDesktopCardRadiusChanged(int nRadius)
{
    // paintEvent reads the radius from the settings, so the panel needs just the repaint; the
    // shadow has to be told.
    helper()->setShadowRadius(nRadius);
    update();
}

void QDialogSkinBase::slotDesktopCardShadowVisible(bool bVisible)
{
    helper()->setShadowEnabled(bVisible);
    update();
}

// --- input through the transparent margin -------------------------------------------------------

QRect QDialogSkinBase::panelRect() const
{
    // A side of 16 px or less leaves no valid panel between the margins, and the whole window
    // counts instead.
    const QRect panel = rect().adjusted(8, 8, -8, -8);
    // A card parked or folded to a strip is nothing but its strip.
    if (!panel.isValid() || m_folded || m_animating)
        return rect();
    return panel;
}

QWidget *QDialogSkinBase::widgetBeneath(const QPoint &globalPos) const
{
    // A card that is a window of its own has no siblings to search, so null means there is nobody
    // to pass the press to.
    QWidget *host = parentWidget();
    if (!host || isWindow())
        return nullptr;
    const QPoint at = host->mapFromGlobal(globalPos);
    const QObjectList &siblings = host->children();
    // Children are in stacking order, the top last.
    for (int i = siblings.indexOf(const_cast<QDialogSkinBase *>(this)) - 1; i >= 0; --i) {
        auto *w = qobject_cast<QWidget *>(siblings.at(i));
        if (!w || w->isWindow() || !w->isVisible() || w->testAttribute(Qt::WA_TransparentForMouseEvents)
            || !w->geometry().contains(at))
            continue;
        // A point in the transparent margin of a lower card falls through that card too, and the
        // search goes on beneath it.
        if (auto *card = qobject_cast<QDialogSkinBase *>(w)) {
            if (!card->panelRect().contains(card->mapFromParent(at)))
                continue;
        }
        // childAt gives null where no child lies, and then the widget itself takes the event.
        QWidget *deepest = w->childAt(w->mapFromParent(at));
        return deepest ? deepest : w;
    }
    return host;
}

bool QDialogSkinBase::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
         || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)
        && watched->isWidgetType()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Once a press was passed on, its moves and release follow it, even when the pointer is
        // over this card's panel by then. The QPointer turns null if the receiver is deleted in
        // between.
        QWidget *target = m_pressPassedTo;
        const bool pressing = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        if (!target && pressing && !panelRect().contains(mapFromGlobal(mouse->globalPos()))) {
            target = widgetBeneath(mouse->globalPos());
            // Over the bare desktop the margin of a card that can be resized
            // is its resize grip.
            const bool resizable = m_deskSettings.expanded() && !m_deskSettings.fixed();
            // With no target the event goes on to QDialogEx, which leaves the press on the margin
            // to start a resize.
            if (target == parentWidget() && resizable)
                target = nullptr;
        }
        if (target) {
            // The receiver is kept until the last button is up: with left and right held, the
            // first release does not end the passing.
            if (pressing)
                m_pressPassedTo = target;
            else if (type == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
                m_pressPassedTo = nullptr;
            // Rebuilt because the local position has to be in the receiver's coordinates; the
            // remaining fields are copied.
            QMouseEvent passed(type, target->mapFromGlobal(mouse->globalPos()), mouse->windowPos(),
                               mouse->screenPos(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                               mouse->source());
            QCoreApplication::sendEvent(target, &passed);
            // Consumed, so that neither the card nor the strip acts on the same press as well.
            return true;
        }
    }
    return QDialogEx::eventFilter(watched, event);
}
