#pragma once

// A small self-painted segmented control: a rounded grey track with one text
// segment per option, the current one drawn as a raised white thumb with
// bold accent-coloured text. A click on a segment selects it at once (no
// animation). The quick-search view uses it to switch the results between
// the compact and the detail view.
//
// Space and Return do not act on it (the base's keyboard toggle stays off).

#include <QRectF>
#include <QStringList>
#include <QVector>

#include "widgets/QSwitchButtonKxBase.h"

class QTextSwitchKx : public QSwitchButtonKxBase
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QStringList options READ options WRITE setOptions NOTIFY optionsChanged)

public:
    struct SegmentLayout
    {
        QVector<QRectF> segments;
        QSize size;
    };

    explicit QTextSwitchKx(QWidget *parent = nullptr);
    ~QTextSwitchKx() override;

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    QStringList options() const { return m_options; }
    void setOptions(const QStringList &options);
    int segmentAt(const QPoint &pos) const;
    int hoverIndex() const { return m_hoverValid ? m_hoverIndex : -1; }

    SegmentLayout segmentLayout(const QFont &font) const;
    QFont switchFont() const;

Q_SIGNALS:
    void currentIndexChanged(int index);
    void optionsChanged();

protected:
    void paintSwitch(QPainter *painter) override;
    QSize switchSize() const override;
    void activate(const QPoint &pos) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPointF switchOrigin(const QSize &size) const;

    QStringList m_options;
    int m_currentIndex = 0;
    int m_hoverIndex = -1;
    bool m_hoverValid = false;
};
