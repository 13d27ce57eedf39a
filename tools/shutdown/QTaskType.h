#pragma once

// An action tile of the scheduled-shutdown dialog (100 x 34): a QTimeType
// with its caption painted in the middle. The caption is also the button's
// text, from which the dialog reads the action's name.

#include "tools/shutdown/QTimeType.h"

class QTaskType : public QTimeType
{
    Q_OBJECT

public:
    QTaskType(QWidget *parent, const QString &text);

    QString caption;

protected:
    void paintEvent(QPaintEvent *event) override;
};
