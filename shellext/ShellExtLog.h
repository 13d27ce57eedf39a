#pragma once

// The logging category of the folder-menu extension: "norvo.shellext". Debug
// messages are off unless QT_LOGGING_RULES switches them on; warnings show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShellExt)
