/*
 * Defines lcCore, whose default threshold lets info messages and above through.
 */
#include "CoreLog.h"

Q_LOGGING_CATEGORY(lcCore, "norvo.core", QtInfoMsg)
