#pragma once

// The whole-number prompt: the field takes digits only (an optional sign).

#include "widgets/frameless/QDialogInputBase.h"

class QDialogInputInt : public QDialogInputBase
{
    Q_OBJECT

public:
    QDialogInputInt(QWidget *parent, const QString &title, const QString &prompt, const QString &text = QString());

public slots:
    void slotBtnOkClicked();

protected:
    void okClicked() override { slotBtnOkClicked(); }
};
