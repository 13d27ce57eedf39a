/*
 * Forwards a field's text, then rewrites lengths other than two as padded numbers: 7 becomes 07.
 */
#include "QNorvoTimeEdit.h"

#include <QLineEdit>

void QNorvoTimeEdit::slotTextChanged(QString text)
{
    emit sigTextChanged(text);
    if (text.size() == 2)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(sender()))
        edit->setText(QStringLiteral("%1").arg(text.toInt(), 2, 10, QLatin1Char('0')));
}
