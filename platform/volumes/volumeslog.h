#pragma once

// The logging category of volume access (platform/volumes/): "norvo.platform.volumes". Its debug
// messages are off unless switched on (QT_LOGGING_RULES="norvo.platform.volumes.debug=true");
// warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVolumes)
