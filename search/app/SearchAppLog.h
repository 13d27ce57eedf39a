#pragma once

// The search program's shell (windows, settings, start-up) logs under
// "norvo.searchapp"; QT_LOGGING_RULES="norvo.searchapp.debug=true" shows its
// debug lines.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSearchApp)
