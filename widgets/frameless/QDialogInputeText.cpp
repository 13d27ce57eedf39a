/*
 * Fills the base dialog's input layout with the given texts and sends OK through the base's
 * confirmIfNotEmpty check.
 */
#include "QDialogInputeText.h"

#include <QValidator>

#include "widgets/QLineEditKx.h"

QDialogInputeText::QDialogInputeText(QWidget *parent, const QString &title, const QString &prompt,
                                     const QString &text)
    : QDialogInputBase(parent)
{
    buildInputLayout(title, prompt, text);
}

void QDialogInputeText::slotBtnOkClicked()
{
    confirmIfNotEmpty();
}
