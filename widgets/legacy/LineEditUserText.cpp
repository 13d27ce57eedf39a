/*
 * Reads an edit's text, giving an empty string for a null edit.
 */
#include "LineEditUserText.h"

#include <QLineEdit>
#include <QVariant>

QString lineEditUserText(const QLineEdit *edit)
{
    if (!edit || edit->property("warningField").toBool())
        return QString();
    return edit->text();
}
