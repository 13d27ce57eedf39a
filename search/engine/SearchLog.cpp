/*
 * Defines the logging category that the engine's messages share.
 */
#include "SearchLog.h"

Q_LOGGING_CATEGORY(lcSearch, "norvo.search", QtInfoMsg)
