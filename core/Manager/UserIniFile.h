#pragma once

// user.ini, the account's file in the install folder:
//   <install>/config/user.ini, INI as QSettings writes it, group "User":
//     Account  phone number of the last account that logged in, plain text;
//              emptied when the server rejects the token, kept by a logout
//     Token    the login token protected for the current user
//              (platform/dataprotection.h) as Base64 text; empty when none
// Other groups and keys in the file are kept as they are.
//
// Every read and write opens the file anew, through IniSettings: a write
// replaces the file atomically, so the file is either the new content or
// exactly what it was; a failure (full disk, no permission) is returned
// with the reason. GUI thread and the usage-event thread (reads).

#include <QString>

namespace norvo {

enum class UserIniKey { Account, Token };

QString userIniPath();
// The value, or the empty text when the file or the key is missing.
QString readUserIniValue(UserIniKey key);
// Writes one key (creating the file and its folder when missing).
bool writeUserIniValue(UserIniKey key, const QString &value, QString *error = nullptr);

} // namespace norvo
