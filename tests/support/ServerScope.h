#pragma once

// A throw-away install folder whose settings point the program at a local
// HTTPS test server: ApiHost at the server, CaBundle at its authority and
// PublicKeyFile at a test key pair whose private half decrypts what was sent.
// Header only; the suite links norvo_core.

#include "core/QStaticManager.h"
#include "tests/support/TempInstallDir.h"
#include "tests/support/TestHttpsServer.h"
#include "tests/support/TestRsaKeyPair.h"

#include <QByteArray>
#include <QString>

struct ServerScope
{
    testsupport::TempInstallDir dir;
    testsupport::TestRsaKeyPair keys;

    // Writes the settings; the server must have been started.
    void pointAt(const testsupport::TestHttpsServer &server)
    {
        writeSettings(server.baseUrl().mid(int(sizeof("https://")) - 1), server.caFile());
    }

    void writeSettings(const QString &apiHost, const QString &caBundle)
    {
        dir.writeFile(QStringLiteral("config/server.pem"), keys.publicKeyPem());
        const QByteArray ini = "[Server]\nApiHost=" + apiHost.toUtf8()
                               + "\nPublicKeyFile=" + dir.filePath(QStringLiteral("config/server.pem")).toUtf8()
                               + "\nCaBundle=" + caBundle.toUtf8() + "\n";
        dir.writeFile(QStringLiteral("config/settings.ini"), ini);
        QStaticManager::instance()->reloadServerSettings();
    }

    ~ServerScope()
    {
        dir.writeFile(QStringLiteral("config/settings.ini"), QByteArray());
        QStaticManager::instance()->reloadServerSettings();
    }
};
