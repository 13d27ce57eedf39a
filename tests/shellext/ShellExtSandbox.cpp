/*
 * Isolates a test from the user's session by pointing XDG_RUNTIME_DIR at a private folder for the
 * object's lifetime, and plays the installed suite with shell scripts. A script leaves its
 * arguments in a file beside itself, and recordedArguments() polls for that file, so the two sides
 * need no other link. The environment belongs to the whole process, so two sandboxes alive at once
 * must be destroyed in reverse order.
 */
#include "ShellExtSandbox.h"

#include "platform/base/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

// The old value is read in the initialiser list, before the body overwrites it.
ShellExtSandbox::ShellExtSandbox()
    : m_runtimeWasSet(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    , m_savedRuntime(qgetenv("XDG_RUNTIME_DIR"))
{
    ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

ShellExtSandbox::~ShellExtSandbox()
{
    // A variable that was unset is removed again and not left behind empty.
    if (m_runtimeWasSet)
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

void ShellExtSandbox::setAppPath(const QString &value) const
{
    platform::Registry::setValue(platform::RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                 QStringLiteral("AppPath"), value);
}

void ShellExtSandbox::installSuite() const
{
    installRecordingProgram(QStringLiteral("norvo"));
    installRecordingProgram(QStringLiteral("norvoSearch"));
    setAppPath(installPath() + QLatin1Char('/'));
}

void ShellExtSandbox::installRecordingProgram(const QString &file) const
{
    const QString path = QDir(installPath()).filePath(file);
    // Drops the record of an earlier run, which recordedArguments() would otherwise take for the
    // new one.
    QFile::remove(path + QStringLiteral(".args"));
    // The arguments go to a ".part" file that is renamed at the end, so a reader never sees a
    // half-written record.
    m_install.writeFile(file, "#!/bin/sh\n"
                              ": > \"$0.args.part\"\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args.part\"; done\n"
                              "mv \"$0.args.part\" \"$0.args\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool ShellExtSandbox::recordedArguments(const QString &file, QStringList *arguments, int timeoutMs) const
{
    const QString path = QDir(installPath()).filePath(file + QStringLiteral(".args"));
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > timeoutMs) {
            *arguments = QStringList();
            return false;
        }
        // Sleeps without running the event loop; the script needs nothing from this process.
        QThread::msleep(20);
    }
    const QString text = QString::fromUtf8(m_install.readFile(path));
    *arguments = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return true;
}

void ShellExtSandbox::writeSettings(const QByteArray &ini) const
{
    m_install.writeFile(QStringLiteral("config/settings.ini"), ini);
}

QString extensionLibraryPath()
{
    return QStringLiteral(NORVO_SHELLEXT_LIBRARY);
}

QString hostProgramPath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}
