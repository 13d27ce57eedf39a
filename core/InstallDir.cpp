#include "InstallDir.h"

#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace norvo {

QString installDir()
{
    const QString env = qEnvironmentVariable("NORVO_INSTALL_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(QFileInfo(env).absoluteFilePath());
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QFileInfo(platform::currentExecutablePath()).absolutePath();
}

QString installPath(const QString &relative)
{
    return QDir::cleanPath(installDir() + QLatin1Char('/') + relative);
}

} // namespace norvo
