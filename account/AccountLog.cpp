/*
 * Defines the account code's logging category, with debug messages off by default.
 */
#include "AccountLog.h"

Q_LOGGING_CATEGORY(lcAccount, "norvo.account", QtInfoMsg)
