#pragma once

// The painted check box: a rounded square that fills with the accent and
// shows a white check mark when checked.

#include "widgets/QCheckBoxKxBase.h"

class QCheckBoxKx : public QCheckBoxKxBase
{
    Q_OBJECT

public:
    explicit QCheckBoxKx(const QString &text = QString(), QWidget *parent = nullptr);

protected:
    void paintIndicator(QPainter *painter, const QRectF &rect, double devicePixelRatio) override;
    int indicatorSize() const override { return 16; }
};
