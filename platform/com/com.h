#pragma once

// The component contract between a host and an in-process server library:
// result codes, class and interface ids, IUnknown, IClassFactory and the four
// functions a server library exports. Free of Qt and of any system header,
// so that a server library can be built on it alone.
//
// Binary layout matters: a host and a library built apart meet only through
// these declarations. Interfaces are abstract classes whose virtual functions
// appear in the order given (the slot order), results are HRESULT values,
// and every object counts its references.

#include <cstdint>

namespace platform {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

// A class or interface id; 16 bytes, compared as a whole.
struct GUID
{
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
using CLSID = GUID;
using IID = GUID;

bool operator==(const GUID &a, const GUID &b);
inline bool operator!=(const GUID &a, const GUID &b)
{
    return !(a == b);
}

// The braced upper-case text form, "{97D8132B-D360-47C9-94D3-FB1FF1E67856}".
// `out` receives 38 characters and a terminating null.
constexpr int kGuidTextLength = 38;
void guidToString(const GUID &guid, char (&out)[kGuidTextLength + 1]);
// Reads that form (hex digits of either case); false for anything else.
bool guidFromString(const char *text, GUID *guid);

// ---- results ---------------------------------------------------------------------

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);

// System status codes that the libraries report through HRESULT_FROM_WIN32.
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
constexpr std::uint32_t ERROR_MOD_NOT_FOUND = 126;

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
// A success result with `code` in its low word ("MAKE_HRESULT(SEVERITY_SUCCESS, 0, code)").
constexpr HRESULT MakeSuccessResult(std::uint16_t code)
{
    return HRESULT(code);
}
// 0 stays S_OK; any other status c becomes 0x80070000 | (c & 0xFFFF).
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t status)
{
    return status == 0 ? S_OK : HRESULT(0x80070000u | (status & 0xFFFFu));
}

// ---- interfaces ------------------------------------------------------------------

// {00000000-0000-0000-C000-000000000046}
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000001-0000-0000-C000-000000000046}
constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown
{
public:
    // Sets *object to the interface `iid` of this object (counted: the caller
    // releases it) and returns S_OK, or clears it and returns E_NOINTERFACE.
    virtual HRESULT QueryInterface(const IID &iid, void **object) = 0;
    // Return the new reference count; the object is gone once Release gives 0.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default; // objects end through Release only
};

class IClassFactory : public IUnknown
{
public:
    // A new object's interface `iid`; `outer` must be null (no aggregation).
    virtual HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) = 0;
    // True keeps the library loaded until a matching false.
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// ---- the exports of a server library -----------------------------------------------

extern "C" {
using DllGetClassObjectFunction = HRESULT (*)(const CLSID &clsid, const IID &iid, void **object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
}

constexpr const char kDllGetClassObjectName[] = "DllGetClassObject";
constexpr const char kDllCanUnloadNowName[] = "DllCanUnloadNow";
constexpr const char kDllRegisterServerName[] = "DllRegisterServer";
constexpr const char kDllUnregisterServerName[] = "DllUnregisterServer";

} // namespace platform
