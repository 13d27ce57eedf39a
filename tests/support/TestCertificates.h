#pragma once

// A certificate authority and a server certificate for 127.0.0.1 and
// "localhost", made fresh for each test run (RSA 2048, SHA-256, valid from a
// day ago for two days). Nothing is read from or written to the system's
// trust store: clients are pointed at caPem() or the written CA file.

#include <QByteArray>
#include <QString>

namespace testsupport {

struct TestCertificates
{
    QByteArray caPem;         // the authority's certificate
    QByteArray serverCertPem; // the server's certificate, signed by the authority
    QByteArray serverKeyPem;  // the server's private key (PKCS#8)

    // Makes a new set; false when OpenSSL failed.
    static bool generate(TestCertificates *out);
    // Writes ca.pem, server.pem and server.key into `folder`.
    bool writeTo(const QString &folder) const;
};

} // namespace testsupport
