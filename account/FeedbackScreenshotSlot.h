#pragma once

// One 68 x 68 thumbnail of the feedback dialog's screenshot row: the
// picture scaled to fit 60 x 60 on a white rounded tile (a file that no
// longer loads leaves the tile white), outlined in grey, in the accent
// colour under the pointer. A left click released inside runs the click
// action (the dialog removes the screenshot).

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class FeedbackScreenshotSlot : public QWidget
{
    Q_OBJECT

public:
    FeedbackScreenshotSlot(const QString &path, std::function<void()> onClick, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    bool isHovered() const { return m_hovered; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    bool m_hovered = false;
    std::function<void()> m_onClick;
    QImage m_thumbnail;
    bool m_thumbnailRead = false;
};
