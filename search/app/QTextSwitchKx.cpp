#include "search/app/QTextSwitchKx.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "search/app/ResultViewStyle.h"
#include "widgets/FillHelpers.h"

QTextSwitchKx::QTextSwitchKx(QWidget *parent)
    : QSwitchButtonKxBase(parent)
    , m_options{tr("精简"), tr("详细")}
{}

QTextSwitchKx::~QTextSwitchKx()
{
    m_options.clear();
}

QFont QTextSwitchKx::switchFont() const
{
    return resultstyle::font(font(), 12);
}

QTextSwitchKx::SegmentLayout QTextSwitchKx::segmentLayout(const QFont &font) const
{
    SegmentLayout layout;
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    if (m_options.isEmpty()) {
        layout.size = QSize(52, h + 16);
        return layout;
    }
    double x = 2;
    for (const QString &option : m_options) {
        const double width = metrics.horizontalAdvance(option) + 24;
        layout.segments.append(QRectF(x, 2, width, h + 12));
        x += width;
    }
    layout.size = QSize(int(x - 2) + 4, h + 16);
    return layout;
}

QSize QTextSwitchKx::switchSize() const
{
    return segmentLayout(switchFont()).size;
}

QPointF QTextSwitchKx::switchOrigin(const QSize &size) const
{
    return QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
}

void QTextSwitchKx::setCurrentIndex(int index)
{
    if (m_options.isEmpty()) {
        if (m_currentIndex != 0) {
            m_currentIndex = 0;
            Q_EMIT currentIndexChanged(0);
        }
        return;
    }
    const int clamped = std::max(0, std::min(index, int(m_options.size()) - 1));
    if (clamped == m_currentIndex)
        return;
    m_currentIndex = clamped;
    update();
    Q_EMIT currentIndexChanged(clamped);
}

void QTextSwitchKx::setOptions(const QStringList &options)
{
    if (options == m_options)
        return;
    m_options = options;
    const int clamped = m_options.isEmpty() ? 0 : std::max(0, std::min(m_currentIndex, int(m_options.size()) - 1));
    if (clamped != m_currentIndex) {
        m_currentIndex = clamped;
        Q_EMIT currentIndexChanged(clamped);
    }
    updateGeometry();
    update();
    Q_EMIT optionsChanged();
}

int QTextSwitchKx::segmentAt(const QPoint &pos) const
{
    if (m_options.isEmpty())
        return -1;
    const SegmentLayout layout = segmentLayout(switchFont());
    const QPointF local = QPointF(pos) - switchOrigin(layout.size);
    for (int i = 0; i < layout.segments.size(); ++i) {
        if (layout.segments[i].contains(local))
            return i;
    }
    return -1;
}

void QTextSwitchKx::activate(const QPoint &pos)
{
    const int segment = segmentAt(pos);
    if (segment >= 0)
        setCurrentIndex(segment);
}

void QTextSwitchKx::paintSwitch(QPainter *painter)
{
    QFont font = painter->font();
    font.setPixelSize(12);
    const SegmentLayout layout = segmentLayout(font);
    painter->save();
    painter->translate(switchOrigin(layout.size));
    fillRoundedRect(resultstyle::switchTrack(), painter, QRectF(QPointF(0, 0), QSizeF(layout.size)), 8);
    for (int i = 0; i < layout.segments.size(); ++i) {
        const QRectF segment = layout.segments[i];
        const bool current = i == m_currentIndex;
        if (current) {
            painter->save();
            painter->setPen(Qt::NoPen);
            painter->setBrush(resultstyle::switchShadow());
            painter->drawRoundedRect(segment.translated(0, 1), 6, 6);
            painter->restore();
            fillRoundedRect(Qt::white, painter, segment,
                            std::min(6.0, std::min(segment.width(), segment.height()) / 2));
        }
        font.setWeight(current ? resultstyle::WeightBold : resultstyle::WeightNormal);
        painter->setFont(font);
        QColor text = resultstyle::secondaryText();
        if (current)
            text = resultstyle::accent();
        else if (isHovered() && m_hoverValid && m_hoverIndex == i)
            text = resultstyle::hoverText();
        painter->setPen(text);
        painter->drawText(segment, Qt::AlignCenter, m_options[i]);
    }
    painter->restore();
}

void QTextSwitchKx::mouseMoveEvent(QMouseEvent *event)
{
    QSwitchButtonKxBase::mouseMoveEvent(event);
    if (!isEnabled())
        return;
    const int index = segmentAt(event->pos());
    const bool valid = index >= 0;
    if (m_hoverValid && valid && index == m_hoverIndex)
        return;
    m_hoverIndex = index;
    m_hoverValid = valid;
    update();
}

void QTextSwitchKx::leaveEvent(QEvent *event)
{
    m_hoverValid = false;
    m_hoverIndex = -1;
    QSwitchButtonKxBase::leaveEvent(event);
}
