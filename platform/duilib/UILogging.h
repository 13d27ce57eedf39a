#pragma once

#include <QLoggingCategory>

// The toolkit's diagnostics ("norvo.duilib").
Q_DECLARE_LOGGING_CATEGORY(lcDuiLib)
