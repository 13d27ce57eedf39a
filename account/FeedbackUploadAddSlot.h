#pragma once

// The 68 x 68 "+" tile after the feedback dialog's thumbnails: a light
// accent tile with a dashed outline that darkens under the pointer. Its
// click action asks for files.

#include "FeedbackSlotBase.h"

class FeedbackUploadAddSlot : public FeedbackSlotBase
{
    Q_OBJECT

public:
    explicit FeedbackUploadAddSlot(std::function<void()> onClick, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
