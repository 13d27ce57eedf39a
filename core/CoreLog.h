#pragma once

// The logging category of the application core (core/): "norvo.core". Its debug
// messages are off unless switched on (QT_LOGGING_RULES="norvo.core.debug=true");
// warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)
