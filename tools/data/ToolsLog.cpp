/*
 * Defines the tools' logging category, with info as its default lowest level.
 */
#include "ToolsLog.h"

Q_LOGGING_CATEGORY(lcTools, "norvo.tools", QtInfoMsg)
