#pragma once

// One 68 x 68 thumbnail of the feedback dialog's screenshot row: the
// picture scaled to fit 60 x 60 on a white rounded tile (a file that does
// not load leaves the tile white), outlined in grey, in the accent colour
// under the pointer. Its click action removes the screenshot.

#include "FeedbackSlotBase.h"

#include <QImage>
#include <QString>

class FeedbackScreenshotSlot : public FeedbackSlotBase
{
    Q_OBJECT

public:
    FeedbackScreenshotSlot(const QString &path, std::function<void()> onClick, QWidget *parent = nullptr);

    QString path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QImage m_thumbnail;
    bool m_thumbnailRead = false;
};
