// The extension library as a host meets it: loaded with dlopen, reached only
// through its exports and the interfaces they hand out.

#include "ShellExtSandbox.h"

#include "shellext/host/ShellExtensionLibrary.h"

#include "platform/com/contextmenu.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Holds the extension library to its COM contract: class lookup, reference counts, aggregation,
// interface identity, module locks and calls on a handler that has no folder. The tests go through
// the ComServer fixture, which loads the library and forwards to its two entry points; most take a
// class factory first and create or query objects from it. The module's count of live objects and
// locks is the state they share. SetUp and TearDown both expect canUnloadNow() to answer S_OK, so
// a test has to give back the references and locks it takes.
const CLSID kClsid = {0x97D8132B, 0xD360, 0x47C9, {0x94, 0xD3, 0xFB, 0x1F, 0xF1, 0xE6, 0x78, 0x56}};

class ComServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.load()) << qPrintable(m_library.errorString());
        ASSERT_TRUE(m_library.getClassObject() && m_library.canUnloadNow());
        // Comes last in SetUp because it calls through the pointer that the line above has just
        // shown to be non-null.
        ASSERT_EQ(canUnloadNow(), S_OK) << "a test before left an object alive";
    }
    void TearDown() override { EXPECT_EQ(canUnloadNow(), S_OK) << "an object was left alive"; }

    HRESULT getClassObject(const CLSID &clsid, const IID &iid, void **object)
    {
        return m_library.getClassObject()(clsid, iid, object);
    }
    HRESULT canUnloadNow() { return m_library.canUnloadNow()(); }
    // The caller owns the one reference returned and must release it, or TearDown finds the module
    // still in use.
    IClassFactory *factory()
    {
        IClassFactory *f = nullptr;
        // EXPECT rather than ASSERT, since ASSERT's bare return needs a void function; a failed
        // call is reported and the test goes on.
        EXPECT_EQ(getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void **>(&f)), S_OK);
        return f;
    }

    // Declared before m_library, so the sandbox is set up first and goes away last.
    ShellExtSandbox m_sandbox;
    ShellExtensionLibrary m_library{extensionLibraryPath()};
};

// The count an object has: AddRef's answer less the reference it added.
ULONG countOf(IUnknown *object)
{
    // With one reference held AddRef answers 2, which gives 1; the Release below restores the
    // count before the caller looks.
    const ULONG count = object->AddRef() - 1;
    object->Release();
    return count;
}

