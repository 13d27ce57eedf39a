/*
 * Feeds broken and sound settings texts to the settings manager and then makes its saves fail,
 * checking what ends up on disk. The damage tests write config/settings.ini, call restart() and
 * compare the live file with the .broken copy beside it. The save tests go through a fixture that
 * records Qt messages in a shared list, because a refused settings save shows only as a message
 * there. That list and its handler are global to the process, so the fixture clears and installs
 * them before each test and the previous handler is put back afterwards.
 */
#include "tests/support/SettingsTestFixture.h"

#include "core/Manager/UserIniFile.h"
#include "core/QDeskSettingManger.h"
#include "core/SettingsValues.h"
#include "platform/base/atomicfile.h"
#include "tests/support/TmpfsMount.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <memory>

namespace {

// Two bytes per UTF-16 unit follow the byte-order mark, so "abc" gives 2 + 6 = 8 bytes. The mark
// says little-endian while the units are copied in the host's order, so the two agree on
// little-endian machines.
QByteArray utf16(const char *text)
{
    const QString s = QString::fromUtf8(text);
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    return out;
}

// The same bytes on every run.
QByteArray noise(int size)
{
    QByteArray out;
    // An xorshift generator: the start value must not be zero, since zero shifts to zero and the
    // result would be nothing but NUL bytes.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.append(char(x));
    }
    return out;
}

// Qt may call a message handler from whichever thread logs, so g_messages is touched only under
// this mutex. It is not recursive: code that holds it must not log while recordMessage is
// installed, or it blocks itself.
QMutex g_messagesMutex;
QStringList g_messages;

// Does not pass the text on to the earlier handler, so messages are collected but not printed
// while it is installed.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&g_messagesMutex);
    g_messages.append(text);
}

// Counts messages, not occurrences, by case-sensitive substring. One message can match two
// needles, which lets a test check the headline and the reason separately.
int messagesWith(const QString &needle)
{
    QMutexLocker lock(&g_messagesMutex);
    return int(std::count_if(g_messages.cbegin(), g_messages.cend(),
                             [&needle](const QString &m) { return m.contains(needle); }));
}

} // namespace

TEST_F(SettingsTest, DamageReadWithoutAnErrorIsKeptBesideTheFile)
{
    struct Case
    {
        const char *what;
        QByteArray text;
    };
    // Each text loads but loses or changes something. With the backslash, for example, the value
    // of CardRadius runs on into the next line and Enable=true is no longer a key of its own.
    const QList<Case> cases = {
        // The open quote takes the rest of the file: the hot key and the list.
        {"open quote", "[Desktop]\nEnable=true\n[Generals]\nTitle=\"abc\n[Shortcut]\nQuickOpen=Ctrl+F\n"
                       "[CardList]\n1\\path=/srv/desktop_custom_1.ini\nsize=1\n"},
        {"UTF-16", utf16("[Shortcut]\r\nQuickOpen=Ctrl+F\r\n[Desktop]\r\nCardRadius=3\r\n")},
        {"NUL bytes", QByteArray(2048, '\0')},
        {"binary", noise(4096)},
        {"line continued by a backslash", "[Desktop]\nCardRadius=3\\\nEnable=true\n"},
        {"line without a key", "[Desktop]\nCardRadius=3\nEnable\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a copy left by the previous case could be mistaken for one made in this
        // round.
        QFile::remove(settingsFile() + QStringLiteral(".broken"));
        ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"), c.text));
        // QSettings reads each of them without an error.
        EXPECT_TRUE(norvo::iniFileParses(settingsFile()));
        restart();
        EXPECT_EQ(m_dir.readFile(QStringLiteral("config/settings.ini.broken")), c.text);
        EXPECT_FALSE(norvo::iniTextIsSound(c.text));
        // The live file is what could be read and the defaults, never the
        // damage written back.
        const QByteArray live = m_dir.readFile(QStringLiteral("config/settings.ini"));
        EXPECT_TRUE(norvo::iniTextIsSound(live));
        EXPECT_LT(live.size(), 16 * 1024);
    }
}

TEST_F(SettingsTest, ABigDamagedFileIsReplacedByTheDefaultsAndWhatReads)
{
    QByteArray text = noise(8 * 1024 * 1024);
    // The leading newline ends the last line of noise, so that [Shortcut] starts a line of its
    // own.
    text += "\n[Shortcut]\nQuickOpen=Ctrl+Alt+J\n";
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"), text));
    restart();
    EXPECT_EQ(m_dir.readFile(QStringLiteral("config/settings.ini.broken")), text);
    const QByteArray live = m_dir.readFile(QStringLiteral("config/settings.ini"));
    // The input is over 8 MiB, more than 512 times this limit, so even a small part of the noise
    // written back would show.
    EXPECT_LT(live.size(), 16 * 1024) << "the garbage is not written back";
    EXPECT_TRUE(norvo::iniTextIsSound(live));
    EXPECT_TRUE(live.contains("QuickOpen=Ctrl+Alt+J")) << "a line that reads is kept";
    EXPECT_TRUE(live.contains("[Desktop]")) << "the defaults are written";
}

TEST_F(SettingsTest, FilesThatReadAsWrittenAreNotCopied)
{
    {
        // Everything QSettings writes reads back as it is.
        QSettings s(settingsFile(), QSettings::IniFormat);
        // The title mixes the characters that mean something in an INI file: comma, semicolon,
        // quotes, equals sign, backslash and a line break.
        s.setValue(QStringLiteral("Generals/Title"), QStringLiteral("a, b; \"c\" = d\\e\nf 中文"));
        s.setValue(QStringLiteral("Generals/Empty"), QString());
        s.setValue(QStringLiteral("Generals/List"), QStringList{QStringLiteral("x"), QStringLiteral("y z")});
        s.setValue(QStringLiteral("Generals/FrequentGeometry"), QRect(1, 2, 3, 4));
        // The length is given because the data begins with a NUL; taken as a C string it would be
        // empty.
        s.setValue(QStringLiteral("Generals/Bytes"), QByteArray("\0\x01\xff\"", 4));
        s.setValue(QStringLiteral("键 名/值"), 3);
    }
    // Read only after the block above has closed: the QSettings destructor is what writes the
    // pending values to the file.
    const QByteArray written = m_dir.readFile(QStringLiteral("config/settings.ini"));
    const QList<QByteArray> texts = {
        written,
        "",
        // By hand: comments, CRLF line ends, a byte-order mark, UTF-8 text,
        // a quoted value with a comment after it.
        "\xEF\xBB\xBF; comment\r\n# comment\r\n[Desktop]\r\nEnable=true\r\n\r\n[Generals]\r\n"
        "DataPath=/srv/数据\r\nTitle=\"a, b\" ; note \"open\r\n",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.constData());
        EXPECT_TRUE(norvo::iniTextIsSound(text));
        ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"), text));
        restart();
        // The loop itself never removes .broken, so a failure here can stem from the text of an
        // earlier round.
        EXPECT_FALSE(QFileInfo::exists(settingsFile() + QStringLiteral(".broken")));
    }
}

class SettingsSaveFailureTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The list is emptied before the handler goes in, and the base set-up runs before both, so
        // a test counts only messages logged after its own set-up.
        SettingsTest::SetUp();
        {
            QMutexLocker lock(&g_messagesMutex);
            g_messages.clear();
        }
        m_previous = qInstallMessageHandler(recordMessage);
    }
    void TearDown() override
    {
        // The base class is torn down while the recorder is still installed; the earlier handler
        // returns last.
        SettingsTest::TearDown();
        qInstallMessageHandler(m_previous);
    }
    // Changes a key and lets the event loop save it.
    static void change(QSettingManager *s, int radius)
    {
        s->setCardRadius(radius);
        // Delivers only the events posted to s, at once, so the save has been tried by the time
        // change() returns and the file can be checked on the next line.
        QCoreApplication::sendPostedEvents(s);
    }

    QtMessageHandler m_previous = nullptr;
};

TEST_F(SettingsSaveFailureTest, ReadOnlyFolderOrFullDiskIsReportedOnce)
{
    struct Case
    {
        const char *what;
        const char *reason;
    };
    const Case cases[] = {{"read-only", "the folder is read-only"}, {"full", "the disk is full"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Mounted before restart(), so the manager reads and writes its file on the small disk and
        // not in the folder underneath.
        testsupport::TmpfsMount disk(m_dir.filePath(QStringLiteral("config")), 64);
        // A skip leaves the whole test, not just this round of the loop.
        if (!disk.isMounted())
            GTEST_SKIP() << "no small file system can be mounted here";
        QSettingManager *s = restart();
        // Puts a known value in the file while saving still works; the checks after the fault
        // compare against this 3.
        change(s, 3);
        ASSERT_TRUE(norvo::iniFileHolds(settingsFile(), {{QStringLiteral("Desktop/CardRadius"), 3}}));
        const bool read_only = qstrcmp(c.what, "read-only") == 0;
        ASSERT_TRUE(read_only ? disk.setReadOnly(true) : disk.fill());

        for (int radius : {4, 5, 6})
            change(s, radius);
        s->setFrequentGeometry(QRect(1, 2, 30, 40)); // a save of its own
        // Four saves have failed by now, for the radii 4, 5 and 6 and for the geometry, yet they
        // share a single message.
        EXPECT_EQ(messagesWith(QStringLiteral("settings cannot be saved")), 1);
        EXPECT_EQ(messagesWith(QLatin1String(c.reason)), 1);
        EXPECT_EQ(s->cardRadius(), 6);
        // The file as it was; the values stay held by the object.
        EXPECT_TRUE(norvo::iniFileHolds(settingsFile(), {{QStringLiteral("Desktop/CardRadius"), 3}}));

        // Room again: the held values reach the file with the next save.
        ASSERT_TRUE(read_only ? disk.setReadOnly(false) : (disk.freeSpace(), true));
        change(s, 7);
        EXPECT_TRUE(norvo::iniFileHolds(settingsFile(),
                                        {{QStringLiteral("Desktop/CardRadius"), 7},
                                         {QStringLiteral("Generals/FrequentGeometry"), QRect(1, 2, 30, 40)}}));
        EXPECT_EQ(messagesWith(QStringLiteral("settings cannot be saved")), 1);
        // Dropped while disk is still in scope, so this round's manager does not outlive the file
        // system it saved to.
        QSettingManager::resetInstanceForTests();
        // Emptied so that the next round can expect a count of 1 again. The lock is declared after
        // disk and therefore released first, before the disk's destructor runs.
        QMutexLocker lock(&g_messagesMutex);
        g_messages.clear();
    }
}

// Each INI file of the program met by a full disk or by writes that never
// reach it: the save is reported (once for a run of failures), the file
// keeps its bytes, no temporary file is left, the value stays held and is
// written with the next save.
TEST_F(SettingsSaveFailureTest, AFailedSaveKeepsEachFileAsItWas)
{
    struct Store
    {
        const char *name;
        QString file;
        // Changes the file to hold value; false when the save was refused.
        std::function<bool(int value)> change;
    };
    std::unique_ptr<QDeskSettingManger> partition;
    const QList<Store> stores = {
        {"settings", settingsFile(),
         [this](int value) {
             // The manager returns no result for a save, so success means that no new message
             // appeared. A repeated failure that goes unreported thus counts as true here.
             const int before = messagesWith(QStringLiteral("settings cannot be saved"));
             change(QSettingManager::instance(), value);
             EXPECT_EQ(QSettingManager::instance()->cardRadius(), value);
             return messagesWith(QStringLiteral("settings cannot be saved")) == before;
         }},
        {"partition", cacheDir() + QStringLiteral("desktop_app.ini"),
         [&](int value) {
             if (!partition)
                 partition = std::make_unique<QDeskSettingManger>(cacheDir() + QStringLiteral("desktop_app.ini"));
             partition->setTitle(QString::number(value));
             EXPECT_EQ(partition->title(), QString::number(value));
             return partition->save();
         }},
        {"account", m_dir.filePath(QStringLiteral("config/user.ini")),
         [](int value) {
             QString error;
             const bool ok = norvo::writeUserIniValue(norvo::UserIniKey::Account, QString::number(value), &error);
             if (!ok)
                 EXPECT_FALSE(error.isEmpty());
             return ok;
         }},
    };
    const QList<QPair<platform::WriteFault, qint64>> faults = {{platform::WriteFault::DiskFull, 0},
                                                               {platform::WriteFault::DiskFull, 8},
                                                               {platform::WriteFault::LostWrite, 0}};
    QSettingManager::instance();
    // Each round uses four new numbers. The first saves 101, tries 102 and 103 under the fault and
    // then saves 104; the next starts at 105. A number found in the file therefore belongs to one
    // particular save.
    int value = 100;
    for (const Store &store : stores) {
        for (const auto &fault : faults) {
            SCOPED_TRACE(store.name);
            ASSERT_TRUE(store.change(++value));
            const QByteArray before = m_dir.readFile(QDir(m_dir.path()).relativeFilePath(store.file));
            ASSERT_TRUE(before.contains(QByteArray::number(value)));
            // Hidden files are listed too, so a temporary file with a leading dot would also show
            // up in the later comparison.
            const QStringList folder = QDir(QFileInfo(store.file).path()).entryList(QDir::Files | QDir::Hidden);

            // Stays in force until it is set back to None. The checks in between are EXPECT and
            // not ASSERT, so a failing one still reaches the line that clears it.
            platform::setWriteFaultForTesting(fault.first, fault.second);
            EXPECT_FALSE(store.change(value + 1));
            // The call stands first so that it runs for every store. Settings must return true,
            // since the second failure adds no message; for the other stores the second operand
            // decides and their result is not checked.
            EXPECT_TRUE(store.change(value + 2) || store.file != settingsFile()) << "reported once";
            platform::setWriteFaultForTesting(platform::WriteFault::None);
            EXPECT_EQ(m_dir.readFile(QDir(m_dir.path()).relativeFilePath(store.file)), before);
            EXPECT_EQ(QDir(QFileInfo(store.file).path()).entryList(QDir::Files | QDir::Hidden), folder);

            value += 3;
            EXPECT_TRUE(store.change(value));
            EXPECT_TRUE(m_dir.readFile(QDir(m_dir.path()).relativeFilePath(store.file))
                            .contains(QByteArray::number(value)));
        }
    }
    partition.reset();
}
