// The machine identity sent with usage events and update checks, and the
// stored account.
#include "core/DeviceInfo.h"
#include "core/Manager/QUserManager.h"
#include "platform/base/registry.h"
#include "tests/support/TempInstallDir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using platform::Registry;
using platform::RegistryHive;

TEST(DeviceInfo, DeviceIdIsCreatedOnceAndKept)
{
    const QRegularExpression hex32(QStringLiteral("^[0-9A-F]{32}$"));
    const QString key = QStringLiteral("SOFTWARE\\Norvo");
    const struct
    {
        const char *name;
        QVariant before; // the stored GUID, invalid when absent
        bool keyExists;
        QByteArray expected; // empty: a fresh id
    } cases[] = {
        {"no key", QVariant(), false, ""},
        {"key without the value", QVariant(), true, ""},
        {"stored id", QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), true,
         "0A1B2C3D4E5F60718293A4B5C6D7E8F9"},
    };
    for (const auto &c : cases) {
        // Made anew for each row: the rows expect a store that holds nothing but what they write
        // themselves.
        testsupport::TempInstallDir dir;
        // An unrelated value creates the key while the GUID stays absent, which is a different
        // start from having no key at all.
        if (c.keyExists)
            Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("Other"), 1);
        if (c.before.isValid())
            Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("GUID"), c.before);

        const QByteArray id = deviceIdFromRegistry();
        EXPECT_TRUE(hex32.match(QString::fromLatin1(id)).hasMatch()) << c.name << id.constData();
        // A fresh id cannot be known beforehand, so for those rows only its form and its stability
        // are checked.
        if (!c.expected.isEmpty())
            EXPECT_EQ(id, c.expected) << c.name;
        const QString stored = Registry::stringValue(RegistryHive::LocalMachine, key, QStringLiteral("GUID"));
        // The stored text is the braced form: 32 digits, 4 hyphens and 2 braces make 38
        // characters. The id returned above is the same GUID without the six separators.
        EXPECT_EQ(stored.size(), 38) << c.name;
        EXPECT_TRUE(stored.startsWith(QLatin1Char('{')) && stored.endsWith(QLatin1Char('}'))) << c.name;
        EXPECT_EQ(deviceIdFromRegistry(), id) << c.name; // kept, not made again
    }
}

TEST(DeviceInfo, SystemDescriptionTexts)
{
    const QByteArray version = osVersionNumber();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+$")).match(QString::fromLatin1(version)).hasMatch())
        << version.constData();
    const QByteArray os = osDescription();
    EXPECT_LE(os.size(), 63);
    EXPECT_TRUE(os.startsWith(version + '('));
    // A text such as 6.1(abc.1)_0_64 fits the pattern: the version, a lower-case name in brackets,
    // then 32 or 64 at the end.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\([a-z0-9.]+\\)_0_(32|64)$"))
                    .match(QString::fromLatin1(os))
                    .hasMatch())
        << os.constData();

    const QByteArray mac = macAddressText();
    // The result depends on the machine running the test, so an empty text is accepted; anything
    // else must be six upper-case pairs joined by hyphens.
    EXPECT_TRUE(mac.isEmpty()
                || QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$"))
                       .match(QString::fromLatin1(mac))
                       .hasMatch())
        << mac.constData();
}

TEST(QUserManager, StoredAccountPlainAndMasked)
{
    // Eleven digits keep the first three and the last four, with four stars between them. The
    // ten-digit account comes back unmasked.
    const struct
    {
        QByteArray ini;
        QString plain;
        QString masked;
    } cases[] = {
        {"[User]\nAccount=13812345678\n", QStringLiteral("13812345678"), QStringLiteral("138****5678")},
        {"[User]\nAccount=1381234567\n", QStringLiteral("1381234567"), QStringLiteral("1381234567")},
        {"[User]\nToken=abc\n", QString(), QString()},
        {"", QString(), QString()},
    };
    QUserManager *users = QUserManager::instance();
    for (const auto &c : cases) {
        testsupport::TempInstallDir dir;
        dir.writeFile(QStringLiteral("config/user.ini"), c.ini);
        // The manager is one object for all rows and keeps the account in memory. Without a reload
        // it could still answer with the previous row's account.
        users->reloadAccount();
        EXPECT_EQ(users->account(false), c.plain) << c.ini.constData();
        EXPECT_EQ(users->account(true), c.masked) << c.ini.constData();
    }
    testsupport::TempInstallDir dir;
    EXPECT_TRUE(users->setAccount(QStringLiteral("13900001111")));
    EXPECT_EQ(users->account(true), QStringLiteral("139****1111"));
    // Reading the file again shows that setAccount stored the value and did not merely keep it in
    // memory.
    users->reloadAccount();
    EXPECT_EQ(users->account(false), QStringLiteral("13900001111")); // from user.ini again
    users->reloadAccount();
}
