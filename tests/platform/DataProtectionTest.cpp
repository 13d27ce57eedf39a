// Per-user protection of small secrets: blobs open only with this user's key,
// the key file is the user's alone, and nothing else passes as a blob.
#include "platform/dataprotection.h"
#include "tests/support/TempInstallDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(DataProtection, RoundTripAndRefusals)
{
    testsupport::TempInstallDir dir;
    platform::setSecretServiceAllowed(true);
    // A bus where no secret service runs: the key goes to the file.
    platform::setSecretServiceBusAddressForTesting(QStringLiteral("unix:path=") + dir.scratchPath()
                                                   + QStringLiteral("/no-bus"));
    QByteArray blob;
    ASSERT_TRUE(platform::protectForCurrentUser("令牌-token", &blob));
    EXPECT_FALSE(blob.contains("token"));
    EXPECT_EQ(blob.at(4), 'f');
    QByteArray plain;
    ASSERT_TRUE(platform::unprotectForCurrentUser(blob, &plain));
    EXPECT_EQ(plain, QByteArray("令牌-token"));

    const QFileInfo key(platform::userDataKeyFilePath());
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    QByteArray tampered = blob;
    tampered[tampered.size() - 20] = char(tampered.at(tampered.size() - 20) ^ 1);
    QByteArray secretStore = blob;
    secretStore[4] = 's'; // a key the secret service would have to hold
    const QByteArray refused[] = {QByteArray(), QByteArray("token-in-clear"), tampered, secretStore,
                                  blob.left(20)};
    for (const QByteArray &b : refused) {
        SCOPED_TRACE(b.toStdString());
        QString error;
        plain = "unchanged";
        EXPECT_FALSE(platform::unprotectForCurrentUser(b, &plain, &error)) << b.toHex().constData();
        EXPECT_EQ(plain, QByteArray("unchanged"));
        EXPECT_FALSE(error.isEmpty());
    }

    // A key file that others may read is refused, never used or replaced.
    QFile::setPermissions(key.filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_FALSE(platform::unprotectForCurrentUser(blob, &plain));
    EXPECT_FALSE(platform::protectForCurrentUser("x", &blob));
    EXPECT_EQ(QFileInfo(key.filePath()).size(), 32);
    platform::setSecretServiceBusAddressForTesting(QString());
    platform::setSecretServiceAllowed(false);
}

TEST(DataProtection, AnotherUsersKeyDoesNotOpenIt)
{
    QByteArray blob;
    {
        testsupport::TempInstallDir first;
        platform::setSecretServiceAllowed(false);
        ASSERT_TRUE(platform::protectForCurrentUser("secret", &blob));
    }
    testsupport::TempInstallDir second; // another XDG_CONFIG_HOME: another key
    QByteArray plain;
    EXPECT_FALSE(platform::unprotectForCurrentUser(blob, &plain));
    ASSERT_TRUE(platform::protectForCurrentUser("secret", &plain));
    EXPECT_NE(plain, blob);
}
