/*
 * Checks the fixed texts, the URLs built from the server settings and the region tables. The
 * settings live in a singleton shared by the whole process, so a test that needs its own values
 * writes an ini file into a temporary install folder and has the singleton read it again. Expected
 * values are spelled out literally, so a deliberate change to a text, URL or table size has to be
 * repeated here.
 */
#include "core/QStaticManager.h"
#include "core/RegionTable.h"
#include "tests/support/TempInstallDir.h"

#include <gtest/gtest.h>

namespace {

struct ServerSettingsScope
{
    testsupport::TempInstallDir dir;
    explicit ServerSettingsScope(const QByteArray &ini)
    {
        // The file has to be on disk before the reload, because the singleton outlives one test
        // and would otherwise go on with the values it read earlier.
        dir.writeFile(QStringLiteral("config/settings.ini"), ini);
        QStaticManager::instance()->reloadServerSettings();
    }
    ~ServerSettingsScope() { QStaticManager::instance()->reloadServerSettings(); }
};

} // namespace

TEST(QStaticManager, FixedTexts)
{
    QStaticManager *s = QStaticManager::instance();
    EXPECT_EQ(s->version(), QStringLiteral("3.07.009"));
    EXPECT_EQ(s->productTitle(true), QStringLiteral("诺沃宝盒3.07"));
    EXPECT_EQ(s->productTitle(false), QStringLiteral("诺沃宝盒"));
    EXPECT_EQ(s->productWord(), QStringLiteral("Norvo"));
    EXPECT_EQ(s->dataFolderName(), QStringLiteral("NorvoData"));
    EXPECT_EQ(s->appFont(15).pixelSize(), 15);

    const QByteArray key = s->serverPublicKey();
    const QList<QByteArray> lines = key.split('\n');
    // A newline after the last line of the key would add an empty fourth part and fail here; with
    // fewer than three, at(2) below would be out of range.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QByteArray("-----BEGIN PUBLIC KEY-----"));
    EXPECT_EQ(lines.at(1).size(), 216);
    EXPECT_EQ(lines.at(2), QByteArray("-----END PUBLIC KEY-----"));
}

TEST(QStaticManager, EndpointTable)
{
    ServerSettingsScope scope("[Server]\nApiHost=127.0.0.1:8443\nWebHost=web.test\n");
    QStaticManager *s = QStaticManager::instance();
    const QString a = QStringLiteral("https://127.0.0.1:8443");
    // The URLs are computed while this array is initialised, so the scope above must already have
    // reloaded the settings. An empty second argument to smsCodeUrl becomes "0" in the path,
    // giving /2/0/13800000000.
    const struct
    {
        QString actual;
        QString expected;
    } cases[] = {
        {s->updateUrl(), a + "/client/update?pc_vs=3.07.009"},
        {s->postLogUrl(), a + "/client/postLog?pc_vs=3.07.009"},
        {s->smsCodeUrl(2, QString(), QStringLiteral("13800000000")),
         a + "/api/common/msgCode/2/0/13800000000?pc_vs=3.07.009"},
        {s->smsCodeUrl(1, QStringLiteral("ab12"), QStringLiteral("139")),
         a + "/api/common/msgCode/1/ab12/139?pc_vs=3.07.009"},
        {s->imageCodeUrl().arg(QStringLiteral("x"), QStringLiteral("y")),
         a + "/api/common/verifyCode/x/y?pc_vs=3.07.009"},
        {s->resetPasswordUrl(), a + "/user/forget/pwd?tpc_vs=3.07.009"},
        {s->logUploadUrl(), a + "/api/common/uploadLogFile"},
        {s->putTodoUrl(), a + "/user/putTodo?pc_vs=3.07.009"},
        {s->dotNetInfoUrl(), a + "/api/common/installDotNet?pc_vs=3.07.009"},
        {s->websiteUrl(), QStringLiteral("https://web.test")},
        {s->privacyUrl(), QStringLiteral("https://web.test/private.html")},
    };
    for (const auto &c : cases) {
        // The pointer difference is the row's index, which works only because c is a reference
        // into the array and not a copy.
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(QStaticManager, BadServerSettingsFallBackToTheDefaults)
{
    ServerSettingsScope scope("[Server]\nApiHost=evil.test/steal?x=\nPublicKeyFile=/nonexistent.pem\n"
                              "FeedbackMail=\"a@b.test?subject=<x>\"\n");
    QStaticManager *s = QStaticManager::instance();
    EXPECT_EQ(s->apiHost(), QStringLiteral("api.norvo.cn"));
    EXPECT_EQ(s->feedbackMail(), QStringLiteral("feedback@norvo.cn"));
    EXPECT_TRUE(s->serverPublicKey().startsWith("-----BEGIN PUBLIC KEY-----"));
}

TEST(QStaticManager, FeedbackMailSetting)
{
    ServerSettingsScope scope("[Server]\nFeedbackMail=help@example.test\n");
    EXPECT_EQ(QStaticManager::instance()->feedbackMail(), QStringLiteral("help@example.test"));
}

TEST(RegionTable, SizesAndLookups)
{
    EXPECT_EQ(ProvinceList().size(), 36);
    EXPECT_EQ(RegionTable().size(), 36);
    int cities = 0;
    // The sum counts entries, so a city name listed under two provinces counts twice.
    for (const QStringList &list : RegionTable())
        cities += list.size();
    EXPECT_EQ(cities, 535);
    EXPECT_EQ(ProvinceList().first(), QStringLiteral("未知"));
    EXPECT_EQ(ProvinceList().last(), QStringLiteral("国外"));
    EXPECT_TRUE(QStaticManager::instance()->regionMap().value(QString()).isEmpty());
    EXPECT_TRUE(RegionTable().value(QStringLiteral("青海")).contains(QStringLiteral("海南")));
    EXPECT_EQ(RegionTable().value(QStringLiteral("国外")).last(), QStringLiteral("其他"));
}
