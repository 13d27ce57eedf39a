#pragma once

// The logging category of the account: the user manager, its requests and
// the account windows ("norvo.account"; QT_LOGGING_RULES="norvo.account.debug=true").
// Nothing logged here carries a password, a token, a phone number or a
// server reply text.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAccount)
