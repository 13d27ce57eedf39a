/*
 * Defines the logging category that the toolkit's diagnostics are written to.
 */
#include "UILogging.h"

Q_LOGGING_CATEGORY(lcDuiLib, "norvo.duilib")
