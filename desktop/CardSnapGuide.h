#pragma once

// A guide line shown while a card snaps: a thin always-on-top window that
// takes no input and no focus, painted in the snap colour (74, 108, 247, 153).
// CardSnapper creates its four guides on first use and keeps them.

#include <QWidget>

class CardSnapGuide : public QWidget
{
    Q_OBJECT

public:
    CardSnapGuide();

    static QColor color() { return QColor(74, 108, 247, 153); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
