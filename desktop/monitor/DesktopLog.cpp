/*
 * Defines the library's log category, with info as its default threshold.
 */
#include "DesktopLog.h"

Q_LOGGING_CATEGORY(lcDesktop, "norvo.desktop", QtInfoMsg)
