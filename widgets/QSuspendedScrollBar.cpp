/*
 * Keeps a scroll bar in step with a source bar and drives its placement and fading from an event
 * filter on itself, its parent and the view. Fading runs on two timers: one moves the opacity by
 * m_step per tick, the other delays a fade-out. The sign of m_step is the direction, and
 * m_hideDelay carries a fade-out requested by Leave over to the end of a running fade-in.
 */
#include "QSuspendedScrollBar.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QVariant>

namespace {
// Opacity change per 20 ms tick; a full fade takes 15 ticks, about 300 ms.
constexpr double kFadeStep = 0.07;
}

QSuspendedScrollBar::QSuspendedScrollBar(Qt::Orientation, bool fading, QWidget *view, QWidget *parent,
                                         QScrollBar *source)
    : QScrollBar(Qt::Vertical, parent)
    , m_source(source)
    , m_view(view)
    , m_parent(parent)
{
    setObjectName(QStringLiteral("QSuspendedScrollBar"));
    setMouseTracking(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setRange(0, 0);
    setFixedWidth(m_width);
    setProperty("FIRST_SHOW", true);

    installEventFilter(this);
    if (m_parent)
        m_parent->installEventFilter(this);
    if (m_view && m_view != m_parent)
        m_view->installEventFilter(this);

    // Without fading the timers and the effect stay null: currentOpacity() then returns 1,
    // setOpacity() does nothing and the event filter skips its fading part.
    if (fading) {
        m_fadeTimer = new QTimer(this);
        m_fadeTimer->setInterval(20);
        connect(m_fadeTimer, &QTimer::timeout, this, &QSuspendedScrollBar::slot_time_out);
        m_hideTimer = new QTimer(this);
        connect(m_hideTimer, &QTimer::timeout, this, &QSuspendedScrollBar::slot_auto_hide);
        m_effect = new QGraphicsOpacityEffect(this);
        m_effect->setOpacity(0.01);
        setGraphicsEffect(m_effect);
    }
    hide();

    if (m_source) {
        // The two bars set each other's value without looping, because setValue emits valueChanged
        // only when the value really changes.
        connect(m_source, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
        connect(this, &QScrollBar::valueChanged, m_source, &QScrollBar::setValue);
        connect(m_source, &QScrollBar::rangeChanged, this, [this](int min, int max) {
            setRange(min, max);
            // Doubling the page step lengthens the handle. For a range of 0 to 100 and a source
            // page of 50 it covers 100 / 200 of the groove instead of 50 / 150.
            setPageStep(2 * m_source->pageStep());
            setVisible(max > 0);
        });
    }
    if (fading)
        connect(this, &QScrollBar::valueChanged, this, &QSuspendedScrollBar::slot_scroll_show);
}

void QSuspendedScrollBar::setMargins(int left, int top, int right, int bottom)
{
    // Only stored; the bar moves at the next updateGeometryInParent().
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void QSuspendedScrollBar::updateGeometryInParent()
{
    if (!m_parent)
        return;
    const int pw = m_parent->width();
    const int ph = m_parent->height();
    if (orientation() == Qt::Vertical) {
        move(pw - m_width - m_right, m_top);
        // When the margins exceed the parent's height the previous height is kept, since a
        // negative one is not valid. A 300 by 200 parent without margins puts the 5 wide bar at x
        // 295 with height 200.
        if (ph - m_top - m_bottom >= 0)
            setFixedHeight(ph - m_top - m_bottom);
    } else {
        move(m_left, ph - m_width - m_bottom);
        if (pw - m_left - m_right >= 0)
            setFixedWidth(pw - m_left - m_right);
    }
}

double QSuspendedScrollBar::currentOpacity() const
{
    return m_effect ? m_effect->opacity() : 1.0;
}

void QSuspendedScrollBar::setOpacity(double value)
{
    if (m_effect)
        m_effect->setOpacity(value);
}

bool QSuspendedScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_view) {
        if (type == QEvent::Show && m_source && m_source->maximum() > 0)
            show();
        else if (type == QEvent::Hide)
            hide();
    }
    if ((watched == this && type == QEvent::Show) || (watched == m_parent && type == QEvent::Resize)) {
        // Emitted before the bar is placed, so a directly connected receiver can still change the
        // margins for this resize.
        if (watched == m_parent)
            emit signal_parent_resize(m_parent->size());
        updateGeometryInParent();
    }
    if (m_fadeTimer && (watched == this || watched == m_parent || watched == m_view)) {
        // Entering cancels a fade-out that is pending or running and fades in from the current
        // opacity.
        if (type == QEvent::Enter) {
            m_step = kFadeStep;
            m_hideDelay = 0;
            m_fadeTimer->start();
            m_hideTimer->stop();
        } else if (type == QEvent::Leave) {
            if (currentOpacity() < 1) {
                // Let the fade-in finish, then fade out shortly after.
                m_hideDelay = 50;
            } else {
                m_hideDelay = 0;
                m_step = -kFadeStep;
                m_fadeTimer->start();
            }
        }
    }
    return QScrollBar::eventFilter(watched, event);
}

// Adds one step and clamps at the ends, where the timer stops: 0.95 + 0.07 becomes 1. On reaching
// 1 a delay left by Leave starts the hide timer.
void QSuspendedScrollBar::slot_time_out()
{
    double opacity = currentOpacity() + m_step;
    if (opacity <= 0) {
        m_fadeTimer->stop();
        opacity = 0;
    } else if (opacity >= 1) {
        m_fadeTimer->stop();
        if (m_hideDelay > 0)
            m_hideTimer->start(m_hideDelay);
        opacity = 1;
    }
    setOpacity(opacity);
}

void QSuspendedScrollBar::slot_auto_hide()
{
    // The hide timer repeats by default, so it is stopped here to act once per start.
    m_hideTimer->stop();
    m_step = -kFadeStep;
    m_fadeTimer->start();
}

void QSuspendedScrollBar::slot_scroll_show()
{
    if (currentOpacity() < 1) {
        m_step = kFadeStep;
        m_fadeTimer->start();
        m_hideTimer->stop();
    }
}
