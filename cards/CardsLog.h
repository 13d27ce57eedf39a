#pragma once

// The logging category of the card library (cards/): "norvo.cards". Its
// debug messages are off unless switched on
// (QT_LOGGING_RULES="norvo.cards.debug=true"); warnings always show.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCards)
