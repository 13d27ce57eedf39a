/*
 * Adds an integer validator to the shared prompt; the base handles confirming.
 */
#include "QDialogInputInt.h"

#include <QLineEdit>
#include <QValidator>

QDialogInputInt::QDialogInputInt(QWidget *parent, const QString &title, const QString &prompt, const QString &text)
    : QDialogInputBase(parent)
{
    buildInputLayout(title, prompt, text);
    // Needs the field that buildInputLayout() creates.
    edit->setValidator(new QIntValidator(edit));
}

void QDialogInputInt::slotBtnOkClicked()
{
    confirmIfNotEmpty();
}
