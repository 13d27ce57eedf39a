#pragma once

// The painted radio button: a ring that fills with an accent dot when
// checked; auto-exclusive among its siblings.

#include "widgets/QCheckBoxKxBase.h"

class QRadioButtonKx : public QCheckBoxKxBase
{
    Q_OBJECT

public:
    explicit QRadioButtonKx(const QString &text = QString(), QWidget *parent = nullptr);

protected:
    void paintIndicator(QPainter *painter, const QRectF &rect, double devicePixelRatio) override;
    int indicatorSize() const override { return 16; }
};
