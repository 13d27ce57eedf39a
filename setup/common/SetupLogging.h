#pragma once

#include <QLoggingCategory>

// Diagnostics of the setup programs ("norvo.setup").
Q_DECLARE_LOGGING_CATEGORY(lcSetup)
