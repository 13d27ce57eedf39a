#pragma once

// What the tiles of the feedback dialog's screenshot row share: a 68 x 68
// widget with the pointing hand, no keyboard focus, a hovered flag that
// repaints it, and a click action run when the left button is released
// inside it. Subclasses paint.

#include <QWidget>

#include <functional>

class FeedbackSlotBase : public QWidget
{
    Q_OBJECT

public:
    bool isHovered() const { return m_hovered; }

protected:
    FeedbackSlotBase(std::function<void()> onClick, QWidget *parent);

    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
    std::function<void()> m_onClick;
};
