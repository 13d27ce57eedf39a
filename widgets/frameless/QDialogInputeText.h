#pragma once

// The text prompt: the caller reads edit->text() after a 0 result (the
// new-group prompt of the to-do card trims it).

#include "widgets/frameless/QDialogInputBase.h"

class QDialogInputeText : public QDialogInputBase
{
    Q_OBJECT

public:
    QDialogInputeText(QWidget *parent, const QString &title, const QString &prompt,
                      const QString &text = QString());

public slots:
    void slotBtnOkClicked();

protected:
    void okClicked() override { slotBtnOkClicked(); }
};
