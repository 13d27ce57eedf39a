/*
 * Defines the category that the to-do code's qCInfo and qCWarning calls name.
 */
#include "todo/data/TodoLogging.h"

Q_LOGGING_CATEGORY(lcTodo, "norvo.todo")
