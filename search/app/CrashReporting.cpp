/*
 * Gathers the paths and texts the crash handler needs and hands them over at installation, so they
 * are worked out before any crash.
 */
#include "CrashReporting.h"

#include "QStaticManager.h"

#include "platform/base/process.h"
#include "platform/base/userfolders.h"

namespace searchapp {

// The eight values follow the reporter's own path in the order the header gives. "%DUMP%" holds
// the place of the dump's path, which has the time in its name and so cannot be known yet.
platform::CrashHandlerConfig crashHandlerConfig()
{
    QStaticManager *statics = QStaticManager::instance();
    platform::CrashHandlerConfig config;
    config.dumpFolder = platform::suitePath(platform::SuiteFolder::State, QStringLiteral("DumpFile"));
    config.dumpPrefix = QStringLiteral("search_");
    config.reporterPath = platform::installPath(QStringLiteral("Zephra"));
    // The reporter's values after its own path (its argv[0]).
    config.reporterArguments = QStringList{QStringLiteral("%DUMP%"),     platform::currentExecutablePath(),
                                           statics->logUploadUrl(),      statics->version(),
                                           QStringLiteral("1"),          QStringLiteral("0"),
                                           statics->productTitle(false), QStaticManager::reporterAccentColor()};
    return config;
}

bool installCrashHandling()
{
    return platform::installCrashHandler(crashHandlerConfig());
}

} // namespace searchapp
