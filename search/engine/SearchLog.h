#pragma once

// The logging category of the search engine (search/engine/): "norvo.search". Its debug
// messages are off unless switched on (QT_LOGGING_RULES="norvo.search.debug=true");
// warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSearch)
