#pragma once

// The logging category of the to-do library ("norvo.todo"), so that its
// diagnostics can be switched with QT_LOGGING_RULES.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTodo)
