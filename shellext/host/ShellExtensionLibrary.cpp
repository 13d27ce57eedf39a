/*
 * Loads a server library, keeps the entry points found in it, and decides at destruction whether
 * it may be unmapped. The function pointers stay null until load succeeds. Objects made by the
 * library should be released before its readiness to unload is asked, since a server with live
 * objects does not answer S_OK.
 */
#include "ShellExtensionLibrary.h"

#include "platform/com/module.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

using namespace platform;

QString hresultText(HRESULT hr)
{
    // The unsigned cast keeps a failure, which is negative, from printing a minus sign. A value of
    // 5 gives 0x00000005; only the digits are made upper case, not the prefix.
    return QStringLiteral("0x") + QString::number(quint32(hr), 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

ShellExtensionLibrary::ShellExtensionLibrary(const QString &path)
    : m_path(path)
{}

ShellExtensionLibrary::~ShellExtensionLibrary()
{
    // Asks once without waiting, so a caller that wants to give the server time calls
    // waitUntilUnloadable first.
    if (m_library && m_canUnloadNow && m_canUnloadNow() != S_OK)
        m_library->release();
}

bool ShellExtensionLibrary::load()
{
    if (m_library && m_library->isLoaded())
        return true;
    // A relative path names a file in the working folder, never one found
    // on the library search path.
    const QString path = QDir::isAbsolutePath(m_path) ? m_path : QDir::current().absoluteFilePath(m_path);
    m_library = std::make_unique<LoadedModule>(QFile::encodeName(path).toStdString());
    if (!m_library->isLoaded()) {
        m_error = QString::fromStdString(m_library->errorString());
        return false;
    }
    m_getClassObject = reinterpret_cast<DllGetClassObjectFunction>(m_library->symbol(kDllGetClassObjectName));
    m_canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(m_library->symbol(kDllCanUnloadNowName));
    m_registerServer = reinterpret_cast<DllRegisterServerFunction>(m_library->symbol(kDllRegisterServerName));
    m_unregisterServer =
        reinterpret_cast<DllUnregisterServerFunction>(m_library->symbol(kDllUnregisterServerName));
    return true;
}

HostExitCode ShellExtensionLibrary::loadClassObjectServer()
{
    if (!load()) {
        std::fprintf(stderr, "%s\n", m_error.toUtf8().constData());
        return kExitLoadFailed;
    }
    return m_getClassObject ? kExitSuccess : kExitMissingExport;
}

bool ShellExtensionLibrary::waitUntilUnloadable(int timeoutMs) const
{
    if (!m_canUnloadNow)
        return true;
    QElapsedTimer timer;
    timer.start();
    while (m_canUnloadNow() != S_OK) {
        // Checked after asking, so even a timeout of 0 asks once; the wait can overrun by about
        // one sleep.
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}
