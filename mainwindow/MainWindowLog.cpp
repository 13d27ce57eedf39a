/*
 * Defines the category with QtInfoMsg as the lowest level enabled by default.
 */
#include "MainWindowLog.h"

Q_LOGGING_CATEGORY(lcMainWindow, "norvo.mainwindow", QtInfoMsg)