TEST_F(ComServer, AnotherClassIsNotAvailableAndLeavesNothingBehind)
{
    CLSID other = kClsid;
    // 0x56 becomes 0x57, so a comparison that stopped short of the sixteenth byte would wrongly
    // accept this class.
    other.data4[7] ^= 1; // differs in the last byte only
    // Starts non-null so that the null check below proves the call itself cleared the pointer.
    void *object = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(getClassObject(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(ComServer, FactoryForUnknownAndClassFactoryHasOneReferenceAndLocksTheModule)
{
    for (const IID &iid : {IID_IUnknown, IID_IClassFactory}) {
        IUnknown *object = nullptr;
        ASSERT_EQ(getClassObject(kClsid, iid, reinterpret_cast<void **>(&object)), S_OK);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(countOf(object), 1u);
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        EXPECT_EQ(object->Release(), 0u);
        EXPECT_EQ(canUnloadNow(), S_OK);
    }
    // An interface the factory lacks: no factory is left behind.
    void *object = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(getClassObject(kClsid, IID_IContextMenu, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ComServer, FactoryQueryInterfaceAnswersItsOwnInterfacesOnly)
{
    IClassFactory *f = factory();
    ASSERT_NE(f, nullptr);
    void *same = nullptr;
    EXPECT_EQ(f->QueryInterface(IID_IUnknown, &same), S_OK);
    EXPECT_EQ(same, static_cast<void *>(f));
    // One reference from factory() and one from the QueryInterface call. Both pointers are equal,
    // so releasing f once undoes the query.
    EXPECT_EQ(countOf(f), 2u);
    f->Release();
    void *none = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(f->QueryInterface(IID_IShellExtInit, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Reaching 0 here also shows that the refused query added no reference.
    EXPECT_EQ(f->Release(), 0u);
}

TEST_F(ComServer, CreateInstanceRefusesAggregation)
{
    IClassFactory *f = factory();
    void *object = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(f->CreateInstance(f, IID_IContextMenu, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // IClassFactory belongs to the factory, not to the handler it creates, so the handler has to
    // refuse it.
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    f->Release();
}

TEST_F(ComServer, BothInterfacesAreOneObjectWithOneCount)
{
    IClassFactory *f = factory();
    IShellExtInit *init = nullptr;
    ASSERT_EQ(f->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void **>(&init)), S_OK);
    // Released this early so that the S_FALSE below can come from the new object alone.
    f->Release();
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(countOf(init), 1u);
    EXPECT_EQ(canUnloadNow(), S_FALSE); // the object alone keeps the module

    IContextMenu *menu = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void **>(&menu)), S_OK);
    EXPECT_NE(static_cast<void *>(menu), static_cast<void *>(init)); // a second interface pointer
    EXPECT_EQ(countOf(menu), 2u);
    EXPECT_EQ(countOf(init), 2u);

    // IUnknown from either side is the primary (IContextMenu) pointer.
    void *unknownFromInit = nullptr, *unknownFromMenu = nullptr, *initFromMenu = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IUnknown, &unknownFromInit), S_OK);
    ASSERT_EQ(menu->QueryInterface(IID_IUnknown, &unknownFromMenu), S_OK);
    ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, &initFromMenu), S_OK);
    EXPECT_EQ(unknownFromInit, static_cast<void *>(menu));
    EXPECT_EQ(unknownFromMenu, static_cast<void *>(menu));
    EXPECT_EQ(initFromMenu, static_cast<void *>(init));
    // Five holders: init, menu and the three pointers just queried.
    EXPECT_EQ(countOf(menu), 5u);
    void *none = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(init->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    // Releases through either interface count down the same object.
    static_cast<IUnknown *>(unknownFromInit)->Release();
    static_cast<IUnknown *>(unknownFromMenu)->Release();
    // Cast back to the interface that was asked for, because this address differs from the primary
    // one.
    static_cast<IShellExtInit *>(initFromMenu)->Release();
    // Three of the five references are gone by now, so this release leaves 1 and init's leaves 0.
    EXPECT_EQ(menu->Release(), 1u);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(init->Release(), 0u);
}

TEST_F(ComServer, LockServerKeepsTheModuleUntilUndone)
{
    IClassFactory *f = factory();
    EXPECT_EQ(f->LockServer(true), S_OK);
    EXPECT_EQ(f->Release(), 0u);
    // The factory that took the lock is gone, so the lock has to be kept by the module and not by
    // that object.
    EXPECT_EQ(canUnloadNow(), S_FALSE);

    f = factory();
    // A different factory undoes the lock, which works because the lock is the module's.
    EXPECT_EQ(f->LockServer(false), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE); // the factory itself still counts
    f->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(ComServer, HandlerWithoutFolderAnswersTheContract)
{
    IClassFactory *f = factory();
    IContextMenu *menu = nullptr;
    ASSERT_EQ(f->CreateInstance(nullptr, IID_IContextMenu, reinterpret_cast<void **>(&menu)), S_OK);
    f->Release();
    char buffer[64] = {};
    EXPECT_EQ(menu->GetCommandString(0, GCS_VERBA, nullptr, buffer, sizeof(buffer)), E_NOTIMPL);
    EXPECT_EQ(menu->GetCommandString(2, GCS_HELPTEXTA, nullptr, buffer, sizeof(buffer)), E_NOTIMPL);
    // A new partition needs a folder; Initialize was never called.
    CMINVOKECOMMANDINFO info;
    info.verb = commandVerb(3);
    EXPECT_EQ(menu->InvokeCommand(&info), E_FAIL);
    // Also shows that the failed calls above kept no reference to the handler.
    EXPECT_EQ(menu->Release(), 0u);
}

} // namespace
