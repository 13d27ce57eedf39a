// RSA encryption of request bodies, Base64, random codes and file digests.
#include "core/Crypto.h"
#include "core/Encoding.h"
#include "tests/support/ServerScope.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Returns n bytes that run through a to z again and again, so the input is predictable and a lost
// or misplaced block shows up in the comparison. Index 27 holds 'b', for instance.
QByteArray bytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

} // namespace

TEST(Crypto, BlockSizesAndRoundTrip)
{
    testsupport::TestRsaKeyPair keys;
    ASSERT_TRUE(keys.isValid());
    RsaKeyPtr key = rsaPublicKeyFromPem(keys.publicKeyPem().constData());
    ASSERT_TRUE(key);

    // PKCS#1 v1.5 padding takes at least 11 bytes, so a 128-byte block carries at most 117 bytes
    // of text. The cipher size is therefore the number of started 117-byte pieces times 128: 117
    // bytes need one block, 118 need two (256), and 1000 need nine (1152).
    const struct
    {
        int plain;
        int cipher;
    } cases[] = {{1, 128}, {116, 128}, {117, 128}, {118, 256}, {234, 256}, {235, 384}, {1000, 1152}};
    for (const auto &c : cases) {
        const QByteArray plain = bytes(c.plain);
        const QByteArray cipher = rsaPublicEncrypt(key.get(), plain);
        EXPECT_EQ(cipher.size(), c.cipher) << c.plain;
        EXPECT_EQ(keys.decrypt(cipher), plain) << c.plain;
    }
    // PKCS#1 v1.5 pads randomly: the same text never gives the same blocks.
    EXPECT_NE(rsaPublicEncrypt(key.get(), bytes(10)), rsaPublicEncrypt(key.get(), bytes(10)));
}

