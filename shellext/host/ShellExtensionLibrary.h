#pragma once

// A server library loaded into this process (dlopen) with its four exports:
// what regsvr32 and the menu host call. The library is unloaded with the
// object, and only when it answers S_OK to DllCanUnloadNow (or exports no
// such function): code of it that still runs is never unmapped.

#include "platform/com/com.h"

#include <QString>

#include <memory>

namespace platform {
class LoadedModule;
}

// Exit codes of the host programs.
enum HostExitCode {
    kExitSuccess = 0,       // the call succeeded
    kExitUsage = 1,         // bad or missing arguments
    kExitLoadFailed = 3,    // the library could not be loaded
    kExitMissingExport = 4, // the library lacks the function asked for
    kExitCallFailed = 5,    // the function returned a failure HRESULT
};

// "0x80070002".
QString hresultText(platform::HRESULT hr);

class ShellExtensionLibrary
{
public:
    explicit ShellExtensionLibrary(const QString &path);
    ~ShellExtensionLibrary();
    ShellExtensionLibrary(const ShellExtensionLibrary &) = delete;
    ShellExtensionLibrary &operator=(const ShellExtensionLibrary &) = delete;

    // Loads the library and looks up its exports; false (errorString) when
    // it cannot be loaded.
    bool load();
    QString errorString() const { return m_error; }
    // Loads the library for its class objects, as the menu hosts use it:
    // kExitSuccess, kExitLoadFailed (the reason written to stderr) or
    // kExitMissingExport when it exports no DllGetClassObject.
    HostExitCode loadClassObjectServer();
    QString path() const { return m_path; }

    // Each null when the library does not export it.
    platform::DllGetClassObjectFunction getClassObject() const { return m_getClassObject; }
    platform::DllCanUnloadNowFunction canUnloadNow() const { return m_canUnloadNow; }
    platform::DllRegisterServerFunction registerServer() const { return m_registerServer; }
    platform::DllUnregisterServerFunction unregisterServer() const { return m_unregisterServer; }

    // Waits up to `timeoutMs` for DllCanUnloadNow to answer S_OK; true when it did.
    bool waitUntilUnloadable(int timeoutMs) const;

private:
    QString m_path;
    QString m_error;
    std::unique_ptr<platform::LoadedModule> m_library;
    platform::DllGetClassObjectFunction m_getClassObject = nullptr;
    platform::DllCanUnloadNowFunction m_canUnloadNow = nullptr;
    platform::DllRegisterServerFunction m_registerServer = nullptr;
    platform::DllUnregisterServerFunction m_unregisterServer = nullptr;
};
