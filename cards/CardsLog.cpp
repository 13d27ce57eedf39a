/*
 * Defines the card library's logging category with messages from info level upwards enabled.
 */
#include "cards/CardsLog.h"

Q_LOGGING_CATEGORY(lcCards, "norvo.cards", QtInfoMsg)
