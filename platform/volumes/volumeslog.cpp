/*
 * Defines the volume log category once for all includers; QtInfoMsg is its default threshold.
 */
#include "volumeslog.h"

Q_LOGGING_CATEGORY(lcVolumes, "norvo.platform.volumes", QtInfoMsg)
