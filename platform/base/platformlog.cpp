/*
 * Defines the category once for its users; info messages start enabled.
 */
#include "platformlog.h"

Q_LOGGING_CATEGORY(lcPlatform, "norvo.platform", QtInfoMsg)
