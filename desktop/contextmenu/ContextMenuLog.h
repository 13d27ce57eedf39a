#pragma once

#include <QLoggingCategory>

// The logging category of the context-menu host ("norvo.contextmenu").
Q_DECLARE_LOGGING_CATEGORY(lcContextMenu)
