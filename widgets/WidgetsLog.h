#pragma once

// The logging category of the widget library (widgets/): "norvo.widgets". Its debug
// messages are off unless switched on (QT_LOGGING_RULES="norvo.widgets.debug=true");
// warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
