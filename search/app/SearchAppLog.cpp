/*
 * Defines the shell's logging category; debug lines are off by default.
 */
#include "SearchAppLog.h"

Q_LOGGING_CATEGORY(lcSearchApp, "norvo.searchapp", QtInfoMsg)
