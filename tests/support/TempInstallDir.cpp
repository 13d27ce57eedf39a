/*
 * Redirects the process environment to a temporary folder tree and puts it back on destruction.
 * The constructor creates the folders, then routes each variable through setEnv(), which notes the
 * old value in m_saved; the destructor replays that list. The environment belongs to the whole
 * process, so objects whose lives overlap must be destroyed in reverse order of creation.
 */
#include "TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

TempInstallDir::TempInstallDir()
{
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    for (const char *sub : {"install/config", "install/cache", "install/data", "install/apps", "home/.config",
                            "home/.local/share", "home/.cache", "registry", "scratch"})
        root.mkpath(QString::fromLatin1(sub));
    setEnv("NORVO_INSTALL_DIR", QFile::encodeName(root.filePath(QStringLiteral("install"))));
    setEnv("NORVO_REGISTRY_ROOT", QFile::encodeName(root.filePath(QStringLiteral("registry"))));
    setEnv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("home/.config"))));
    setEnv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("home/.local/share"))));
    setEnv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("home/.cache"))));
}

TempInstallDir::~TempInstallDir()
{
    // Newest first, so that a variable saved twice ends with its earliest saved value.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second.first)
            qputenv(it->first.constData(), it->second.second);
        else
            qunsetenv(it->first.constData());
    }
}

void TempInstallDir::setEnv(const char *name, const QByteArray &value)
{
    // Saved before the overwrite, and with a flag, because qgetenv gives an empty array both for
    // an unset and for an empty variable.
    m_saved.append({QByteArray(name), {qEnvironmentVariableIsSet(name), qgetenv(name)}});
    qputenv(name, value);
}

QString TempInstallDir::path() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("install"));
}

QString TempInstallDir::filePath(const QString &relative) const
{
    return QDir(path()).filePath(relative);
}

QString TempInstallDir::scratchPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("scratch"));
}

bool TempInstallDir::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString full = QFileInfo(relative).isAbsolute() ? relative : filePath(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(content) == content.size();
}

QByteArray TempInstallDir::readFile(const QString &relative) const
{
    // A file that cannot be opened reads as empty, the same as a file without content.
    QFile f(QFileInfo(relative).isAbsolute() ? relative : filePath(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testsupport
