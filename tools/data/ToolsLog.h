#pragma once

// The logging category of the tools (tools/): "norvo.tools". Its debug
// messages are off unless switched on (QT_LOGGING_RULES="norvo.tools.debug=true");
// warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTools)
