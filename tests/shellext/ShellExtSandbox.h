#pragma once

// The world of one extension test: a throw-away install folder (with the
// registry root inside it), a private runtime folder for the single-instance
// sockets (XDG_RUNTIME_DIR), and helpers to install stand-in programs, write
// AppPath and the settings file. Everything is restored afterwards.

#include "tests/support/TempInstallDir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ShellExtSandbox
{
public:
    ShellExtSandbox();
    ~ShellExtSandbox();

    QString installPath() const { return m_install.path(); }
    QString runtimePath() const { return m_runtime.path(); }
    QString scratchPath() const { return m_install.scratchPath(); }

    // HKCU Software\Norvo AppPath.
    void setAppPath(const QString &value) const;
    // AppPath = the install folder with a trailing "/", and a program
    // "norvo" (and "norvoSearch") there that records its arguments.
    void installSuite() const;
    // An executable shell script at `file` in the install folder that writes
    // each of its arguments on a line of "<file>.args".
    void installRecordingProgram(const QString &file) const;
    // The arguments a recording program was started with, waiting up to
    // `timeoutMs` for it to have run; null list (and false) when it did not.
    bool recordedArguments(const QString &file, QStringList *arguments, int timeoutMs = 5000) const;
    void writeSettings(const QByteArray &ini) const;

private:
    testsupport::TempInstallDir m_install;
    QTemporaryDir m_runtime;
    bool m_runtimeWasSet;
    QByteArray m_savedRuntime;
};

// The built extension library.
QString extensionLibraryPath();
// A program built beside the tests (regsvr32, NorvoMenuHost).
QString hostProgramPath(const QString &name);
