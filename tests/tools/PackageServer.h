#pragma once

// The local HTTPS server of the tool tests, in a throw-away install folder
// whose settings point at it (ApiHost, CaBundle, the data folder inside the
// test's folder). It serves:
//   /client/update           the update check's reply, naming /desc.xml
//   /desc.xml                the update description made from the files added
//   /files/<name>            each file's content (or a wrong one, slowly...)
//   /manifest/tool.json      a tool manifest, when one was set
//   /api/common/installDotNet  the .NET installer query (dotnetReply)
//   /client/postLog          usage events (events())
// writeDescription() puts the description on the disk as the update check
// would have.

#include "tests/support/ServerScope.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

struct ServedFile
{
    QByteArray content;
    QString md5;                   // "" = the content's MD5
    bool withoutMd5 = false;       // the description gives no MD5
    qint64 declaredSize = -1;      // -1 = the content's size
    int wrongServes = 0;           // the first this many downloads get other bytes
    bool slow = false;             // sent in blocks of 1 KiB, one every 50 ms
    bool archive = false;          // carries an <unzip> element
    bool withoutLength = false;    // sent at once but chunked: no Content-Length
    std::function<void()> onServe; // runs in the server before each download of the file
};

class PackageServer
{
public:
    PackageServer();
    ~PackageServer();

    bool isValid() const { return m_started; }
    QString baseUrl() const { return m_server.baseUrl(); }
    testsupport::TempInstallDir &dir() { return m_scope.dir; }
    ServerScope &scope() { return m_scope; }
    testsupport::TestHttpsServer &server() { return m_server; }

    // `name` as it appears in the description ("apps\netfix\netfix").
    void addFile(const QString &name, const ServedFile &file);
    // Serves `json` as /manifest/tool.json and lists it in the description
    // as "config\tool_manifest_x86.json" (with `md5`, "" = its own).
    void setToolManifest(const QByteArray &json, const QString &md5 = QString());
    QByteArray descriptionXml() const;
    // Writes the description to <install>/cache/update_temp/updateconfig.xml.
    void writeDescription() const;
    // How often /files/<name> was asked for.
    int downloadsOf(const QString &name) const;
    int descriptionRequests() const { return m_descriptionRequests; }
    void stopSlowTransfers() { m_stopSlow = true; }
    ServedFile file(const QString &name) const
    {
        QMutexLocker lock(&m_mutex);
        return m_files.value(name);
    }
    // Bytes of chunked (slow or length-less) replies handed to the network.
    qint64 chunkedBytesSent() const { return m_bytesSent; }

    // The usage events that reached /client/postLog, decrypted.
    QList<QJsonObject> events() const;

    QByteArray dotnetReply; // body of /api/common/installDotNet
    int dotnetStatus = 200;

    static QString md5Of(const QByteArray &content);

private:
    ServerScope m_scope;
    testsupport::TestHttpsServer m_server;
    bool m_started = false;
    mutable QMutex m_mutex;
    QMap<QString, ServedFile> m_files;
    QMap<QString, int> m_downloads;
    QByteArray m_toolManifest;
    QString m_toolManifestMd5;
    QList<QByteArray> m_eventBodies;
    std::atomic<int> m_descriptionRequests{0};
    std::atomic<bool> m_stopSlow{false};
    std::atomic<qint64> m_bytesSent{0};
};
