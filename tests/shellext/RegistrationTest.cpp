// Registration as regsvr32 and the main program perform it: the library's
// own DllRegisterServer and DllUnregisterServer, and the regsvr32 host.

#include "ShellExtSandbox.h"

#include "shellext/host/ShellExtensionLibrary.h"

#include "platform/base/registry.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using platform::HRESULT;
using platform::Registry;
using platform::RegistryHive;

namespace {

// The handler key's default value holds the class id, the class id names the CLSID key, and
// InProcServer32 below that holds the library's path. A file manager follows the three in that
// order.
const QString kClsidKey = QStringLiteral("CLSID\\{97D8132B-D360-47C9-94D3-FB1FF1E67856}");
const QString kServerKey = kClsidKey + QStringLiteral("\\InProcServer32");
const QString kHandlerKey = QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu");

// Every value of the classes hive below `key`, as "key|name=data" lines.
QStringList valuesBelow(const QString &key)
{
    // Lists the values of the key itself and then calls itself for each subkey. A default value
    // has an empty name, so it reads "key|=data". A key without values adds no line, which is why
    // tests for removal also ask keyExists().
    QStringList lines;
    for (const QString &name : Registry::valueNames(RegistryHive::ClassesRoot, key))
        lines << key + QLatin1Char('|') + name + QLatin1Char('=')
                     + Registry::stringValue(RegistryHive::ClassesRoot, key, name);
    for (const QString &sub : Registry::subKeys(RegistryHive::ClassesRoot, key))
        lines << valuesBelow(key + QLatin1Char('\\') + sub);
    return lines;
}

// The four values a registration leaves, in reading order; callers sort them before comparing with
// allEntries().
QStringList expectedEntries()
{
    return {kClsidKey + QStringLiteral("|=Norvo Menu Shell Extension"),
            kServerKey + QStringLiteral("|=") + QFileInfo(extensionLibraryPath()).absoluteFilePath(),
            kServerKey + QStringLiteral("|ThreadingModel=Apartment"),
            kHandlerKey + QStringLiteral("|={97D8132B-D360-47C9-94D3-FB1FF1E67856}")};
}

// Covers the two branches that registration writes to. Sorting makes the comparison independent of
// the order in which the registry lists its keys.
QStringList allEntries()
{
    QStringList lines = valuesBelow(QStringLiteral("CLSID")) + valuesBelow(QStringLiteral("Directory"));
    lines.sort();
    return lines;
}

// Calls the entry points inside the test process, so a change to the environment made by a test
// applies to them at once. The sandbox is declared before the library, so it is set up first and
// torn down last.
class Registration : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_library.load()) << qPrintable(m_library.errorString()); }
    // The inner call fetches the exported function and the second pair of brackets runs it.
    HRESULT registerServer() { return m_library.registerServer()(); }
    HRESULT unregisterServer() { return m_library.unregisterServer()(); }

    ShellExtSandbox m_sandbox;
    ShellExtensionLibrary m_library{extensionLibraryPath()};
};

TEST_F(Registration, RegisteringTwiceLeavesTheSameFourValues)
{
    ASSERT_EQ(registerServer(), platform::S_OK);
    QStringList expected = expectedEntries();
    expected.sort();
    EXPECT_EQ(allEntries(), expected);
    // The second registration must overwrite in place: the same four lines, none added or changed.
    ASSERT_EQ(registerServer(), platform::S_OK);
    EXPECT_EQ(allEntries(), expected);
}

TEST_F(Registration, UnregisteringTwiceFailsTheSecondTimeWithFileNotFound)
{
    ASSERT_EQ(registerServer(), platform::S_OK);
    EXPECT_EQ(unregisterServer(), platform::S_OK);
    // allEntries() shows values only, so these two checks catch keys that were left behind empty.
    EXPECT_FALSE(Registry::keyExists(RegistryHive::ClassesRoot, kHandlerKey));
    EXPECT_FALSE(Registry::keyExists(RegistryHive::ClassesRoot, kClsidKey));
    EXPECT_EQ(allEntries(), QStringList());
    // 0x80070002 is the Win32 error 2, file not found, wrapped as an HRESULT.
    EXPECT_EQ(unregisterServer(), HRESULT(0x80070002u));
}

// Shows the order of unregistration: the handler key goes first, and a failure there ends the work
// with the class keys untouched.
TEST_F(Registration, MissingHandlerKeyStopsUnregistrationAndLeavesTheClass)
{
    ASSERT_EQ(registerServer(), platform::S_OK);
    ASSERT_TRUE(Registry::removeKey(RegistryHive::ClassesRoot, kHandlerKey));
    EXPECT_EQ(unregisterServer(), HRESULT(0x80070002u));
    EXPECT_TRUE(Registry::keyExists(RegistryHive::ClassesRoot, kServerKey));
}

