#pragma once

// The decimal-number prompt: the field takes numbers only.

#include "widgets/frameless/QDialogInputBase.h"

class QDialogInputDouble : public QDialogInputBase
{
    Q_OBJECT

public:
    QDialogInputDouble(QWidget *parent, const QString &title, const QString &prompt,
                       const QString &text = QString());

public slots:
    void slotBtnOkClicked();

protected:
    void okClicked() override { slotBtnOkClicked(); }
};
