#pragma once

#include <QString>

class QLineEdit;

// The text the user typed into an edit: empty while the edit's dynamic
// property "warningField" is true (the edit then shows a message, not input).
QString lineEditUserText(const QLineEdit *edit);
