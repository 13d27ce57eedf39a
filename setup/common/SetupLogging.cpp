/*
 * Defines the logging category that the setup programs' debug messages go to.
 */
#include "SetupLogging.h"

Q_LOGGING_CATEGORY(lcSetup, "norvo.setup")
