#pragma once

// The logging category of the main window (mainwindow/): "norvo.mainwindow". Its debug
// messages are off unless switched on (QT_LOGGING_RULES="norvo.mainwindow.debug=true");
// warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)
