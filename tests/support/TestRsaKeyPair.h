#pragma once

// An RSA key pair for the tests of request encryption: the public half in the
// PEM form the programs take as the server key (SubjectPublicKeyInfo), and a
// decryption of the bodies the programs send (PKCS#1 v1.5, blocks of the key
// size, as the server does).

#include <QByteArray>

struct evp_pkey_st;

namespace testsupport {

class TestRsaKeyPair
{
public:
    explicit TestRsaKeyPair(int bits = 1024);
    ~TestRsaKeyPair();
    TestRsaKeyPair(const TestRsaKeyPair &) = delete;
    TestRsaKeyPair &operator=(const TestRsaKeyPair &) = delete;

    bool isValid() const { return m_key != nullptr; }
    QByteArray publicKeyPem() const;
    QByteArray privateKeyPem() const;

    // Decrypts a concatenation of PKCS#1 v1.5 blocks; empty on any failure.
    QByteArray decrypt(const QByteArray &cipher) const;
    // Base64-decodes, then decrypts.
    QByteArray decryptBase64(const QByteArray &base64) const;

private:
    ::evp_pkey_st *m_key = nullptr;
};

} // namespace testsupport
