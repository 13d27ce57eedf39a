// The user manager: its readers, user.ini with the protected token, and the
// login status sequences against the local server.
#include "tests/support/AccountServer.h"

#include "core/Manager/UserIniFile.h"
#include "platform/base/atomicfile.h"

#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace {

// Takes the first argument of each recorded signal in the order of emission, so a whole login
// sequence is compared in one step and a surplus status shows up as well.
QList<int> statuses(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toInt();
    return out;
}

} // namespace

TEST(QUserManager, Readers)
{
    // The folder has to exist before reloadAccount(), which then reads user.ini from it. The
    // manager is one object for the whole process, so each test starts by dropping what the
    // previous one left.
    testsupport::TempInstallDir dir;
    QUserManager *users = QUserManager::instance();
    users->reloadAccount();
    UserProfile &p = users->profile();
    // reloadAccount() deals with account and token; the profile fields are cleared separately.
    p.reset();
    EXPECT_EQ(users->displayName(), QString()); // neither nickname nor account
    EXPECT_EQ(users->nickNameInitial(), QString());
    EXPECT_TRUE(users->avatarPixmap(-1, -1).isNull());
    EXPECT_TRUE(users->avatarPixmap(40, 40).isNull());

    ASSERT_TRUE(users->setAccount(QStringLiteral("13812345678")));
    // The display name falls back in steps: the nickname if there is one, else the masked account,
    // else an empty string.
    EXPECT_EQ(users->displayName(), QStringLiteral("138****5678"));
    p.nickName = QStringLiteral("小诺");
    EXPECT_EQ(users->displayName(), QStringLiteral("小诺"));
    EXPECT_EQ(users->nickNameInitial(), QStringLiteral("小"));

    p.address = QStringLiteral("浙江,杭州");
    // Part 0 is the text before the comma and part 1 the text after it; any other index, such as 2
    // or -1, gives the whole address. Without a comma part 0 is the whole text too.
    EXPECT_EQ(users->addressPart(0), QStringLiteral("浙江"));
    EXPECT_EQ(users->addressPart(1), QStringLiteral("杭州"));
    EXPECT_EQ(users->addressPart(2), QStringLiteral("浙江,杭州"));
    EXPECT_EQ(users->addressPart(-1), QStringLiteral("浙江,杭州"));
    p.address = QStringLiteral("北京");
    EXPECT_EQ(users->addressPart(0), QStringLiteral("北京"));

    p.avatar = QImage(60, 30, QImage::Format_ARGB32);
    p.avatar.fill(Qt::red);
    // A size of -1 asks for the picture as it is, 60 x 30. A given size is met exactly: 40 x 40,
    // although the source is twice as wide as high.
    EXPECT_EQ(users->avatarPixmap(-1, -1).size(), QSize(60, 30));
    EXPECT_EQ(users->avatarPixmap(40, 40).size(), QSize(40, 40));

    QSignalSpy status(users, &QUserManager::sigUserStatusChanged);
    users->setUserStatus(3); // only the signal
    EXPECT_EQ(statuses(status), QList<int>{3});
    // Status 3 also ends a successful login, but announcing it does not log anybody in.
    EXPECT_FALSE(users->isLoggedIn());
    // The nickname, address and avatar set here live in the shared manager and would otherwise
    // show up in later tests.
    p.reset();
    users->reloadAccount();
}

TEST(QUserManager, UpdateKeepsWhatTheResultLacks)
{
    testsupport::TempInstallDir dir;
    // Keeps the desktop's secret service out of the test, so the result does not depend on one
    // running.
    platform::setSecretServiceAllowed(false);
    QUserManager *users = QUserManager::instance();
    users->reloadAccount();
    users->profile().reset();
    // A complete result first; the second one below carries only a nickname and leaves token,
    // number and picture at their defaults.
    UserInfoRefreshData first;
    first.token = QStringLiteral("tok-1");
    first.tel = QStringLiteral("13812345678");
    first.nickName = QStringLiteral("a");
    first.valid = true;
    // Says that the result brings a picture. Without it the stored avatar is left alone and not
    // replaced by a null image.
    first.hasImage = true;
    first.image = QImage(4, 4, QImage::Format_ARGB32);
    users->updateUserInfo(first);
    UserInfoRefreshData second;
    second.nickName = QStringLiteral("b");
    second.valid = true;
    users->updateUserInfo(second);
    // An empty token or number in a result means "not supplied" and must not wipe the stored one,
    // or the user would be logged out by a mere refresh.
    EXPECT_EQ(users->token(), QStringLiteral("tok-1"));
    EXPECT_EQ(users->account(false), QStringLiteral("13812345678"));
    EXPECT_EQ(users->nickName(), QStringLiteral("b"));
    EXPECT_FALSE(users->profile().avatar.isNull()); // no picture in the result: the old one stays
    EXPECT_TRUE(users->isLoggedIn());
    // Drops the values in memory, so the next check proves that updateUserInfo() also wrote the
    // token to disk.
    users->reloadAccount();
    EXPECT_EQ(users->token(), QStringLiteral("tok-1")); // read back from user.ini
    users->profile().reset();
    users->reloadAccount();
}