TEST(Crypto, RefusesWhatItCannotEncrypt)
{
    testsupport::TestRsaKeyPair keys;
    RsaKeyPtr key = rsaPublicKeyFromPem(keys.publicKeyPem().constData());
    ASSERT_TRUE(key);
    // An empty result is how the function reports failure, and empty input gives the same result,
    // so a caller cannot tell the two apart from the return value.
    EXPECT_TRUE(rsaPublicEncrypt(key.get(), QByteArray()).isEmpty());
    EXPECT_TRUE(rsaPublicEncrypt(nullptr, bytes(5)).isEmpty());

    // The inputs fail at different depths: no text, text without PEM markers, and correct markers
    // around a body that is not a key.
    for (const char *pem : {"", "garbage", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----"})
        EXPECT_FALSE(rsaPublicKeyFromPem(pem)) << pem;
    EXPECT_FALSE(rsaPublicKeyFromPem(nullptr));
    // A private key is not what the server key setting holds.
    EXPECT_FALSE(rsaPublicKeyFromPem(keys.privateKeyPem().constData()));

    // The built-in server key is a 1024-bit key: 128-byte blocks.
    const QByteArray builtIn = QStaticManager::instance()->serverPublicKey();
    RsaKeyPtr server = rsaPublicKeyFromPem(builtIn.constData());
    ASSERT_TRUE(server);
    // 117 bytes is the most that fits one padded block of such a key, so the output is a single
    // block and its size equals the modulus size.
    EXPECT_EQ(rsaPublicEncrypt(server.get(), bytes(117)).size(), 128);
}

TEST(Crypto, RequestBodyDecryptsWithTheConfiguredKey)
{
    ServerScope scope;
    // encryptRequestBody takes no key argument, so the settings must be written before it is
    // called. The scope's own private key then has to open the result.
    scope.writeSettings(QStringLiteral("127.0.0.1:1"), QString());
    // One copy is 46 bytes in UTF-8, so five make 230, more than the 117 bytes of a 128-byte
    // block. The body therefore has to be split and joined again.
    const QByteArray json = QByteArray("{\"eventId\":101000,\"comment\":\"主程序启动\"}").repeated(5);
    const QByteArray body = encryptRequestBody(json);
    ASSERT_FALSE(body.isEmpty());
    EXPECT_EQ(body.size() % 4, 0);
    EXPECT_EQ(scope.keys.decryptBase64(body), json);
}

TEST(Encoding, Base64EdgeLengths)
{
    // The lengths 1 to 6 cover each remainder modulo 3, which decides between two, one and no
    // padding signs. The bytes above 0x7f would come out wrong if they were sign-extended, and the
    // zero byte needs its explicit length because a C string would end there.
    const struct
    {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {QByteArray("\xff\xfe\xfd", 3), "//79"},
        {QByteArray("\0", 1), "AA=="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(base64Encode(c.in), c.out) << c.in.toHex().constData();

    // Every length up to a few blocks agrees with the reference encoder.
    for (int n = 0; n < 300; ++n) {
        QByteArray data(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            data[i] = char(QRandomGenerator::global()->bounded(256));
        const QByteArray enc = base64Encode(data);
        ASSERT_EQ(enc, data.toBase64()) << n;
        // Adding 2 before the integer division rounds up to whole groups of three: 4 bytes give 4
        // * (6 / 3) = 8 characters.
        ASSERT_EQ(enc.size(), 4 * ((n + 2) / 3)) << n;
    }
    // Equal begin and end pointers form an empty range, so the byte they point to must not be
    // encoded.
    const unsigned char one = 'x';
    EXPECT_EQ(base64Encode(&one, &one), QByteArray());
}

TEST(Encoding, RandomCodeAlphabet)
{
    EXPECT_TRUE(randomCode(0).isEmpty());
    EXPECT_TRUE(randomCode(-3).isEmpty());
    EXPECT_EQ(randomCode(32).size(), 32);

    const QString alphabet = QString::fromLatin1(kRandomCodeAlphabet);
    ASSERT_EQ(alphabet.size(), 34);
    // With even draws each of the 34 characters turns up about 588 times in 20000, so the check
    // below that all were seen does not fail by chance in practice.
    const QString many = randomCode(20000);
    QSet<QChar> seen;
    for (const QChar c : many) {
        ASSERT_TRUE(alphabet.contains(c)) << c.unicode();
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 34); // every character is reachable
    EXPECT_FALSE(many.contains(QLatin1Char('I')));
    EXPECT_FALSE(many.contains(QLatin1Char('O')));
}

TEST(Crypto, FileDigests)
{
    testsupport::TempInstallDir dir;
    // The odd 17 bytes make the last read a partial one, so its true length has to be hashed and
    // not a full buffer.
    const QByteArray big = bytes(200 * 1024 + 17); // larger than one read
    ASSERT_TRUE(dir.writeFile(QStringLiteral("empty.bin"), QByteArray()));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("abc.txt"), "abc"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("big.bin"), big));

    // An empty file is readable and has the MD5 of zero bytes. The empty string is kept for paths
    // that cannot be read, so the two cases stay distinct.
    const struct
    {
        QString file;
        QByteArray md5;
    } cases[] = {
        {QStringLiteral("empty.bin"), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc.txt"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("big.bin"), QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()},
        {QStringLiteral("missing.bin"), ""},
        {QString(), ""}, // the install folder itself: a folder has no digest
    };
    for (const auto &c : cases) {
        const QString path = c.file.isEmpty() ? dir.path() : dir.filePath(c.file);
        EXPECT_EQ(fileMd5(path), c.md5) << qPrintable(c.file);
        // A file that cannot be read has no digest, never a made-up one.
        EXPECT_EQ(fileMd5Hex(path), QString::fromLatin1(c.md5)) << qPrintable(c.file);
    }
    EXPECT_EQ(md5Hex("abc"), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
}

namespace {

// Serves `good` bytes of a pattern, then fails every read, as a disk with a
// bad sector part-way through a file does.
class FailingDevice : public QIODevice
{
public:
    // The device opens itself because QIODevice refuses reads while closed, and the test would
    // then never reach the failing readData.
    explicit FailingDevice(qint64 good)
        : m_good(good)
    {
        open(QIODevice::ReadOnly);
    }
    // Static, so that the test can build the same bytes without a device. Position 10 gives 310 %
    // 251 = 59. The pattern repeats every 251 bytes, which does not line up with power-of-two
    // buffer sizes.
    static char byteAt(qint64 at) { return char(at * 31 % 251); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // -1 reports an error, whereas 0 would only mean that no data came.
        if (m_at >= m_good)
            return -1;
        // The last good read is cut short. With 100 good bytes and a larger request, the first
        // call returns 100 and the next one fails.
        const qint64 n = qMin(maxSize, m_good - m_at);
        for (qint64 i = 0; i < n; ++i)
            data[i] = byteAt(m_at + i);
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_good;
    // Bytes handed out so far. Only readData moves it forward, so each device serves a single
    // pass.
    qint64 m_at = 0;
};

} // namespace

TEST(Crypto, AReadErrorPartWayGivesNoDigest)
{
    // The error comes at the very first read, within the first 64 KiB, exactly on that boundary,
    // one byte past it and much later. In each case the hash of the bytes already read must be
    // thrown away.
    for (const qint64 good : {qint64(0), qint64(100), qint64(64 * 1024), qint64(64 * 1024 + 1), qint64(300000)}) {
        FailingDevice device(good);
        EXPECT_EQ(deviceMd5(device), QByteArray()) << good << " bytes before the error";
    }
    // The same bytes without the error have their digest.
    QByteArray whole(300000, Qt::Uninitialized);
    for (int i = 0; i < whole.size(); ++i)
        whole[i] = FailingDevice::byteAt(i);
    QBuffer buffer(&whole);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(deviceMd5(buffer), QCryptographicHash::hash(whole, QCryptographicHash::Md5).toHex());
    // This buffer is never opened, so its data is there but cannot be read.
    QBuffer closed(&whole);
    EXPECT_EQ(deviceMd5(closed), QByteArray());
}
