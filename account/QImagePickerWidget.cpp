/*
 * Places a picture with two offsets: m_origin centres it at the current scale and m_pan is the
 * user's shift from there; paintEvent adds both. Zooming changes m_zoomIndex and then calls
 * zoom(), while a rotation replaces the picture and fits it again; both end in recenter() followed
 * by clampPan(). Mouse events pass the widget's own event filter first, and a move that it does
 * not use for panning goes on to mouseMoveEvent, which drags the window.
 */
#include "QImagePickerWidget.h"

#include "QImageCoverWidget.h"
#include "core/Account/AvatarZoom.h"
#include "platform/imagereading.h"
#include "widgets/QSvgLabelLw.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

using namespace avatarzoom;

QImagePickerWidget::QImagePickerWidget(const QString &path, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kViewSize, kViewSize);
    setAttribute(Qt::WA_TranslucentBackground);
    // The widget filters its own events, so eventFilter can take a move before mouseMoveEvent sees
    // it.
    installEventFilter(this);

    // Made before the labels, so that they lie above it.
    m_cover = new QImageCoverWidget(this);
    m_cover->setGeometry(0, 0, kViewSize, kViewSize);

    m_scaleTip = new QLabel(this);
    m_scaleTip->setObjectName(QStringLiteral("labelScaleTip"));
    m_scaleTip->setAlignment(Qt::AlignCenter);
    m_scaleTip->setFixedSize(80, 24);
    m_scaleTip->setStyleSheet(QStringLiteral("background: #b2000000;font: bold 14px;color:#ffffff"));
    m_scaleTip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scaleTip->hide();

    m_failedIcon = new QSvgLabelLw(QStringLiteral(":/Img/res/icon_viewer_load_failed.svg"), QSize(80, 80), this);
    m_failedIcon->setObjectName(QStringLiteral("labelFailed"));
    m_failedIcon->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("labelStatus"));
    m_status->setStyleSheet(QStringLiteral("color:#999999"));
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_scaleTip, 0, Qt::AlignHCenter);
    layout->addWidget(m_failedIcon, 0, Qt::AlignHCenter);
    layout->addSpacing(5);
    layout->addWidget(m_status, 0, Qt::AlignHCenter);
    layout->addStretch();

    m_tipTimer = new QTimer(this);
    connect(m_tipTimer, &QTimer::timeout, this, &QImagePickerWidget::hideScaleTip);

    setImage(path);
}

void QImagePickerWidget::setImage(const QString &path)
{
    const QImage image = platform::readBoundedImage(path);
    m_origin = QPointF();
    m_pan = QPointF();
    if (image.isNull()) {
        m_picture = QImage();
        setStatus(LoadFailed);
        update();
        return;
    }
    setStatus(Loaded);
    m_picture = image;
    m_minimumScale = minimumScaleFor(m_picture.width(), m_picture.height());
    m_zoomIndex = minZoomIndex();
    zoom();
    // zoom() returns early when the new picture has the percentage shown last, so the origin and
    // pan are worked out here in any case.
    recenter();
    clampPan();
}

void QImagePickerWidget::setStatus(int state)
{
    m_loadState = state;
    const bool failed = state != Loaded;
    m_status->setText(failed ? tr("加载失败") : QString());
    m_status->setVisible(failed);
    m_failedIcon->setVisible(failed);
}

double QImagePickerWidget::scaleForIndex(int index) const
{
    return avatarzoom::scaleForIndex(index, m_minimumScale);
}

int QImagePickerWidget::minZoomIndex() const
{
    return avatarzoom::minZoomIndex(m_minimumScale);
}

int QImagePickerWidget::maxZoomIndex() const
{
    return avatarzoom::maxZoomIndex();
}

// Applies an m_zoomIndex the caller has already changed. When the percentage equals the one shown
// last it returns at once, with no signal, tip or recentring.
void QImagePickerWidget::zoom()
{
    if (m_picture.isNull())
        return;
    const int percent = percentFor(currentScale());
    if (percent == m_lastShownPercent)
        return;
    m_lastShownPercent = percent;
    emit signalScaleChanged();
    recenter();
    clampPan();
    m_scaleTip->setText(QStringLiteral("%1%").arg(percent));
    m_scaleTip->show();
    // Each change starts the second afresh, so the tip stays up during a run of quick zoom steps.
    m_tipTimer->stop();
    m_tipTimer->start(1000);
}

void QImagePickerWidget::hideScaleTip()
{
    m_scaleTip->hide();
    m_scaleTip->clear();
}

void QImagePickerWidget::zoomIn()
{
    // The limit is tested on the scale and not on the index, so the step is refused once the
    // current scale has reached the maximum.
    if (currentScale() < kMaximumScale) {
        ++m_zoomIndex;
        zoom();
    }
}

