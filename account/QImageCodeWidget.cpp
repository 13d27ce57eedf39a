/*
 * Shows one state at a time in a rounded box: the turning ring, the picture or an error text.
 * setImage and setErrorText both go through setLoading(false) first, which wipes the old picture,
 * and then fill in their own part. paintEvent decides from the pixmap, the spinner and the text
 * alone what to draw, while presses are gated by m_loading.
 */
#include "QImageCodeWidget.h"

#include "core/QStaticManager.h"
#include "widgets/QRotateCtrlLw.h"
#include "widgets/SvgTint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

QImageCodeWidget::QImageCodeWidget(QWidget *parent)
    : QWidget(parent)
{
    m_spinner = new QRotateCtrlLw(this);
    m_spinner->setImageData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg"), QColor(QStringLiteral("#607EF8")))
            .toUtf8());
    m_spinner->setFixedSize(20, 20);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void QImageCodeWidget::setLoading(bool on)
{
    m_loading = on;
    if (on) {
        m_spinner->setStep(20);
        m_spinner->stop();
        m_spinner->setInterval(30);
        m_spinner->start();
        m_spinner->show();
        m_errorText.clear();
    } else {
        m_spinner->stop();
        m_spinner->hide();
    }
    // Dropped whichever way the switch goes, so setImage has to assign its pixmap after this call
    // and not before.
    m_pixmap = QPixmap();
    update();
}

void QImageCodeWidget::setImage(const QImage &image)
{
    setLoading(false);
    // Scaled to the widget's size at this moment; paintEvent stretches the result to rect() again,
    // so a later resize still fills the box.
    m_pixmap = QPixmap::fromImage(image).scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_errorText.clear();
    update();
}

void QImageCodeWidget::setErrorText(const QString &text)
{
    setLoading(false);
    m_errorText = text;
    update();
}

void QImageCodeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // isHidden() reports an explicit hide(), so the ring counts as shown even before the window
    // itself is visible.
    if (m_pixmap.isNull() || !m_spinner->isHidden()) {
        painter.setPen(QColor(QStringLiteral("#E8EAEF")));
        painter.fillPath(path, QColor(QStringLiteral("#EDF1FE")));
        painter.drawPath(path);
        if (!m_errorText.isEmpty()) {
            painter.setPen(QColor(QStringLiteral("#FF5050")));
            painter.setFont(QStaticManager::instance()->appFont(12));
            painter.drawText(rect(), Qt::AlignCenter, m_errorText);
        }
        return;
    }
    painter.save();
    painter.setClipPath(path);
    painter.drawPixmap(rect(), m_pixmap);
    painter.restore();
}

void QImageCodeWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // An error text can be pressed as well as a picture, which lets the user retry after a
    // failure.
    if (!m_loading)
        emit signalClicked();
}