TEST_F(Registration, UnwritableHiveIsReportedAsAccessDenied)
{
    // The registry root is a file, so no hive can be written below it.
    const QString blocked = m_sandbox.scratchPath() + QStringLiteral("/blocked");
    // Opening for writing creates the file. A path that runs through a regular file fails even for
    // root, so the test does not depend on who runs it.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The sandbox's own root has to be back before allEntries(), which would otherwise look below
    // the blocked path instead of the real test registry.
    const QByteArray saved = qgetenv("NORVO_REGISTRY_ROOT");
    qputenv("NORVO_REGISTRY_ROOT", QFile::encodeName(blocked));
    // 0x80070005 wraps the Win32 error 5, access denied.
    EXPECT_EQ(registerServer(), HRESULT(0x80070005u));
    qputenv("NORVO_REGISTRY_ROOT", saved);
    EXPECT_EQ(allEntries(), QStringList());
}

// ---- regsvr32 --------------------------------------------------------------------

struct HostRun
{
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs the real program as a child, which inherits the sandbox's environment and so writes to its
// registry. No server in this process takes part, so a plain blocking wait is enough.
HostRun regsvr32(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(hostProgramPath(QStringLiteral("regsvr32")), arguments);
    HostRun run;
    // waitForFinished() is false on a timeout or when the program could not be started; the code
    // then stays -1.
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

TEST(Regsvr32, ExitCodesAndMessages)
{
    ShellExtSandbox sandbox;
    const QString library = extensionLibraryPath();
    // The rows share one registry and depend on their order. The two registering rows both
    // succeed, the row with -u and -s after the library removes the entries, and so the last two
    // find nothing and end with 5. Code 1 stands for wrong usage, 3 for a library that does not
    // load, 4 for a missing entry point and 5 for a failed call.
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char *output; // a part of the output; empty: no output at all
    } cases[] = {
        {{}, 1, "usage: regsvr32"},
        {{QStringLiteral("/s")}, 1, ""},
        {{library, library}, 1, "usage: regsvr32"},
        {{QStringLiteral("/s"), sandbox.scratchPath() + QStringLiteral("/missing.so")}, 3, ""},
        {{sandbox.scratchPath() + QStringLiteral("/missing.so")}, 3, "failed to load"},
        {{QStringLiteral(NORVO_NO_EXPORTS_LIBRARY)}, 4, "entry-point DllRegisterServer was not found"},
        {{QStringLiteral("/u"), QStringLiteral(NORVO_NO_EXPORTS_LIBRARY)}, 4, "DllUnregisterServer"},
        {{library}, 0, "DllRegisterServer in"},
        {{QStringLiteral("/S"), library}, 0, ""},
        {{library, QStringLiteral("-u"), QStringLiteral("-s")}, 0, ""},
        {{QStringLiteral("/u"), library}, 5, "DllUnregisterServer failed with error code 0x80070002"},
        {{QStringLiteral("/s"), QStringLiteral("/u"), library}, 5, ""},
    };
    for (const Case &c : cases) {
        const HostRun run = regsvr32(c.arguments);
        const QString label = c.arguments.join(QLatin1Char(' '));
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(label) << "\n" << qPrintable(run.output);
        // contains() allows further text around the expected part, so a row that demands silence
        // compares the whole output instead.
        if (*c.output)
            EXPECT_TRUE(run.output.contains(QLatin1String(c.output))) << qPrintable(label) << "\n"
                                                                      << qPrintable(run.output);
        else
            EXPECT_EQ(run.output, QString()) << qPrintable(label);
    }
}

TEST(Regsvr32, RegistersTheLibraryItLoads)
{
    ShellExtSandbox sandbox;
    // A copy in a folder of its own, as the setup programs register it.
    const QString copy = sandbox.scratchPath() + QStringLiteral("/NorvoMenu/NorvoMenuShellExtension_1.4.so");
    // QFile::copy does not create folders, so the target's folder has to exist first.
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(extensionLibraryPath(), copy));
    // With its folder-menu command beside it, so that whichever file
    // managers this machine has get their entries.
    ASSERT_TRUE(QFile::copy(hostProgramPath(QStringLiteral("NorvoFolderMenu")),
                            QFileInfo(copy).path() + QStringLiteral("/NorvoFolderMenu")));
    EXPECT_EQ(regsvr32({QStringLiteral("/s"), copy}).exitCode, 0);
    // The stored path must be that of the copy, not of the library in the build folder, so the
    // library has to find out where it was loaded from.
    EXPECT_EQ(Registry::stringValue(RegistryHive::ClassesRoot, kServerKey, QString()), copy);
    EXPECT_EQ(regsvr32({QStringLiteral("/s"), QStringLiteral("/u"), copy}).exitCode, 0);
    // Unregistering through the copy must clear everything the copy wrote.
    EXPECT_EQ(allEntries(), QStringList());
}

} // namespace
