/*
 * Encrypts request bodies and computes checksums. A body passes through encryptRequestBody, which
 * fetches the server key, parses it, encrypts block by block and turns the result into Base64. The
 * checksum functions stream their input through OpenSSL or zlib: fileMd5Hex wraps fileMd5, which
 * wraps deviceMd5, and hexDigest finishes the MD5 contexts. Functions that return byte arrays
 * report failure as an empty array, and OpenSSL contexts are freed on failing paths too.
 */
#include "Crypto.h"
#include "core/CoreLog.h"

#include "core/Encoding.h"
#include "core/QStaticManager.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <zlib.h>

void RsaKeyDeleter::operator()(evp_pkey_st *key) const
{
    EVP_PKEY_free(key);
}

RsaKeyPtr rsaPublicKeyFromPem(const char *pem)
{
    if (!pem)
        return RsaKeyPtr();
    // The length -1 makes OpenSSL measure the text up to its NUL; the BIO only points at the text,
    // which must therefore live until BIO_free.
    BIO *bio = BIO_new_mem_buf(pem, -1);
    if (!bio)
        return RsaKeyPtr();
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // A public-key PEM may hold another key type, such as EC; that key is freed by hand because no
    // RsaKeyPtr owns it yet.
    if (key && !EVP_PKEY_is_a(key, "RSA")) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    return RsaKeyPtr(key);
}

QByteArray rsaPublicEncrypt(evp_pkey_st *key, const unsigned char *input, int length)
{
    if (!key || !input || length <= 0)
        return QByteArray();
    const int size = EVP_PKEY_get_size(key);
    const int block = size - 11;
    if (size <= 0 || block <= 0)
        return QByteArray();

    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    if (!ctx)
        return QByteArray();
    bool ok = EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1;

    // Rounds up without adding to length, which could overflow. With a 256-byte key, block is 245,
    // so 500 input bytes make 3 blocks (245, 245 and 10) and 768 output bytes.
    const int blocks = length / block + (length % block ? 1 : 0);
    QByteArray out(size * blocks, Qt::Uninitialized);
    int outLen = 0;
    for (int pos = 0; ok && pos < length; pos += block) {
        const int n = qMin(block, length - pos);
        // An in-out value: it must hold the available room before each call and holds the bytes
        // written afterwards.
        size_t written = size_t(size);
        ok = EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char *>(out.data()) + outLen, &written, input + pos,
                              size_t(n))
             == 1;
        outLen += int(written);
    }
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
        return QByteArray();
    out.truncate(outLen);
    return out;
}

QByteArray rsaPublicEncrypt(evp_pkey_st *key, const QByteArray &input)
{
    return rsaPublicEncrypt(key, reinterpret_cast<const unsigned char *>(input.constData()), input.size());
}

QByteArray encryptRequestBody(const QByteArray &plain)
{
    const QByteArray pem = QStaticManager::instance()->serverPublicKey();
    RsaKeyPtr key = rsaPublicKeyFromPem(pem.constData());
    if (!key) {
        qCWarning(lcCore, "the server key cannot be read");
        return QByteArray();
    }
    const QByteArray cipher = rsaPublicEncrypt(key.get(), plain);
    if (cipher.isEmpty())
        return QByteArray();
    return base64Encode(cipher);
}

namespace {

// Ends the digest, so it can run once per initialised context; the caller still frees the context.
// MD5's 16 bytes become 32 digits.
QByteArray hexDigest(EVP_MD_CTX *ctx)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &len) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), int(len)).toHex();
}

} // namespace

QByteArray fileMd5(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return deviceMd5(file);
}

QByteArray deviceMd5(QIODevice &device)
{
    if (!device.isReadable())
        return QByteArray();
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx)
        return QByteArray();
    bool ok = EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (ok) {
        const qint64 n = device.read(buffer.data(), buffer.size());
        if (n < 0)
            ok = false; // a read error must not pass for the digest of a shorter file
        // Zero means the end and leaves ok true, so an empty device gives the digest of zero
        // bytes, not the empty text.
        if (n <= 0)
            break;
        ok = EVP_DigestUpdate(ctx, buffer.constData(), size_t(n)) == 1;
    }
    const QByteArray hex = ok ? hexDigest(ctx) : QByteArray();
    EVP_MD_CTX_free(ctx);
    return hex;
}

QString fileMd5Hex(const QString &path)
{
    return QString::fromLatin1(fileMd5(path));
}

QByteArray md5Hex(const QByteArray &data)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx)
        return QByteArray();
    QByteArray hex;
    if (EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1
        && EVP_DigestUpdate(ctx, data.constData(), size_t(data.size())) == 1)
        hex = hexDigest(ctx);
    EVP_MD_CTX_free(ctx);
    return hex;
}

quint32 fileCrc32(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // With a null buffer zlib returns its starting value; each block's result then feeds the next
    // call.
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[4096];
    for (;;) {
        const qint64 got = file.read(block, sizeof(block));
        if (got <= 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block), uInt(got));
    }
    return quint32(crc);
}
