#pragma once

#include <QString>

// The frameless dialogs: message boxes of every icon kind and button set,
// the check-box question, the input prompt and the progress dialog, each
// rendered on the page background with its shadow.
void dialogsPage(const QString &dir);
