/*
 * Generates an RSA key through OpenSSL, writes either half as PEM text and decrypts block by block
 * with the private half. The constructor makes the one key that the PEM writers and decrypt()
 * share, and the destructor releases it. Base64 input is decoded first, then takes the same path.
 */
#include "TestRsaKeyPair.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace testsupport {

namespace {

// Takes ownership of the BIO: the bytes are copied out before BIO_free releases the memory they
// lie in.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    QByteArray out(data, int(len));
    BIO_free(bio);
    return out;
}

} // namespace

TestRsaKeyPair::TestRsaKeyPair(int bits)
    : m_key(EVP_RSA_gen(static_cast<unsigned int>(bits)))
{}

TestRsaKeyPair::~TestRsaKeyPair()
{
    EVP_PKEY_free(m_key);
}

QByteArray TestRsaKeyPair::publicKeyPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, m_key);
    return bioText(bio);
}

QByteArray TestRsaKeyPair::privateKeyPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, m_key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

QByteArray TestRsaKeyPair::decrypt(const QByteArray &cipher) const
{
    if (!m_key)
        return {};
    const int block = EVP_PKEY_get_size(m_key);
    // Only whole blocks are accepted: a 1024-bit key has 128-byte blocks, so 256 bytes take two
    // rounds and 200 give an empty result.
    if (block <= 0 || cipher.isEmpty() || cipher.size() % block != 0)
        return {};
    QByteArray plain;
    for (int off = 0; off < cipher.size(); off += block) {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(m_key, nullptr);
        // Goes in as the buffer's capacity and comes back as the plaintext length, which the
        // padding keeps below the block size.
        size_t outLen = size_t(block);
        QByteArray out(block, '\0');
        const bool ok =
            ctx && EVP_PKEY_decrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0
            && EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char *>(out.data()), &outLen,
                                reinterpret_cast<const unsigned char *>(cipher.constData() + off), size_t(block))
                   > 0;
        EVP_PKEY_CTX_free(ctx);
        if (!ok)
            return {};
        plain.append(out.constData(), int(outLen));
    }
    return plain;
}

QByteArray TestRsaKeyPair::decryptBase64(const QByteArray &base64) const
{
    return decrypt(QByteArray::fromBase64(base64));
}

} // namespace testsupport
