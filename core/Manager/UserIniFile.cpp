/*
 * Maps each key to its entry in user.ini and reads or writes it through an IniSettings built for
 * that one call, so no value is cached here. A write changes one key and saves the whole file.
 */
#include "UserIniFile.h"

#include "core/IniSettings.h"
#include "platform/base/userfolders.h"

namespace norvo {

namespace {

// Each key of user.ini, declared once.
QString keyName(UserIniKey key)
{
    // Without a default case, a compiler that checks enum switches can report a UserIniKey value
    // not mapped here.
    switch (key) {
    case UserIniKey::Account: return QStringLiteral("User/Account");
    case UserIniKey::Token: return QStringLiteral("User/Token");
    }
    return QString();
}

} // namespace

QString userIniPath()
{
    return platform::suitePath(platform::SuiteFolder::Config, QStringLiteral("user.ini"));
}

QString readUserIniValue(UserIniKey key)
{
    return IniSettings(userIniPath()).value(keyName(key)).toString();
}

bool writeUserIniValue(UserIniKey key, const QString &value, QString *error)
{
    IniSettings settings(userIniPath());
    if (!settings.isSourceReadable()) {
        // Writing now would drop whatever else the file holds.
        if (error)
            *error = QStringLiteral("%1 cannot be read").arg(settings.fileName());
        return false;
    }
    settings.setValue(keyName(key), value);
    return settings.save(error);
}

} // namespace norvo