TEST(QUserManager, TokenIsStoredProtected)
{
    testsupport::TempInstallDir dir;
    platform::setSecretServiceAllowed(false);
    QUserManager *users = QUserManager::instance();
    users->reloadAccount();
    ASSERT_TRUE(users->setToken(QStringLiteral("token-abc")));
    // Looks at the raw bytes of the file, since reading through the manager would already give the
    // clear token back.
    const QByteArray file = dir.readFile(QStringLiteral("config/user.ini"));
    EXPECT_FALSE(file.contains("token-abc"));
    // This reader returns the protected text as stored; it serves below as the pattern for a
    // damaged value and as the value that must survive a refused write.
    const QString stored = norvo::readUserIniValue(norvo::UserIniKey::Token);
    EXPECT_FALSE(stored.isEmpty());
    users->reloadAccount();
    EXPECT_EQ(users->token(), QStringLiteral("token-abc"));
    // The key is the user's alone.
    const QFileInfo key(platform::userDataKeyFilePath());
    // Qt reports the rights of the owner and of the current user separately; for one's own file
    // both sets are present, so mode 0600 appears as these four flags.
    EXPECT_EQ(key.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Only the listed bits are tested: the group may not list the folder, and others may neither
    // list nor enter it.
    EXPECT_EQ(QFileInfo(key.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    // Values that do not unprotect are never taken as the token itself.
    const QString cases[] = {
        QStringLiteral("token-in-clear"),                        // an old clear-text value
        QStringLiteral("bm90IGEgYmxvYg=="),                      // Base64, but no blob
        stored.left(stored.size() - 4) + QStringLiteral("AAA="), // a damaged blob
    };
    // Each value is written past setToken() straight into user.ini. The damaged one keeps its
    // length, with the last four characters replaced, so it cannot be recognised by its size. All
    // must load as an empty token.
    for (const QString &value : cases) {
        SCOPED_TRACE(value.toStdString());
        ASSERT_TRUE(norvo::writeUserIniValue(norvo::UserIniKey::Token, value));
        users->reloadAccount();
        EXPECT_EQ(users->token(), QString()) << qPrintable(value);
    }
    // A token with a line break is refused before anything is written.
    ASSERT_TRUE(norvo::writeUserIniValue(norvo::UserIniKey::Token, stored));
    // The token is sent as a request header, where a line break would begin another header;
    // setToken() therefore returns false.
    EXPECT_FALSE(users->setToken(QStringLiteral("a\r\nX-Evil: 1")));
    EXPECT_EQ(norvo::readUserIniValue(norvo::UserIniKey::Token), stored);
    users->reloadAccount();
}

TEST(QUserManager, FailedSaveIsReportedAndKeepsTheFile)
{
    testsupport::TempInstallDir dir;
    QUserManager *users = QUserManager::instance();
    users->reloadAccount();
    ASSERT_TRUE(users->setAccount(QStringLiteral("13812345678")));
    // Exact bytes of the good file, for comparison after the failed write.
    const QByteArray before = dir.readFile(QStringLiteral("config/user.ini"));
    platform::setWriteFaultForTesting(platform::WriteFault::DiskFull, 0);
    EXPECT_FALSE(users->setAccount(QStringLiteral("13900000000")));
    // The fault applies to the whole process and must be lifted before the next setAccount(),
    // which is expected to succeed.
    platform::setWriteFaultForTesting(platform::WriteFault::None);
    // A full disk must not leave a truncated or half-written file behind: the old content stays
    // byte for byte.
    EXPECT_EQ(dir.readFile(QStringLiteral("config/user.ini")), before);
    // Other groups of the file survive a write.
    dir.writeFile(QStringLiteral("config/user.ini"), before + "[Other]\nkey=1\n");
    ASSERT_TRUE(users->setAccount(QStringLiteral("13700000000")));
    // Read with a separate QSettings, so the check does not lean on the manager's own reader.
    EXPECT_EQ(QSettings(dir.filePath(QStringLiteral("config/user.ini")), QSettings::IniFormat)
                  .value("Other/key")
                  .toInt(),
              1);
    users->reloadAccount();
}

// One manager passes through several logins in a row. The refresh spy is never cleared, hence the
// counts 1, 2 and 3, while the status spy is cleared before each new sequence.
TEST(QUserManager, StatusSequences)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    QUserManager *users = QUserManager::instance();
    QSignalSpy status(users, &QUserManager::sigUserStatusChanged);
    QSignalSpy refreshed(users, &QUserManager::sigUserInfoRefreshFinished);

    // No stored token: no automatic login.
    EXPECT_FALSE(users->startAutoLogin());

    // Accepted: 1 then 3, the profile filled.
    ASSERT_TRUE(users->setToken(QStringLiteral("tok")));
    server.reply("/user/info", AccountServer::userInfo("13812345678", "nick"));
    ASSERT_TRUE(users->startAutoLogin());
    // By the time this signal arrives the statuses of the sequence have been emitted, so they can
    // be compared without a further wait.
    ASSERT_TRUE(waitForCount(refreshed, 1));
    EXPECT_EQ(statuses(status), (QList<int>{1, 3}));
    EXPECT_TRUE(users->isLoggedIn());
    // The test never called setAccount(); the number comes from the server's profile and is masked
    // because of the argument true.
    EXPECT_EQ(users->account(true), QStringLiteral("138****5678"));

    // Rejected: 4, both keys emptied and nobody logged in.
    status.clear();
    server.reply("/user/info", AccountServer::envelope(-2, "expired"));
    // Takes the token from user.ini again, as a newly started program would.
    users->reloadAccount();
    ASSERT_TRUE(users->startAutoLogin());
    ASSERT_TRUE(waitForCount(refreshed, 2));
    EXPECT_EQ(statuses(status), (QList<int>{1, 4}));
    // The server's code is passed on unchanged as the first argument.
    EXPECT_EQ(refreshed.last().at(0).toInt(), -2);
    // Read from the file and not from the manager: a rejected token must not be tried again at the
    // next start.
    EXPECT_TRUE(norvo::readUserIniValue(norvo::UserIniKey::Account).isEmpty());
    EXPECT_TRUE(norvo::readUserIniValue(norvo::UserIniKey::Token).isEmpty());
    EXPECT_FALSE(users->isLoggedIn());
    EXPECT_TRUE(users->token().isEmpty());

    // No usable answer: 2, the token kept for the next start.
    status.clear();
    // The rejection emptied the stored token, so this sequence needs a new one.
    ASSERT_TRUE(users->setToken(QStringLiteral("tok2")));
    // An HTTP 503 without a body neither accepts nor rejects the token, so it may not cost the
    // user the stored login.
    server.reply("/user/info", {{503, ""}});
    ASSERT_TRUE(users->startAutoLogin());
    ASSERT_TRUE(waitForCount(refreshed, 3));
    EXPECT_EQ(statuses(status), (QList<int>{1, 2}));
    users->reloadAccount();
    EXPECT_EQ(users->token(), QStringLiteral("tok2"));

    // A login through the manager stores the account, then a logout: 4.
    server.reply("/user/login", AccountServer::envelope(0, "ok", "{\"json\":\"tok3\"}"));
    // Replaces the 503 of the step before, so that a profile request gets a usable answer again.
    server.reply("/user/info", AccountServer::userInfo("13912345678", "n"));
    server.reply("/user/logout", AccountServer::envelope(0, "ok"));
    QSignalSpy login(users, &QUserManager::sigUserLoginResult);
    users->loginByPassword(QStringLiteral("13912345678"), QStringLiteral("pw"));
    ASSERT_TRUE(waitForCount(login, 1));
    EXPECT_EQ(login.first().at(0).toInt(), 0);
    EXPECT_TRUE(users->isLoggedIn());
    users->reloadAccount();
    EXPECT_EQ(users->token(), QStringLiteral("tok3"));
    // Drops the statuses of the login, leaving only those of the logout.
    status.clear();
    users->logout();
    // Checked right after logout() returns: the local logout does not wait for the server.
    EXPECT_EQ(statuses(status), QList<int>{4});
    EXPECT_FALSE(users->isLoggedIn());
    EXPECT_TRUE(users->token().isEmpty());
    // Shows what is on disk: a logout empties just the token, whereas the rejection above emptied
    // the account as well.
    users->reloadAccount();
    EXPECT_EQ(users->account(false), QStringLiteral("13912345678")); // kept for the next login
    EXPECT_TRUE(users->token().isEmpty());
    // Waits at most 100 times 100 ms, about ten seconds, and stops as soon as the request has been
    // seen.
    for (int i = 0; i < 100 && server.seen("/user/logout").isEmpty(); ++i)
        QTest::qWait(100);
    // The request carries the old token although the manager has already emptied its own, so the
    // token must be taken over before it is cleared.
    EXPECT_EQ(server.seen("/user/logout").value(0).headers.value("json"), QByteArray("tok3"));
}