void QImagePickerWidget::zoomOut()
{
    if (currentScale() > m_minimumScale) {
        --m_zoomIndex;
        zoom();
    }
}

// Has to run after a change of scale or picture size and before clampPan(), which reads m_origin.
void QImagePickerWidget::recenter()
{
    const double s = currentScale();
    m_origin = QPointF(centredOrigin(m_picture.width(), s), centredOrigin(m_picture.height(), s));
}

// Limits each axis by itself, from the scaled size in whole pixels: a 1000 x 600 picture at scale
// 0.5 is treated as 500 x 300 against the 360 px view. It ends with update(), so callers get their
// repaint from here.
void QImagePickerWidget::clampPan()
{
    const double s = currentScale();
    const int w = int(roundHalfUp(m_picture.width() * s));
    const int h = int(roundHalfUp(m_picture.height() * s));
    m_pan = QPointF(clampPanAxis(m_origin.x(), m_pan.x(), w, width()),
                    clampPanAxis(m_origin.y(), m_pan.y(), h, height()));
    update();
}

// False hands the drag over to the window. True means the picture takes the drag, even when the
// limit leaves m_pan where it was, so reaching the edge does not start moving the dialog.
bool QImagePickerWidget::panBy(const QPointF &delta)
{
    if (m_picture.isNull() || !canPan(m_picture.width(), m_picture.height(), currentScale()))
        return false;
    m_pan += delta;
    clampPan();
    return true;
}

void QImagePickerWidget::fitToView()
{
    m_zoomIndex = minZoomIndex();
    zoom();
    recenter();
    clampPan();
}

void QImagePickerWidget::rotate(int degrees)
{
    if (m_picture.isNull())
        return;
    m_picture = m_picture.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    // A quarter turn swaps the sides, 800 x 600 becoming 600 x 800, so the minimum scale is
    // renewed before fitToView() derives the index from it.
    m_minimumScale = minimumScaleFor(m_picture.width(), m_picture.height());
    fitToView();
    update();
}

void QImagePickerWidget::rotateLeft()
{
    rotate(-90);
}

void QImagePickerWidget::rotateRight()
{
    rotate(90);
}

void QImagePickerWidget::normalSize()
{
    if (m_picture.isNull())
        return;
    fitToView();
}

bool QImagePickerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_lastPos = e->pos();
        m_lastGlobalPos = e->globalPos();
        // Each left press decides anew between panning and dragging the window.
        m_windowDrag = false;
        m_systemMove = false;
        // Consumed here, because QWidget's own handler would ignore the press and let it travel on
        // to the parent.
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint delta = e->pos() - m_lastPos;
        m_lastPos = e->pos();
        // Once a window drag has begun, panning is not tried again until the next press.
        if (!m_windowDrag && panBy(delta)) {
            // Kept up to date while panning, so that a drag which turns into a window drag midway,
            // after a zoom out for instance, starts without a jump.
            m_lastGlobalPos = e->globalPos();
            return true;
        }
        break;
    }
    case QEvent::Enter: setCursor(Qt::ClosedHandCursor); break;
    case QEvent::Leave: setCursor(Qt::ArrowCursor); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void QImagePickerWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The picture cannot move: the drag moves the dialog, by the window
    // system where it offers that, else by hand.
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    QWidget *top = window();
    if (!m_windowDrag) {
        m_windowDrag = true;
        QWindow *handle = top->windowHandle();
        // Asked once per drag. If the window system accepts, m_systemMove keeps the manual move
        // below from working against it.
        m_systemMove = handle && handle->startSystemMove();
    }
    if (!m_systemMove)
        top->move(top->pos() + event->globalPos() - m_lastGlobalPos);
    m_lastGlobalPos = event->globalPos();
    event->accept();
}

void QImagePickerWidget::wheelEvent(QWheelEvent *event)
{
    // angleDelta() counts eighths of a degree, so a common wheel notch of 120 gives 15. The amount
    // only decides whether and which way to zoom: one event is one step at most.
    const int dy = int(roundHalfUp(event->angleDelta().y() / 8.0));
    const int dx = int(roundHalfUp(event->angleDelta().x() / 8.0));
    if (dy != 0 || dx != 0) {
        if (dy > 0)
            zoomIn();
        else
            zoomOut();
    }
    event->accept();
}

void QImagePickerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(contentsRect(), QColor(0, 0, 0, 204));
    if (m_picture.isNull())
        return;
    const double s = currentScale();
    // Translating before scaling keeps the origin and pan in view pixels; the other way round they
    // would be multiplied by the scale.
    painter.translate(m_origin + m_pan);
    painter.scale(s, s);
    painter.drawImage(QPointF(0, 0), m_picture);
}
