#pragma once

// The class factory of the extension's one class (CShellExtClass). Made by
// DllGetClassObject with one reference; every live factory holds a module
// lock, and so does each LockServer(true) until LockServer(false).

#include "platform/com/com.h"

#include <atomic>

namespace shellext {

class CClassFactory final : public platform::IClassFactory
{
public:
    CClassFactory();

    platform::HRESULT QueryInterface(const platform::IID &iid, void **object) override;
    platform::ULONG AddRef() override;
    platform::ULONG Release() override;
    platform::HRESULT CreateInstance(platform::IUnknown *outer, const platform::IID &iid, void **object) override;
    platform::HRESULT LockServer(bool lock) override;

private:
    ~CClassFactory();

    std::atomic<platform::ULONG> m_refCount{1};
};

} // namespace shellext
