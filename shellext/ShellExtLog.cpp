/*
 * Defines the extension's logging category, enabled from info level upwards by default.
 */
#include "ShellExtLog.h"

Q_LOGGING_CATEGORY(lcShellExt, "norvo.shellext", QtInfoMsg)
