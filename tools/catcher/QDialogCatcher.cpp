/*
 * Lets the user pick one window on a still picture of the primary screen. showCatcher() takes the
 * window list and the picture and then shows the overlay; mouse moves turn the position into a
 * target and a highlight, which paintEvent() draws and a mouse release reports. A null highlight
 * means that there is nothing to catch. A catch and a cancel both hide the overlay before they
 * signal.
 */
#include "QDialogCatcher.h"

#include "widgets/DevicePixelRatio.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

const QString kCrosshair = QStringLiteral(":/Img/res/tool_wingrab_crosshair.svg");
const QColor kDimming(0, 0, 0, 170);
// The crosshair's pointed spot lies 4 px inside its 40 x 40 image.
constexpr int kCrosshairSpot = 4;
constexpr int kCrosshairSize = 40;
// Time for the overlay's window to be shown before it asks for the keyboard.
constexpr int kActivateDelayMs = 100;

} // namespace

QDialogCatcher::QDialogCatcher(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, moves arrive only while a button is held, and the highlight would not
    // follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
    m_crosshair.load(kCrosshair, 1, 1);
}

void QDialogCatcher::showCatcher()
{
    hide();
    m_windows.clear();
    m_highlight = QRect();
    m_target = 0;
    m_windows.rebuild(devicePixelRatioFor(nullptr));
    m_mouse = QPoint(0, 0);
    m_press = QPoint(0, 0);
    QScreen *screen = QGuiApplication::primaryScreen();
    m_frozen = screen ? screen->grabWindow(0) : QPixmap();
    setGeometry(QRect(QPoint(0, 0), screen ? screen->size() : QSize()));
    show();
    QTimer::singleShot(kActivateDelayMs, this, [this]() {
        // A quick catch or cancel may have hidden the overlay within the delay; then it must not
        // ask for the keyboard.
        if (isVisible()) {
            raise();
            activateWindow();
        }
    });
}

void QDialogCatcher::reject()
{
    hide();
    emit sigCancel();
}

void QDialogCatcher::mouseMoveEvent(QMouseEvent *event)
{
    m_mouse = event->pos();
    const CatchWindowList::Hit hit = m_windows.hitTest(m_mouse, rect());
    m_target = hit.window;
    m_highlight = hit.highlight;
    update();
}

void QDialogCatcher::mousePressEvent(QMouseEvent *event)
{
    m_press = event->pos();
    update();
}

void QDialogCatcher::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_highlight.isNull()) {
        hide();
        emit sigCatchOneWindow(m_target);
    }
    m_press = QPoint(0, 0);
    update();
}

void QDialogCatcher::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QDialogCatcher::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioFor(nullptr);
    painter.drawPixmap(rect(), m_frozen);
    if (!m_highlight.isNull()) {
        painter.fillRect(rect(), kDimming);
        // The highlight is in logical pixels, the source in pixels of the picture: at a ratio of
        // 1.5, (100, 40) sized 200 x 100 reads from (150, 60) sized 300 x 150.
        const QRectF source(m_highlight.left() * ratio, m_highlight.top() * ratio, m_highlight.width() * ratio,
                            m_highlight.height() * ratio);
        painter.drawPixmap(QRectF(m_highlight), m_frozen, source);
    }
    const QPoint corner = m_mouse - QPoint(kCrosshairSpot, kCrosshairSpot);
    m_crosshair.draw(&painter, 0, 0, QRect(corner, QSize(kCrosshairSize, kCrosshairSize)));
}
