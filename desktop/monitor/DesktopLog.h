#pragma once

// The logging category of the desktop organiser's library (desktop/):
// "norvo.desktop". Its debug messages are off unless switched on
// (QT_LOGGING_RULES="norvo.desktop.debug=true"); warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
