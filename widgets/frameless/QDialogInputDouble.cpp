/*
 * Adds a decimal validator to the shared prompt and leaves the confirm to the base.
 */
#include "QDialogInputDouble.h"

#include <QValidator>

#include "widgets/QLineEditKx.h"

QDialogInputDouble::QDialogInputDouble(QWidget *parent, const QString &title, const QString &prompt,
                                       const QString &text)
    : QDialogInputBase(parent)
{
    buildInputLayout(title, prompt, text);
    // The field exists only after buildInputLayout(), and it owns the validator.
    auto *validator = new QDoubleValidator(edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(validator);
}

void QDialogInputDouble::slotBtnOkClicked()
{
    confirmIfNotEmpty();
}
