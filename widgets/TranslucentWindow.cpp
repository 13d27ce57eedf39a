/*
 * Follows a window through an event filter and adapts it to whether the window system blends.
 * Show, activation and reparenting lead to refresh(), which updates m_composited and then the
 * mask; a resize recomputes just the mask from the last answer. Paint events read the same flag to
 * decide on the base fill. The panel function is called anew for each mask, so the shape follows
 * the window's current size.
 */
#include "widgets/TranslucentWindow.h"

#include "platform/compositing.h"
#include "widgets/RoundedPath.h"
#include "widgets/WidgetsLog.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

TranslucentWindow::TranslucentWindow(QWidget *window, PanelShape panel, const QColor &base)
    : QObject(window)
    , m_window(window)
    , m_panel(std::move(panel))
    , m_base(base)
{
    setObjectName(QStringLiteral("TranslucentWindow"));
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->installEventFilter(this);
}

TranslucentWindow *TranslucentWindow::attach(QWidget *window, PanelShape panel, const QColor &base)
{
    if (!window)
        return nullptr;
    // One object per window: a second one would filter the same events and compete for the mask.
    if (TranslucentWindow *existing = of(window)) {
        existing->m_panel = std::move(panel);
        existing->m_base = base;
        existing->applyMask();
        return existing;
    }
    auto *shape = new TranslucentWindow(window, std::move(panel), base);
    // A window already on screen sends no Show event to start the first query, so it is made here;
    // a hidden one is handled when it is shown.
    if (window->isVisible())
        shape->refresh();
    return shape;
}

TranslucentWindow::PanelShape TranslucentWindow::roundedPanel(const QMargins &margins, qreal radius)
{
    return [margins, radius](const QRect &rect) {
        const QRectF panel = QRectF(rect.marginsRemoved(margins));
        return roundedRectPath(panel, radius, radius, radius, radius);
    };
}

// Searches direct children only, so an object attached to a widget deeper inside the window is not
// mistaken for the window's own.
TranslucentWindow *TranslucentWindow::of(const QWidget *window)
{
    return window ? window->findChild<TranslucentWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TranslucentWindow::isComposited(const QWidget *window)
{
    const TranslucentWindow *shape = of(window);
    return !shape || !shape->shapesWindow() || shape->m_composited;
}

void TranslucentWindow::setBaseColor(const QColor &color)
{
    m_base = color;
    // The base colour is painted only while blending is off, so otherwise no repaint is needed.
    if (m_window && !m_composited)
        m_window->update();
}

// The curve is flattened and rounded to whole pixels, because a window mask has no partial
// coverage.
QRegion TranslucentWindow::panelRegion() const
{
    if (!m_window || !m_panel)
        return QRegion();
    const QPainterPath path = m_panel(m_window->rect());
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

bool TranslucentWindow::shapesWindow() const
{
    return m_window && m_window->isWindow();
}

void TranslucentWindow::refresh()
{
    if (!m_window)
        return;
    const bool composited = !shapesWindow() || platform::compositingActive();
    // Compared before the flag is overwritten, and the flag is set before applyMask(), which reads
    // it.
    const bool changed = composited != m_composited;
    m_composited = composited;
    applyMask();
    if (changed) {
        qCDebug(lcWidgets) << "TranslucentWindow" << m_window->objectName() << "composited" << composited;
        m_window->update();
        emit sigCompositedChanged(composited);
    }
}

void TranslucentWindow::applyMask()
{
    if (!m_window)
        return;
    // An empty region stands for "no mask". It also results from a missing panel function or a
    // panel without area, so the window is then left unmasked instead of being cut away entirely.
    const QRegion region = m_composited || !shapesWindow() ? QRegion() : panelRegion();
    if (region.isEmpty()) {
        if (!m_window->mask().isEmpty())
            m_window->clearMask();
    } else if (m_window->mask() != region) {
        m_window->setMask(region);
    }
}

bool TranslucentWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
    // Reparenting can turn a top-level into a child or back, which changes whether the window is
    // shaped at all.
    case QEvent::ParentChange: refresh(); break;
    case QEvent::Resize: applyMask(); break;
    case QEvent::Paint:
        // Runs before the window's own painting, inside its paint event.
        if (!m_composited && shapesWindow()) {
            // Source mode overwrites the pixels, alpha included, instead of blending with what was
            // there. The painter ends with this block, before the window opens its own.
            QPainter painter(m_window);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(m_window->rect(), m_base);
        }
        break;
    default: break;
    }
    // The base filter returns false, so the window still receives the event and paints over the
    // fill.
    return QObject::eventFilter(watched, event);
}
