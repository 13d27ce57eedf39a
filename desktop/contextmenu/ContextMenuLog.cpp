/*
 * Defines the logging category that the menu code writes its messages to.
 */
#include "ContextMenuLog.h"

Q_LOGGING_CATEGORY(lcContextMenu, "norvo.contextmenu")
