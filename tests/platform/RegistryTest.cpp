/*
 * Exercises a registry kept in INI files such as HKCU.ini and HKLM.ini by writing, reading and
 * removing keys and values. Key and value names match without regard to case, and backslash and
 * slash both separate the parts of a key. Removing a value leaves its key in place; keys with
 * nothing in them go when removeEmptyKeys() is called, and with them the hive files and the root
 * folder once these hold nothing. A damaged hive file is set aside under another name while its
 * readable lines carry on.
 */
#include "platform/base/registry.h"
#include "platform/base/iniworkingcopy.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using platform::Registry;
using platform::RegistryHive;

TEST(Registry, ValuesRoundTripAcrossSeparatorsAndCase)
{
    testsupport::TempInstallDir dir;
    ASSERT_TRUE(Registry::setValue(RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                   QStringLiteral("AppPath"), QStringLiteral("/opt/norvo")));
    EXPECT_EQ(Registry::stringValue(RegistryHive::CurrentUser, QStringLiteral("software/norvo"),
                                    QStringLiteral("apppath")),
              QStringLiteral("/opt/norvo"));
    // Writing with another spelling replaces the value instead of adding one.
    ASSERT_TRUE(Registry::setValue(RegistryHive::CurrentUser, QStringLiteral("SOFTWARE\\NORVO\\"),
                                   QStringLiteral("APPPATH"), QStringLiteral("/srv/norvo")));
    // The second write differed in case and ended its key with a backslash, yet one value is left.
    // It keeps the spelling of the first write, AppPath, and takes the data of the second.
    EXPECT_EQ(Registry::valueNames(RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo")),
              QStringList{QStringLiteral("AppPath")});
    EXPECT_EQ(Registry::stringValue(RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                    QStringLiteral("AppPath")),
              QStringLiteral("/srv/norvo"));
    // The hives are apart.
    for (const RegistryHive other : {RegistryHive::LocalMachine, RegistryHive::ClassesRoot})
        EXPECT_FALSE(
            Registry::value(other, QStringLiteral("Software\\Norvo"), QStringLiteral("AppPath")).isValid());
    // Braces and the default value (empty name) survive in the classes hive.
    const QString clsid = QStringLiteral("CLSID\\{97D8132B-D360-47C9-94D3-FB1FF1E67856}");
    ASSERT_TRUE(Registry::setValue(RegistryHive::ClassesRoot, clsid, QString(), QStringLiteral("Norvo")));
    // The lookup ignores case, but the name comes back as it was written, with capitals and
    // braces.
    EXPECT_EQ(Registry::subKeys(RegistryHive::ClassesRoot, QStringLiteral("clsid")),
              QStringList{QStringLiteral("{97D8132B-D360-47C9-94D3-FB1FF1E67856}")});
    // A list holding one empty string, which is not the same as an empty list: the default value
    // counts as a value and is listed under its empty name.
    EXPECT_EQ(Registry::valueNames(RegistryHive::ClassesRoot, clsid), QStringList{QString()});
    EXPECT_EQ(Registry::stringValue(RegistryHive::ClassesRoot, clsid.toLower(), QString()),
              QStringLiteral("Norvo"));
    // The CLSID key was written to the classes hive, so the user hive must not show it.
    EXPECT_FALSE(Registry::keyExists(RegistryHive::CurrentUser, QStringLiteral("CLSID")));
}

TEST(Registry, DwordsAndMissingValues)
{
    testsupport::TempInstallDir dir;
    EXPECT_FALSE(Registry::keyExists(RegistryHive::LocalMachine, QStringLiteral("SOFTWARE\\Norvo")));
    // The last argument is the fallback, returned here because neither the key nor the value
    // exists.
    EXPECT_EQ(Registry::stringValue(RegistryHive::LocalMachine, QStringLiteral("SOFTWARE\\Norvo"),
                                    QStringLiteral("GUID"), QStringLiteral("none")),
              QStringLiteral("none"));
    ASSERT_TRUE(Registry::setValue(RegistryHive::LocalMachine, QStringLiteral("SOFTWARE\\Norvo"),
                                   QStringLiteral("Flags"), 0x11223344u));
    // The four bytes of 0x11223344 all differ, so a swapped or shortened number would not compare
    // equal.
    EXPECT_EQ(
        Registry::value(RegistryHive::LocalMachine, QStringLiteral("SOFTWARE\\Norvo"), QStringLiteral("Flags"))
            .toUInt(),
        0x11223344u);
}

TEST(Registry, RemovingValuesKeepsTheKeyAndRemovingKeysTakesSubKeys)
{
    testsupport::TempInstallDir dir;
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvo");
    ASSERT_TRUE(Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("DisplayName"),
                                   QStringLiteral("Norvo")));
    ASSERT_TRUE(
        Registry::setValue(RegistryHive::LocalMachine, key + QStringLiteral("\\Sub"), QStringLiteral("X"), 1));
    // The value was written as DisplayName; removal ignores case just as reading does.
    EXPECT_TRUE(Registry::removeValue(RegistryHive::LocalMachine, key, QStringLiteral("displayname")));
    // Removing a value that is not there counts as success, so a caller need not look first.
    EXPECT_TRUE(Registry::removeValue(RegistryHive::LocalMachine, key, QStringLiteral("never-there")));
    EXPECT_TRUE(Registry::keyExists(RegistryHive::LocalMachine, key));
    // The key has lost its last value but is still found, and its subkey Sub is untouched.
    EXPECT_TRUE(Registry::valueNames(RegistryHive::LocalMachine, key).isEmpty());
    EXPECT_EQ(Registry::subKeys(RegistryHive::LocalMachine, key), QStringList{QStringLiteral("Sub")});

    EXPECT_TRUE(Registry::removeKey(RegistryHive::LocalMachine, key));
    EXPECT_FALSE(Registry::keyExists(RegistryHive::LocalMachine, key));
    // Removing a key takes what lies below it but does not climb: the parent stays although
    // nothing is left under it.
    EXPECT_TRUE(Registry::keyExists(RegistryHive::LocalMachine,
                                    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")));
    // The whole hive is never removed by an empty key.
    EXPECT_FALSE(Registry::removeKey(RegistryHive::LocalMachine, QStringLiteral("\\")));
}

TEST(Registry, RemovingTheOnlyValueOfAKeyKeepsTheKey)
{
    testsupport::TempInstallDir dir;
    const QString key = QStringLiteral("Software\\Norvo\\Lone");
    // One key's starting values and the one to remove. An empty string in either place means the
    // default value.
    struct Case
    {
        const char *what;
        QStringList values;
        QString removed;
    };
    const Case cases[] = {
        {"named value", {QStringLiteral("Version")}, QStringLiteral("version")},
        {"default value", {QString()}, QString()},
        {"one of two", {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("A")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind. In the first round the key does not exist yet,
        // so removing a missing key has to succeed too.
        ASSERT_TRUE(Registry::removeKey(RegistryHive::CurrentUser, key));
        for (const QString &name : c.values)
            ASSERT_TRUE(Registry::setValue(RegistryHive::CurrentUser, key, name, 1));
        // A subkey would keep the key alive by itself and hide the loss of its last value, so
        // there must be none.
        ASSERT_TRUE(Registry::subKeys(RegistryHive::CurrentUser, key).isEmpty());
        EXPECT_TRUE(Registry::removeValue(RegistryHive::CurrentUser, key, c.removed));
        EXPECT_TRUE(Registry::keyExists(RegistryHive::CurrentUser, key));
        // One value less than was written: 1 - 1 = 0 for the single ones, 2 - 1 = 1 for the pair.
        // With 0 left the key must still exist.
        EXPECT_EQ(Registry::valueNames(RegistryHive::CurrentUser, key).size(), c.values.size() - 1);
        EXPECT_FALSE(Registry::value(RegistryHive::CurrentUser, key, c.removed).isValid());
    }
}

TEST(Registry, ADamagedHiveIsKeptAsideAndWritesGoOn)
{
    // Sound lines with two values. DeviceId is overwritten below, while Version is left alone to
    // show whether old data was carried over.
    const QByteArray good = "[Software]\nNorvo\\DeviceId=abc\nNorvo\\Version=3\n";
    // The last two texts contain zero bytes, so their lengths, 6 and 8, are given. Without them
    // the text would end at the first zero byte, and the UTF-16 one would shrink to a single
    // bracket.
    const struct
    {
        const char *name;
        QByteArray text;
        bool keptVersion; // the sound lines still read
    } cases[] = {
        {"an open quote", good + "Norvo\\AppPath=\"/opt/norvo\n", true},
        {"a lone backslash at a line end", good + "Norvo\\Run=a\\\n", true},
        {"a line without =", good + "garbage\n", true},
        {"a section not closed", "[Software\n" + good, true},
        {"binary", QByteArray("\x00\x01\xff[\xfe\n", 6) + good, true},
        {"UTF-16", QByteArray("[\0S\0]\0\n\0", 8), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempInstallDir dir;
        const QString file = Registry::rootPath() + QStringLiteral("/HKCU.ini");
        // The file is written by hand before the registry has been used, so its folder may not
        // exist yet.
        ASSERT_TRUE(QDir().mkpath(Registry::rootPath()));
        {
            // The inner scope closes the file, so that its bytes are on disk before the registry
            // opens it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text);
        }
        // The first write meets the damaged file, the second the sound one that replaced it. The
        // second must not touch the copy set aside, which is compared with the original text
        // below.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(Registry::setValue(RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                           QStringLiteral("DeviceId"), QStringLiteral("id-%1").arg(i)));
            EXPECT_EQ(Registry::stringValue(RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                            QStringLiteral("DeviceId")),
                      QStringLiteral("id-%1").arg(i));
        }
        // Version was never written through the registry, so it can only come from the damaged
        // text. In the UTF-16 case there is no sound line to take it from.
        EXPECT_EQ(Registry::stringValue(RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                        QStringLiteral("Version")),
                  c.keptVersion ? QStringLiteral("3") : QString());
        QFile broken(file + QStringLiteral(".broken"));
        ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
        // The copy has to match byte for byte, so that nothing from the damaged file is lost.
        EXPECT_EQ(broken.readAll(), c.text);
        QFile now(file);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_TRUE(platform::iniTextIsSound(now.readAll()));
    }
}

TEST(Registry, EmptyKeysGoAndAnEmptyHiveWithThem)
{
    testsupport::TempInstallDir dir;
    ASSERT_TRUE(Registry::setValue(RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                   QStringLiteral("AppPath"), QStringLiteral("/opt/norvo")));
    // Leaves the user hive with a key but no value, which is what removeEmptyKeys() has to clear
    // away.
    ASSERT_TRUE(Registry::removeValue(RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                      QStringLiteral("AppPath")));
    ASSERT_TRUE(Registry::setValue(RegistryHive::LocalMachine, QStringLiteral("Software\\Norvo\\Sub"),
                                   QStringLiteral("x"), 1));
    ASSERT_TRUE(Registry::setValue(RegistryHive::LocalMachine, QStringLiteral("Software\\Classes\\CLSID\\{A}"),
                                   QString(), QStringLiteral("ext")));
    ASSERT_TRUE(Registry::removeKey(RegistryHive::LocalMachine, QStringLiteral("Software\\Classes\\CLSID\\{A}")));
    // Removing {A} leaves its parents standing with nothing in them, which makes the empty branch
    // for the next step.
    ASSERT_TRUE(Registry::keyExists(RegistryHive::LocalMachine, QStringLiteral("Software\\Classes\\CLSID")));

    Registry::removeEmptyKeys();
    // A key with a value keeps its parents; the empty branch goes.
    EXPECT_EQ(
        Registry::value(RegistryHive::LocalMachine, QStringLiteral("Software\\Norvo\\Sub"), QStringLiteral("x"))
            .toInt(),
        1);
    // Classes held nothing but the empty CLSID, so a key whose subkeys are all empty counts as
    // empty itself.
    EXPECT_FALSE(Registry::keyExists(RegistryHive::LocalMachine, QStringLiteral("Software\\Classes")));
    // The user hive had no value left anywhere, so its file goes; the machine hive still holds x
    // and keeps its file.
    EXPECT_FALSE(QFileInfo::exists(Registry::rootPath() + QStringLiteral("/HKCU.ini")));
    EXPECT_TRUE(QFileInfo::exists(Registry::rootPath() + QStringLiteral("/HKLM.ini")));

    ASSERT_TRUE(Registry::removeValue(RegistryHive::LocalMachine, QStringLiteral("Software\\Norvo\\Sub"),
                                      QStringLiteral("x")));
    Registry::removeEmptyKeys();
    // With the last value gone no hive file has anything to hold, and the folder around them is
    // removed as well.
    EXPECT_FALSE(QFileInfo::exists(Registry::rootPath()));
}
