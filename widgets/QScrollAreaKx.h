#pragma once

// A plain named scroll area; owners set frame, policies and style sheet.

#include <QScrollArea>

class QScrollAreaKx : public QScrollArea
{
    Q_OBJECT

public:
    explicit QScrollAreaKx(QWidget *parent = nullptr)
        : QScrollArea(parent)
    {}

    // Room between the area's edge and its viewport, for owners that frame
    // their content.
    using QScrollArea::setViewportMargins;
};
