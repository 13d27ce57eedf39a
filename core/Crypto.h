#pragma once

// Cryptography of the server protocol and of file checks: RSA public-key
// encryption of request bodies (PKCS#1 v1.5, one cipher block of the key
// size per plain block of key size - 11 bytes) and MD5 digests of files as
// 32 lower-case hex digits. Free functions without state, safe from any thread.
//
// An encrypted request body is built as
//   encryptRequestBody(json)  ==  base64Encode(rsaPublicEncrypt(server key, json))
// and is empty whenever the key cannot be read or any block fails; callers
// then send no request.

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
struct evp_pkey_st;

struct RsaKeyDeleter
{
    void operator()(evp_pkey_st *key) const;
};
// An RSA public key; frees itself.
using RsaKeyPtr = std::unique_ptr<evp_pkey_st, RsaKeyDeleter>;

// Reads an RSA public key (SubjectPublicKeyInfo PEM) from a NUL-terminated
// text; null when the text holds no RSA public key.
RsaKeyPtr rsaPublicKeyFromPem(const char *pem);

// Block-wise encryption of the input; the concatenated cipher blocks, or the
// empty array for a null key, an empty input or any failing block (nothing
// partial is returned).
QByteArray rsaPublicEncrypt(evp_pkey_st *key, const unsigned char *input, int length);
QByteArray rsaPublicEncrypt(evp_pkey_st *key, const QByteArray &input);

// The body the server expects for an encrypted request: the Base64 text of
// the input encrypted with the server key (QStaticManager::serverPublicKey).
// Empty when the key cannot be read or the encryption fails.
QByteArray encryptRequestBody(const QByteArray &plain);

// MD5 of a file's bytes as 32 lower-case hex digits; the empty text when the
// file cannot be opened or read.
QByteArray fileMd5(const QString &path);
// MD5 of what `device` (open for reading) yields up to its end, as above; the
// empty text when a read fails part-way, never the digest of the part read.
QByteArray deviceMd5(QIODevice &device);
// The same digest as a QString; the empty text when the file cannot be read.
QString fileMd5Hex(const QString &path);
// MD5 of bytes in memory, 32 lower-case hex digits.
QByteArray md5Hex(const QByteArray &data);

// CRC-32 (zlib's polynomial, initial value 0) of a file's bytes, read in
// blocks of 4096 bytes; 0 when the file cannot be opened or is empty.
quint32 fileCrc32(const QString &path);
