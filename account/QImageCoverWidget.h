#pragma once

// The mask over the avatar picker's view: everything outside the circle
// inscribed in the widget is dimmed (#66333333) and the circle gets a thin
// edge. It only guides the eye (the chosen picture stays square) and lets
// every mouse event through to the view below.

#include <QWidget>

class QImageCoverWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QImageCoverWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
