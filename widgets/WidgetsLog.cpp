/*
 * Defines the widget library's logging category, enabled from info level upwards.
 */
#include "WidgetsLog.h"

Q_LOGGING_CATEGORY(lcWidgets, "norvo.widgets", QtInfoMsg)
