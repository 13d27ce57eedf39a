/*
 * Turns the argument list into UpdaterSettings in one pass from left to right, in which an option
 * with a value also consumes the argument after it.
 */
#include "UpdaterSettings.h"

namespace {

bool isOption(const QString &argument)
{
    static const QStringList options = {
        QStringLiteral("/open"),      QStringLiteral("/replace"),    QStringLiteral("/config"),
        QStringLiteral("/tmpfolder"), QStringLiteral("/destfolder"), QStringLiteral("/version"),
    };
    return options.contains(argument);
}

} // namespace

UpdaterSettings UpdaterSettings::FromArguments(const QStringList &arguments)
{
    UpdaterSettings s;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size() && !isOption(arguments.at(i + 1));
        // Moves i past the value, so the loop does not read it as an argument of its own. For
        // "/config /replace" hasValue is false: configPath becomes empty, useConfig stays true,
        // and "/replace" is read next as an option.
        auto takeValue = [&]() -> QString { return hasValue ? arguments.at(++i) : QString(); };
        if (a == QLatin1String("/open")) {
            s.mode = 0;
        } else if (a == QLatin1String("/replace")) {
            s.mode = 1;
        } else if (a == QLatin1String("/config")) {
            s.useConfig = true;
            s.configPath = takeValue();
        } else if (a == QLatin1String("/tmpfolder")) {
            s.tmpFolder = takeValue();
        } else if (a == QLatin1String("/destfolder")) {
            s.destFolder = takeValue();
        } else if (a == QLatin1String("/version")) {
            s.version = takeValue();
        }
    }
    return s;
}
