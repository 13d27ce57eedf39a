#pragma once

// The pieces of the scheduled-shutdown status sentence that the dialog's
// status label and the floating panel show, rich text at 11 px: connecting
// words in white, the task's fields in orange with a space on either side.

#include <QString>

QString shutdownStatusWords(const QString &text);
QString shutdownStatusField(const QString &text);
// A number of two digits ("07").
QString twoDigits(int value);
