#pragma once

// The logging category of the platform layer (both libraries of platform/): "norvo.platform". Its debug
// messages are off unless switched on (QT_LOGGING_RULES="norvo.platform.debug=true");
// warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
