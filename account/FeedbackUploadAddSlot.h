#pragma once

// The 68 x 68 "+" tile after the feedback dialog's thumbnails: a light
// accent tile with a dashed outline that darkens under the pointer. A left
// click released inside runs the click action (the dialog asks for files).

#include <QWidget>

#include <functional>

class FeedbackUploadAddSlot : public QWidget
{
    Q_OBJECT

public:
    explicit FeedbackUploadAddSlot(std::function<void()> onClick, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hovered = false;
    std::function<void()> m_onClick;
};
